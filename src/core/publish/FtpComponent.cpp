/*
 * Runs FTP, FTPS and SFTP commands through libcurl on one background thread and hands the results
 * back to the caller's thread. Public methods such as SendFile queue a job through Submit;
 * RunWorker takes jobs in order and gives them to Worker::Run, which holds the curl handle and the
 * session. What happens there goes through Post into m_events, and ProcessEvents delivers it to
 * the sink and updates what State reports, so the caller must keep calling it. m_mutex guards the
 * queues, while m_runningJob and m_abortJob let Abort reach a command already under way.
 */
#include "publish/FtpComponent.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "publish/Base64.h"
#include "publish/ServerPath.h"
#include "publish/SshKey.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <nettle/sha2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

std::string StripTrailingMask(std::string path) {
  if (!path.empty() && path.back() == '*')
    path.pop_back();
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
    path.pop_back();
  return path;
}

// A path that ends in a slash gives an empty name.
std::string LastSegment(const std::string& wirePath) {
  std::size_t slash = wirePath.find_last_of('/');
  return slash == std::string::npos ? wirePath : wirePath.substr(slash + 1);
}

// A name fit for a message: control characters shown as "?".
std::string Printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return out;
}

// "SHA256:" and the unpadded base64 of the key blob's digest, as OpenSSH shows it.
std::string Fingerprint(const std::string& blob) {
  // The result has the form that users can compare with what ssh-keygen prints for the server's
  // key.
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, blob.size(), reinterpret_cast<const std::uint8_t*>(blob.data()));
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&ctx, digest.size(), reinterpret_cast<std::uint8_t*>(digest.data()));
  // 32 digest bytes make 44 base64 characters, the last of them a "=", so 43 remain after the
  // padding is cut.
  std::string text = Base64(digest);
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  return "SHA256:" + text;
}

const char* KeyTypeName(int type) {
  switch (type) {
  case CURLKHTYPE_RSA: return "ssh-rsa";
  case CURLKHTYPE_DSS: return "ssh-dss";
  case CURLKHTYPE_ECDSA: return "ecdsa-sha2-nistp256";
  case CURLKHTYPE_ED25519: return "ssh-ed25519";
  // TrustHostKey refuses a key with an empty type, so a kind not listed here cannot be written to
  // the known hosts file.
  default: return "";
  }
}

// curl_global_init has to run before other libcurl use and is not safe to run from several threads
// at once in every build, so all components of the process share this one call.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets a unique_ptr free the whole list. libcurl keeps just the pointer to a list option, so a
// Slist must live until the transfer that uses it has ended.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append copies the text and starts a new list when given null, so the strings may be
// temporaries. No items give a null list.
Slist MakeSlist(const std::vector<std::string>& items) {
  curl_slist* list = nullptr;
  for (const auto& item : items)
    list = curl_slist_append(list, item.c_str());
  return Slist(list);
}

// Failures in which the server answered and refused: the session is fine.
bool IsRefusal(CURLcode code) {
  // Checked uses this to decide whether to probe the server. Failures of the local file and a stop
  // by the user are in the list as well: they say nothing against the session, so no probe is
  // spent on them.
  switch (code) {
  case CURLE_QUOTE_ERROR:
  case CURLE_REMOTE_FILE_NOT_FOUND:
  case CURLE_REMOTE_ACCESS_DENIED:
  case CURLE_FTP_COULDNT_RETR_FILE:
  case CURLE_UPLOAD_FAILED:
  case CURLE_REMOTE_DISK_FULL:
  case CURLE_WRITE_ERROR:
  case CURLE_READ_ERROR:
  case CURLE_ABORTED_BY_CALLBACK:
    return true;
  default:
    return false;
  }
}

// A timeout means an unreachable server only while connecting; later it is a stalled transfer.
bool IsUnreachable(CURLcode code, bool connecting) {
  // While connecting, a timeout becomes Unreachable in Failure; during a later command the same
  // code keeps its own library result.
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
         (connecting && code == CURLE_OPERATION_TIMEDOUT);
}

// --- FTPS certificates (the transfer library speaks TLS through OpenSSL) -------

std::string NameText(const X509_NAME* name) {
  // Writes the name into a memory buffer in RFC 2253 form, such as "CN=...,O=...".
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // The data belongs to the BIO and is not zero-terminated, so it is copied by length before
  // BIO_free.
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

// Gives the day as "2026-01-31", or "?" when the time is missing or cannot be read, so a question
// to the user can still be shown.
std::string DateText(const ASN1_TIME* time) {
  std::tm tm{};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
    return "?";
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// Builds the form "SHA256:AB:12:..." that is shown, stored and compared. If the digest fails the
// result is empty, and SameFingerprint matches an empty text with nothing.
std::string CertificateFingerprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (X509_digest(certificate, EVP_sha256(), digest, &size) != 1)
    return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "SHA256:";
  for (unsigned int i = 0; i < size; ++i) {
    if (i > 0)
      text += ':';
    // The high four bits come first: the byte 0xAB gives index 10, "A", and then index 11, "B".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

// Where the worker keeps its state for the verify callback, which gets none of its own.
int CertificateSlot() {
  // The index is requested from OpenSSL once for the whole process. OnSslContext stores the worker
  // under it and OnVerify reads it back, so both must use the same number.
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

// What one step of a command ended with. Run turns it into a Completion event; reply stays apart
// from description so that SessionEnded can look at the server's own code.
struct Outcome {
  FtpResult result = FtpResult::Ok;
  std::string description;
  std::string reply; // the server's own refusal, when it gave one
  static Outcome Ok() { return {}; }
  static Outcome Fail(FtpResult result, std::string description) {
    return {result, std::move(description), {}};
  }
};

} // namespace

// Returns the first address the system resolver offers, in numeric form, or an empty string on
// failure, which DoConnect reports as HostNotFound. AF_UNSPEC allows both IPv4 and IPv6. The call
// blocks, and it runs on the worker thread when DoConnect makes it.
std::string ResolveHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return {};
  char text[NI_MAXHOST] = {};
  std::string address;
  if (getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
    address = text;
  freeaddrinfo(found);
  return address;
}

FtpServerName ParseServerName(const std::string& server) {
  FtpServerName name;
  std::size_t sep = server.find("://");
  if (sep == std::string::npos) {
    name.host = server;
    return name;
  }
  name.scheme = server.substr(0, sep);
  name.host = server.substr(sep + 3);
  while (!name.host.empty() && name.host.back() == '/')
    name.host.pop_back();
  std::string scheme = ToLowerAscii(name.scheme);
  name.protocol = scheme == "ftp"    ? FtpProtocol::Ftp
                  : scheme == "ftps" ? FtpProtocol::Ftps
                  : scheme == "sftp" ? FtpProtocol::Sftp
                                     : FtpProtocol::Unknown;
  return name;
}

// Keeps the password out of the session log.
std::string MaskPasswordLine(const std::string& line) {
  // The fifth character must be a space or missing, so a longer word that begins with "pass" is
  // not masked; "PASV" already differs in its fourth letter.
  if (line.size() >= 4 && ToLowerAscii(line.substr(0, 4)) == "pass" && (line.size() == 4 || line[4] == ' '))
    return "PASS ********";
  return line;
}

// The worker thread's side: the transfer library handle and everything that
// lives with the session. Only the worker thread touches it.
class FtpComponent::Worker {
public:
  explicit Worker(FtpComponent& owner) : m_owner(owner) {}
  // Runs on the owner's thread, after the worker thread has been joined, so the handle is no
  // longer in use there.
  ~Worker() { CloseHandle(); }

  // Runs one job to its end and posts exactly one Completion for it, on which the owner's count of
  // pending commands relies. Settings are used for Connect alone; other commands go by m_settings
  // from the last connect.
  void Run(const Job& job, Settings* settings) {
    m_job = job.id;
    Outcome outcome;
    // Remembered so that a session lost, closed or replaced by a failed connect during this job
    // can be told apart from one that was not open before.
    bool wasOpen = m_open;
    // SFTP has no protocol lines of its own to show: the session log gets the commands and their results.
    const bool sftp = job.command == FtpCommand::Connect
                          ? settings->server.protocol == FtpProtocol::Sftp
                          : m_settings.server.protocol == FtpProtocol::Sftp;
    if (sftp)
      m_owner.Post(LogLine{SftpCommandText(job, settings), LogDirection::Command});
    // A job can be stopped while it still waits in the queue. Its number is then already in
    // m_abortJob, and it ends here without touching the server.
    if (m_owner.m_abortJob.load() == job.id) {
      outcome = Outcome::Fail(FtpResult::Aborted, "Stopped");
    } else if (job.command == FtpCommand::Connect) {
      outcome = DoConnect(*settings);
    } else if (job.command == FtpCommand::Disconnect) {
      // Disconnect comes before the test for an open session, so it succeeds when nothing is
      // connected.
      CloseHandle();
      m_open = false;
    } else if (!m_open) {
      outcome = Outcome::Fail(FtpResult::NotConnected, "Not connected to a server.");
    } else {
      outcome = RunCommand(job);
      // A server that ended an idle session ("421 Timeout.") or dropped it: the
      // check after the failure has opened it again, so the command runs once more.
      if (m_open && SessionEnded(outcome) && m_owner.m_abortJob.load() != job.id && !m_owner.m_stopping) {
        m_owner.Post(LogLine{"The server had closed the session; it was opened again.", LogDirection::Reply});
        outcome = RunCommand(job);
      }
    }
    if (sftp)
      m_owner.Post(LogLine{outcome.result == FtpResult::Ok ? "OK" : outcome.description, LogDirection::Reply});
    // Posted before the Completion, so the sink hears of the lost session first and of the
    // command's result second.
    if (wasOpen && !m_open)
      m_owner.Post(Disconnected{});
    // Carries the session state after the command, which ProcessEvents copies into m_session.
    Completion done{job.command, outcome.result, outcome.description, m_open, std::nullopt};
    // The key and the certificate travel in the event, since the owner's thread must not read the
    // worker's members.
    if (outcome.result == FtpResult::UnknownHostKey)
      done.offeredKey = m_offeredKey;
    if (outcome.result == FtpResult::UntrustedCertificate || outcome.result == FtpResult::CertificateChanged)
      done.offeredCertificate = m_offeredCertificate;
    m_owner.Post(std::move(done));
  }

private:
  // --- the library handle -------------------------------------------------

  void CloseHandle() {
    // Called on disconnect, before a new connect, after a lost session and at the end; a second
    // call finds no handle and just clears the settings again.
    if (m_curl) {
      // When the owner goes, a server that no longer answers must not hold it
      // up for the reply to QUIT: the socket is shut first.
      curl_socket_t socket = CURL_SOCKET_BAD;
      if (m_owner.m_stopping && curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
          socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RDWR);
      curl_easy_cleanup(m_curl); // says QUIT on the kept connection
      m_curl = nullptr;
    }
    // The characters are overwritten first, because assigning new settings would release the old
    // memory with the password still in it.
    m_settings.ForgetSecrets();
    m_settings = {};
  }

  // libcurl calls this for what passes on the connection. It splits the control lines, posts them
  // to the session log and notes what other methods need: replies for the feature test in
  // DoConnect, the first and last refusal, and the start of a transfer. Prepare must set it anew
  // after each reset.
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    // File contents and the library's own remarks also come through this callback and are dropped
    // here.
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
      return 0;
    auto& worker = *static_cast<Worker*>(self);
    std::string text(data, size);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // One past the line break, or past the end for a last line without one, which ends the loop.
      start = end + 1;
      if (line.empty())
        continue;
      if (type == CURLINFO_HEADER_OUT) {
        worker.m_owner.Post(LogLine{MaskPasswordLine(line), LogDirection::Command});
      } else {
        worker.m_replies += line;
        worker.m_replies += '\n';
        // Looks for a reply code of the 4xx or 5xx kind, such as "550 No such file". The digit
        // test on the second character leaves out text lines that merely begin with a 4 or 5.
        if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && line[1] >= '0' && line[1] <= '9') {
          // Rename needs the first refusal, since its second command fails as a consequence;
          // Failure and Quote quote the last.
          if (worker.m_firstErrorReply.empty())
            worker.m_firstErrorReply = line;
          worker.m_lastErrorReply = line;
        }
        // The server opened the data connection: a file may exist there from now on.
        if (line.starts_with("150") || line.starts_with("125"))
          worker.m_transferStarted = true;
        worker.m_owner.Post(LogLine{line, LogDirection::Reply});
      }
    }
    return 0;
  }

  // libcurl calls this regularly during a transfer and also while it waits. That makes it the
  // place where a stop takes effect: a result other than 0 ends the running call with
  // CURLE_ABORTED_BY_CALLBACK.
  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto& worker = *static_cast<Worker*>(self);
    // The end of the component stops everything, the clean-up included. A stop by the user spares
    // the clean-up, which runs under the same job number.
    if (worker.m_owner.m_stopping || (worker.m_owner.m_abortJob.load() == worker.m_job && !worker.m_cleaningUp))
      return 1;
    // Without a name no file transfer is under way, so listings and plain commands report no
    // bytes.
    if (worker.m_transferName.empty())
      return 0;
    curl_off_t now = worker.m_uploading ? ulNow : dlNow;
    curl_off_t total = worker.m_uploading ? ulTotal : dlTotal;
    // Stored before the time limit below is applied, because Send reads it to learn whether data
    // had gone out.
    worker.m_sentBytes = now;
    auto clock = std::chrono::steady_clock::now();
    // At most about ten reports a second, so that a fast transfer does not flood the event queue;
    // the one that reaches the known total passes regardless.
    if (clock - worker.m_lastBytes >= std::chrono::milliseconds(100) || (total > 0 && now == total)) {
      worker.m_lastBytes = clock;
      // libcurl gives a total of 0 while it does not know the size, and then the size given to
      // BeginTransfer is reported.
      worker.m_owner.Post(FtpTransferBytes{worker.m_transferName, static_cast<std::int64_t>(now),
                                           static_cast<std::int64_t>(total > 0 ? total : worker.m_transferSize)});
    }
    return 0;
  }

  // Only hosts already in the known hosts file are trusted; an unknown one is
  // kept so that the user can be shown its fingerprint.
  static int OnHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match, void* self) {
    auto& worker = *static_cast<Worker*>(self);
    // Kept for Failure, which sees the same curl error for a missing and for a changed key and
    // needs this to tell them apart.
    worker.m_keyMatch = match;
    if (match == CURLKHMATCH_OK)
      return CURLKHSTAT_FINE;
    if (found && found->key) {
      // libcurl marks a base64 key, ended by a zero, with the length 0; any other length means raw
      // bytes. Both are brought to raw bytes here, so the fingerprint is computed over the same
      // data either way.
      std::optional<std::string> blob = found->len == 0 ? FromBase64(found->key)
                                                         : std::optional<std::string>(std::string(found->key, found->len));
      if (blob) {
        const Settings& settings = worker.m_settings;
        FtpHostKey key;
        // The known hosts format writes a host on port 22 plainly and any other as "[host]:2222".
        // The form must fit, or the line that TrustHostKey adds would not be found at the next
        // connect.
        key.host = settings.port == 22 ? settings.server.host
                                       : "[" + settings.server.host + "]:" + std::to_string(settings.port);
        key.type = KeyTypeName(found->keytype);
        key.base64 = Base64(*blob);
        key.fingerprint = Fingerprint(*blob);
        worker.m_offeredKey = std::move(key);
      }
    }
    // Refusing ends the connection before any login is sent. The user is asked after the command
    // has failed, not inside this callback, so the worker thread does not wait for an answer.
    return CURLKHSTAT_REJECT;
  }

  // The certificate is checked during the handshake, before the login is sent:
  // a known authority vouches for it (and for the host name, checked by the
  // library), or the user trusted exactly this certificate for this server.
  static CURLcode OnSslContext(CURL*, void* context, void* self) {
    auto* ssl = static_cast<SSL_CTX*>(context);
    // OnVerify gets no user pointer, so the worker is attached to the context and found again from
    // there.
    SSL_CTX_set_ex_data(ssl, CertificateSlot(), self);
    SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, &Worker::OnVerify);
    return CURLE_OK;
  }

  // OpenSSL calls this for each certificate it checks in the chain and for each problem it finds,
  // with ok telling its own verdict. Returning 0 ends the handshake. The decision rests on the
  // server's own certificate, not on the chain member at hand.
  static int OnVerify(int ok, X509_STORE_CTX* store) {
    // The way back to the worker: from the store to the connection, from there to its context, and
    // then to the slot filled by OnSslContext.
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* worker = ssl ? static_cast<Worker*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CertificateSlot())) : nullptr;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (!worker || !leaf)
      return ok;
    const std::string fingerprint = CertificateFingerprint(leaf);
    // Two sources can name an accepted certificate: the file of earlier decisions, read in
    // DoConnect, and the fingerprint given in the options.
    const std::string& pinned = worker->m_pinnedCertificate;
    const std::string& vouched = worker->m_owner.m_options.trustFingerprint;
    const bool trusted = (!pinned.empty() && SameFingerprint(fingerprint, pinned)) ||
                         (!vouched.empty() && SameFingerprint(fingerprint, vouched));
    if (trusted) {
      // DoConnect compares this with the pinned fingerprint after the login and saves it when it
      // is new.
      worker->m_trustedCertificate = fingerprint;
      // Clears a problem such as a self-signed issuer, which would otherwise remain as the
      // verification result although the handshake goes on.
      X509_STORE_CTX_set_error(store, X509_V_OK);
      return 1;
    }
    // With a fingerprint to go by, the library checks no host name: only that certificate passes.
    if (ok && pinned.empty() && vouched.empty())
      return 1;
    // Recorded for the user's question. Failure also takes the presence of this value as the sign
    // that the certificate was the cause.
    FtpCertificate offered;
    offered.server = worker->CertificateServer();
    offered.subject = NameText(X509_get_subject_name(leaf));
    offered.issuer = NameText(X509_get_issuer_name(leaf));
    offered.validFrom = DateText(X509_get0_notBefore(leaf));
    offered.validUntil = DateText(X509_get0_notAfter(leaf));
    offered.fingerprint = fingerprint;
    // With a fingerprint on file, a different certificate is a change; with none it is just
    // unknown. Failure chooses CertificateChanged or UntrustedCertificate by this flag.
    offered.changed = !pinned.empty();
    worker->m_offeredCertificate = std::move(offered);
    return 0;
  }

  // The key of the trust file, such as "host:21". Lookup, offer and saving all use it, so they
  // agree, and the same host on another port has its own entry.
  std::string CertificateServer() const { return m_settings.server.host + ":" + std::to_string(m_settings.port); }

  // Collects a listing in memory; returning the full count tells libcurl to go on.
  static size_t OnWriteString(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }

  // libcurl takes any count other than the one it passed as a write error.
  static size_t OnWriteFile(char* data, size_t size, size_t count, void* fd) {
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
      // write may store less than asked, so the loop continues from where it stopped. For 100
      // bytes of which 60 were stored, the next call begins at byte 60 with 40 left. An
      // interruption by a signal is simply tried again.
      ssize_t n = ::write(*static_cast<int*>(fd), data + done, total - done);
      if (n < 0 && errno == EINTR)
        continue;
      // A full disk ends up here; 0 differs from total and makes the transfer fail with
      // CURLE_WRITE_ERROR.
      if (n <= 0)
        return 0;
      done += static_cast<size_t>(n);
    }
    return total;
  }

  // Hands libcurl the next part of the file; a read of 0 bytes means the end of the file and
  // completes the upload.
  static size_t OnReadFile(char* data, size_t size, size_t count, void* fd) {
    for (;;) {
      ssize_t n = ::read(*static_cast<int*>(fd), data, size * count);
      if (n < 0 && errno == EINTR)
        continue;
      return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }
  }

  std::string BaseUrl() const {
    // FTPS also uses "ftp": the session starts in plain text and Prepare demands TLS on it. To
    // libcurl "ftps" would mean TLS from the first byte.
    const char* scheme = m_settings.server.protocol == FtpProtocol::Sftp ? "sftp" : "ftp";
    std::string host = m_settings.server.host;
    // A colon in the host means a numeric IPv6 address, which needs brackets so that the port can
    // be told apart.
    if (host.find(':') != std::string::npos)
      host = "[" + host + "]";
    return std::string(scheme) + "://" + host + ":" + std::to_string(m_settings.port);
  }

  // The URL of a server path; folders end in "/". For FTP "//www" names the
  // absolute /www and "/www" the folder www under the login folder.
  std::string UrlOf(const std::string& wirePath, bool folder) const {
    const std::string encoded = EncodeAddress(wirePath);
    bool absolute = !wirePath.empty() && wirePath[0] == '/';
    std::string url = BaseUrl();
    // In an SFTP address the path after the host is absolute, and "/~/" leads to the login folder.
    // So "www" gives "/~/www" and "/www" stays as it is.
    if (m_settings.server.protocol == FtpProtocol::Sftp)
      url += absolute ? encoded : "/~/" + encoded;
    else
      url += "/" + encoded;
    // The final slash is what makes libcurl list a folder instead of fetching a file.
    if (folder && url.back() != '/')
      url += '/';
    return url;
  }

  // Resets the handle for one transfer; the kept connection survives the reset.
  void Prepare(const std::string& url) {
    // Clears the options of the previous command, so that an upload flag, a custom request or a
    // callback with a pointer to a local variable cannot leak into this one. Callers set their own
    // options after this call.
    curl_easy_reset(m_curl);
    // The last error text and refusals must go too: Quote and Failure would otherwise blame this
    // command for an earlier one.
    m_errorBuffer[0] = '\0';
    m_lastErrorReply.clear();
    m_firstErrorReply.clear();
    // libcurl copies string options, so temporaries are fine here. The error buffer, the resolve
    // list and the callback pointers are not copied and must stay valid, which is why they are
    // members.
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Keeps libcurl from using signals for timeouts, which would be wrong in a program with
    // several threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_settings.user.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_settings.password.c_str());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_owner.m_options.connectTimeout.count()));
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(m_owner.m_options.responseTimeout.count()));
    // A data connection that stalls for the response time is given up.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_owner.m_options.responseTimeout.count()));
    // The debug callback is called only while verbose is on.
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &Worker::OnDebug);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
    // Progress is off by default, and without it OnProgress would not run and Abort would have no
    // effect on a running transfer.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    // Restricts the handle to the two schemes that BaseUrl produces.
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp,sftp");
    // The full path goes into each command, with no CWD before it, so transfers do not move the
    // server's current folder.
    curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    if (m_resolve)
      curl_easy_setopt(m_curl, CURLOPT_RESOLVE, m_resolve.get());
    if (m_settings.server.protocol == FtpProtocol::Ftps) {
      // TLS is demanded for the login as well as for the data; a server that refuses it makes the
      // command fail instead of going on in plain text.
      curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curl_easy_setopt(m_curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
      curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
      // A certificate the user trusted is trusted as it is, whatever host name it gives.
      const bool byFingerprint = !m_pinnedCertificate.empty() || !m_owner.m_options.trustFingerprint.empty();
      curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, byFingerprint ? 0L : 2L);
      curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_FUNCTION, &Worker::OnSslContext);
      curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, this);
      if (!m_owner.m_options.caFile.empty())
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_owner.m_options.caFile.c_str());
    }
    if (m_settings.server.protocol == FtpProtocol::Sftp) {
      // The agent goes before a key file and a key file before the password. One method is allowed
      // at a time, so a failed key does not fall back to sending the password.
      if (m_settings.agent) {
        curl_easy_setopt(m_curl, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_AGENT));
      } else if (!m_settings.keyFile.empty()) {
        curl_easy_setopt(m_curl, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(m_curl, CURLOPT_SSH_PRIVATE_KEYFILE, m_settings.keyFile.c_str());
        if (!m_settings.passphrase.empty())
          curl_easy_setopt(m_curl, CURLOPT_KEYPASSWD, m_settings.passphrase.c_str());
        std::error_code ec;
        // The public half is named when it lies beside the key: for "id_rsa" that is "id_rsa.pub".
        if (fs::exists(m_settings.keyFile + ".pub", ec))
          curl_easy_setopt(m_curl, CURLOPT_SSH_PUBLIC_KEYFILE, (m_settings.keyFile + ".pub").c_str());
      } else {
        curl_easy_setopt(m_curl, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD));
      }
      // Also kept as a member because Failure names the file in its messages.
      m_knownHosts = m_owner.KnownHostsFile();
      curl_easy_setopt(m_curl, CURLOPT_SSH_KNOWNHOSTS, m_knownHosts.c_str());
      curl_easy_setopt(m_curl, CURLOPT_SSH_KEYFUNCTION, &Worker::OnHostKey);
      curl_easy_setopt(m_curl, CURLOPT_SSH_KEYDATA, this);
    }
  }

  // Turns a curl code into a result with a text for the user. It must run before the next Prepare,
  // which wipes the error buffer and the replies it reads. The order of the tests matters: a stop
  // wins over everything, and the certificate and host key cases are more exact than the general
  // ones at the end.
  Outcome Failure(CURLcode code, bool connecting = false) const {
    // The buffer holds the precise cause when libcurl gave one; otherwise the general text for the
    // code is used.
    std::string text = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code);
    if (!m_lastErrorReply.empty())
      text += " (server: " + m_lastErrorReply + ")";
    if (code == CURLE_ABORTED_BY_CALLBACK)
      return Outcome::Fail(FtpResult::Aborted, "Stopped");
    if (connecting && m_offeredCertificate)
      return Outcome::Fail(m_offeredCertificate->changed ? FtpResult::CertificateChanged
                                                         : FtpResult::UntrustedCertificate,
                           "The certificate of " + m_settings.server.host +
                               (m_offeredCertificate->changed ? " is not the one you trusted before."
                                                              : " is not trusted."));
    // For a host key libcurl reports the same code in both cases, so the match saved by OnHostKey
    // decides. UnknownHostKey makes Run pass the offered key on; HostKeyChanged offers none.
    if (connecting && code == CURLE_PEER_FAILED_VERIFICATION && m_keyMatch == CURLKHMATCH_MISSING)
      return Outcome::Fail(FtpResult::UnknownHostKey, "The server " + m_settings.server.host +
                                                   " is not in the known hosts file " + m_knownHosts + ".");
    if (connecting && code == CURLE_PEER_FAILED_VERIFICATION && m_keyMatch == CURLKHMATCH_MISMATCH)
      return Outcome::Fail(FtpResult::HostKeyChanged,
                           "The host key of " + m_settings.server.host + " differs from the one in " + m_knownHosts +
                               ". Someone may be pretending to be the server; nothing was sent.");
    // Only the general failures carry the server's reply, which SessionEnded and Send look at
    // later.
    Outcome failure = IsUnreachable(code, connecting)
                          ? Outcome::Fail(FtpResult::Unreachable, text)
                          : Outcome::Fail(LibraryResult(code), text);
    failure.reply = m_lastErrorReply;
    return failure;
  }

  // The session log's line for an SFTP command, in the words of the sftp tool.
  std::string SftpCommandText(const Job& job, const Settings* connecting) const {
    const std::string first = WithSlashes(job.first);
    const std::string second = WithSlashes(job.second);
    switch (job.command) {
    case FtpCommand::Connect:
      // The settings come from the job here, since m_settings still belongs to the previous
      // session when this line is logged. The password is not part of the text.
      return "connect " + connecting->user + "@" + connecting->server.host + ":" + std::to_string(connecting->port);
    case FtpCommand::Disconnect: return "bye";
    case FtpCommand::KeepAlive: return "pwd";
    case FtpCommand::ChangeFolder: return "cd " + first;
    case FtpCommand::CreateFolder: return "mkdir " + first;
    case FtpCommand::DeleteFile: return "rm " + first;
    case FtpCommand::RemoveFolder: return "rmdir " + first;
    case FtpCommand::Rename: return "rename " + first + " " + second;
    case FtpCommand::ListFolder: return "ls " + first;
    case FtpCommand::ReceiveFile: return "get " + first + " " + job.second;
    case FtpCommand::ReceiveFiles: return "get -r " + StripTrailingMask(first) + " " + job.second;
    case FtpCommand::SendFile: return "put " + job.first + " " + second;
    case FtpCommand::SendFiles: return "put -r " + StripTrailingMask(job.first) + " " + second;
    }
    return {};
  }

  // Whether a failure came from a session the server had ended, not from the command.
  bool SessionEnded(const Outcome& outcome) const {
    // A stop is not retried, or the command the user had just ended would start again.
    if (outcome.result == FtpResult::Ok || outcome.result == FtpResult::Aborted)
      return false;
    // 421 is FTP's code for a server that is closing the control connection.
    if (outcome.reply.starts_with("421"))
      return true;
    // These codes stand for a connection that broke or gave no sensible answer. The result number
    // is compared, because the Outcome no longer has the curl code.
    for (CURLcode code : {CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_GOT_NOTHING, CURLE_FTP_WEIRD_SERVER_REPLY})
      if (outcome.result == LibraryResult(code))
        return true;
    return false;
  }

  // After a failure that was no plain refusal: is the server still there?
  Outcome Checked(CURLcode code) {
    // Taken before the probe, because Prepare below clears the texts it is built from.
    Outcome failure = Failure(code);
    if (code == CURLE_OK || IsRefusal(code))
      return code == CURLE_OK ? Outcome::Ok() : failure;
    // The probe is a request without a body on the root address: it needs a live login and
    // transfers no listing. If the old connection is gone, libcurl opens a new one and logs in
    // again, which lets Run repeat the command.
    Prepare(BaseUrl() + "/");
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    // Shorter than the normal limit, so that a server that has gone away is noticed after about
    // five seconds.
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 5L);
    if (curl_easy_perform(m_curl) != CURLE_OK) {
      // The session counts as lost. m_open false also makes Run post Disconnected and keeps
      // SendFiles from trying further files.
      m_open = false;
      CloseHandle();
      // A stop stays a stop in the report, even when the session was lost with it.
      if (failure.result != FtpResult::Aborted)
        failure.result = FtpResult::ConnectionLost;
    }
    return failure;
  }

  // --- commands -------------------------------------------------------------

  Outcome DoConnect(Settings& settings) {
    // Connecting again while a session is open ends that one first. CloseHandle clears m_settings,
    // so it must come before the new settings are stored.
    CloseHandle();
    m_open = false;
    // Taken over by moving; RunWorker wipes whatever is left in its own object after the job.
    m_settings = std::move(settings);
    // Leftovers of an earlier attempt would mislead Failure, which reads a certificate here as the
    // cause of any failed connect.
    m_offeredKey.reset();
    m_offeredCertificate.reset();
    m_trustedCertificate.clear();
    m_keyMatch = CURLKHMATCH_OK;
    // Looked up by host and port, so it has to follow the assignment of m_settings. Other
    // protocols leave it empty.
    m_pinnedCertificate = m_settings.server.protocol == FtpProtocol::Ftps
                              ? TrustedCertificates(m_owner.TrustedCertificatesFile())
                                    .FingerprintFor(CertificateServer())
                                    .value_or(std::string())
                              : std::string();
    // Resolved once per session. The address is handed to libcurl further down, so later
    // reconnects on this handle go to the same machine even if the name changes.
    m_settings.address = ResolveHost(m_settings.server.host);
    if (m_settings.address.empty())
      return Outcome::Fail(FtpResult::HostNotFound, "The server name " + m_settings.server.host + " cannot be found.");
    if (m_settings.server.protocol == FtpProtocol::Unknown)
      return Outcome::Fail(FtpResult::Unsupported, "The server scheme \"" + m_settings.server.scheme +
                                                "://\" is not supported; use ftp://, ftps:// or sftp://.");
    if (m_settings.server.protocol == FtpProtocol::Sftp) {
      const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
      // libcurl can be built without SFTP; the list of protocols ends with a null pointer.
      bool sftp = false;
      for (const char* const* p = info->protocols; p && *p; ++p)
        sftp = sftp || std::strcmp(*p, "sftp") == 0;
      if (!sftp)
        return Outcome::Fail(FtpResult::Unsupported, "SFTP is not available in this build's transfer library.");
      // Asked before the connection is made, so the user is prompted for the passphrase and does
      // not just see a failed login.
      if (!m_settings.agent && !m_settings.keyFile.empty() && m_settings.passphrase.empty() &&
          KeyNeedsPassphrase(m_settings.keyFile))
        return Outcome::Fail(FtpResult::KeyNeedsPassphrase,
                             "The key file " + m_settings.keyFile + " is protected by a passphrase.");
    }
    m_resolve.reset();
    if (!m_settings.address.empty()) {
      std::string address = m_settings.address;
      if (address.find(':') != std::string::npos)
        address = "[" + address + "]";
      // The entry has the form "host:port:address", with an IPv6 address in brackets. m_resolve
      // keeps the list alive for all transfers of the session.
      m_resolve = MakeSlist({m_settings.server.host + ":" + std::to_string(m_settings.port) + ":" + address});
    }
    m_curl = curl_easy_init();
    if (!m_curl)
      return Outcome::Fail(FtpResult::LocalFileError, "The transfer library could not start.");
    Prepare(BaseUrl() + "/");
    // Without a body the request just connects, logs in and runs the quoted command.
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    Slist quote;
    if (m_settings.server.protocol != FtpProtocol::Sftp) {
      quote = MakeSlist({"*FEAT"}); // "*": a server without FEAT is still fine
      curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote.get());
    }
    // Must be empty before the connect, so that the feature test below sees this server's replies
    // alone.
    m_replies.clear();
    CURLcode code = curl_easy_perform(m_curl);
    if (code != CURLE_OK) {
      // Read before CloseHandle, which clears the host name that the messages contain.
      Outcome failure = Failure(code, true);
      CloseHandle();
      return failure;
    }
    // A FEAT reply lists features on lines that begin with a space, such as " MLST type*;size*;".
    // MLST there means MLSD works too, and List then asks for that format. The replies are put in
    // lower case, so the spelling does not matter.
    m_mlsd = ToLowerAscii(m_replies).find(" mlst") != std::string::npos;
    m_open = true;
    // Vouched for by its fingerprint: trusted from now on.
    if (!m_trustedCertificate.empty() && !SameFingerprint(m_trustedCertificate, m_pinnedCertificate)) {
      FtpCertificate trusted;
      trusted.server = CertificateServer();
      trusted.fingerprint = m_trustedCertificate;
      m_owner.TrustCertificate(trusted);
      // From now on a reconnect within this session accepts just this certificate.
      m_pinnedCertificate = m_trustedCertificate;
    }
    return Outcome::Ok();
  }

  // Runs server commands. A refused command would make the library drop the
  // connection, so each is sent with "*" (go on after a refusal) and the
  // replies decide: any 4xx or 5xx reply fails the whole, unless `tolerant`.
  Outcome Quote(const std::vector<std::string>& commands, bool tolerant = false) {
    Prepare(BaseUrl() + "/");
    // The commands run as quotes, before the transfer proper; with no body nothing is transferred
    // after them.
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    std::vector<std::string> lenient;
    for (const auto& command : commands)
      lenient.push_back(command.starts_with("*") ? command : "*" + command);
    // Has to outlive the perform call below, because libcurl does not copy the list.
    Slist quote = MakeSlist(lenient);
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote.get());
    Outcome outcome = Checked(curl_easy_perform(m_curl));
    // With "*" the library reports success after a refusal, so an FTP refusal shows in the replies
    // that OnDebug noted. A tolerant caller accepts it: SendFiles does so for folders that exist
    // already.
    if (outcome.result == FtpResult::Ok && !tolerant && !m_lastErrorReply.empty())
      return Outcome::Fail(LibraryResult(CURLE_QUOTE_ERROR),
                           "The server refused the command (server: " + m_lastErrorReply + ")");
    return outcome;
  }

  // The server command for a folder or file operation in the session's protocol.
  std::string Command(const char* ftp, const char* sftp, const std::string& wirePath) const {
    if (m_settings.server.protocol == FtpProtocol::Sftp)
      return std::string(sftp) + " \"" + wirePath + "\"";
    return std::string(ftp) + " " + wirePath;
  }

  Outcome List(const std::string& wirePath, std::vector<FtpListingItem>& items) {
    // Gets the whole listing first and parses it afterwards, so a failed listing adds nothing to
    // items.
    Prepare(UrlOf(wirePath, true));
    std::string body;
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Worker::OnWriteString);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &body);
    // MLSD has a fixed line format; without it the usual listing text is parsed, as it is for
    // SFTP. The parser is picked by the same flag as the request, so the two cannot disagree.
    bool mlsd = m_mlsd && m_settings.server.protocol != FtpProtocol::Sftp;
    if (mlsd)
      curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    Outcome outcome = Checked(curl_easy_perform(m_curl));
    if (outcome.result != FtpResult::Ok)
      return outcome;
    std::size_t start = 0;
    while (start < body.size()) {
      std::size_t end = body.find('\n', start);
      if (end == std::string::npos)
        end = body.size();
      std::string_view line(body.data() + start, end - start);
      start = end + 1;
      // A line the parser does not take as an item is left out, and so are the entries for the
      // folder itself and its parent.
      auto item = mlsd ? ParseMlsdLine(line) : ParseListLine(line);
      if (item && item->name != "." && item->name != "..")
        items.push_back(std::move(*item));
    }
    return outcome;
  }

  // Receives into a hidden file beside `local` and renames it over `local` only
  // when complete, so a failed transfer leaves an older file as it was.
  Outcome Receive(const std::string& wirePath, const fs::path& local) {
    // "photo.jpg" is received as ".photo.jpg.part". Being in the same folder it is on the same
    // file system, so the rename replaces the target in one step.
    fs::path partial = local.parent_path() / ("." + local.filename().string() + ".part");
    // A leftover of an earlier attempt is emptied. O_NOFOLLOW makes the open fail if a symbolic
    // link stands at that name, so nothing is written through it to another place.
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
      return Outcome::Fail(FtpResult::LocalFileError,
                           "Cannot write the local file " + local.string() + ": " + std::strerror(errno));
    Prepare(UrlOf(wirePath, false));
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Worker::OnWriteFile);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &fd);
    BeginTransfer(LastSegment(wirePath), false, 0);
    Outcome outcome = Checked(curl_easy_perform(m_curl));
    // Cleared once the transfer is over, or OnProgress would report later commands under this
    // file's name.
    m_transferName.clear();
    // Some file systems report a failed write only at close, so its result counts before the
    // rename.
    bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (outcome.result == FtpResult::Ok && !closed)
      outcome = Outcome::Fail(FtpResult::LocalFileError, "Cannot write the local file " + local.string() + ".");
    if (outcome.result == FtpResult::Ok) {
      fs::rename(partial, local, ec);
      if (ec)
        outcome = Outcome::Fail(FtpResult::LocalFileError,
                                "Cannot write the local file " + local.string() + ": " + ec.message());
    }
    // Covers a failed transfer, a failed close and a failed rename alike.
    if (outcome.result != FtpResult::Ok)
      fs::remove(partial, ec);
    return outcome;
  }

  // Sets up what OnProgress and Send read, so it must come before the perform call. It posts 0
  // bytes at once, which lets the user see the file's name before data flows.
  void BeginTransfer(const std::string& name, bool uploading, std::int64_t size) {
    m_transferName = name;
    m_uploading = uploading;
    m_transferSize = size;
    m_sentBytes = 0;
    m_transferStarted = false;
    // The first timed report thus comes 100 milliseconds after the start at the earliest.
    m_lastBytes = std::chrono::steady_clock::now();
    m_owner.Post(FtpTransferBytes{name, 0, size});
  }

  // Sends one file and reports its result. A file the server had begun to
  // write is removed again when the transfer fails or is stopped, so no
  // truncated copy stays behind.
  Outcome Send(const fs::path& local, const std::string& wirePath) {
    Outcome outcome = SendOnly(local, wirePath);
    // Nothing is deleted when the local file could not be opened or when the server had not begun:
    // an older file on the server is then still whole. For FTP the 150 or 125 reply marks the
    // beginning; SFTP has no such reply, so the bytes sent count.
    if (outcome.result != FtpResult::Ok && outcome.result != FtpResult::LocalFileError && m_open && !m_owner.m_stopping &&
        (m_transferStarted || m_sentBytes > 0)) {
      // The clean-up runs even when the send itself was stopped.
      m_cleaningUp = true;
      // The failure of the send stays the result; whether the removal worked changes nothing in
      // it.
      Outcome removed = Quote({Command("DELE", "rm", wirePath)}, true);
      m_cleaningUp = false;
      (void)removed;
    }
    // The server's own words are preferred, with the description as fallback. Both are empty after
    // a success.
    std::string reply = outcome.reply;
    if (reply.empty())
      reply = outcome.description;
    m_owner.Post(FtpFileResult{local.string(), wirePath, outcome.result, reply});
    return outcome;
  }

  Outcome SendOnly(const fs::path& local, const std::string& wirePath) {
    // Cleared before the open, because BeginTransfer is not reached when that fails and the values
    // of the previous file would remain.
    m_transferStarted = false;
    m_sentBytes = 0;
    int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return Outcome::Fail(FtpResult::LocalFileError,
                           "Cannot read the local file " + local.string() + ": " + std::strerror(errno));
    std::error_code ec;
    auto size = fs::file_size(local, ec);
    Prepare(UrlOf(wirePath, false));
    // Has to follow Prepare, whose reset would switch the upload off again.
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &Worker::OnReadFile);
    curl_easy_setopt(m_curl, CURLOPT_READDATA, &fd);
    // The size lets libcurl report a total and notice a file that ends early. If it cannot be
    // read, the upload runs until the end of the file.
    if (!ec)
      curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    BeginTransfer(local.filename().string(), true, ec ? 0 : static_cast<std::int64_t>(size));
    Outcome outcome = Checked(curl_easy_perform(m_curl));
    // OnProgress skips reports that come too close together, so a final one shows the file as
    // complete.
    if (outcome.result == FtpResult::Ok)
      m_owner.Post(FtpTransferBytes{m_transferName, m_sentBytes > 0 ? m_sentBytes : static_cast<std::int64_t>(size),
                                    static_cast<std::int64_t>(size)});
    m_transferName.clear();
    ::close(fd);
    return outcome;
  }

  static Outcome Unsafe(const std::string& name) {
    return Outcome::Fail(FtpResult::UnsafeName, "The server sent the name \"" + Printable(name) +
                                             "\", which is not a safe local file name; it was not received.");
  }

  // Collects the files under a server folder (with their paths relative to it);
  // every name is checked before anything is received.
  Outcome CollectRemote(const std::string& wireFolder, const std::string& relative, bool recurse,
                        std::vector<std::string>& files, std::vector<std::string>& folders) {
    // A folder is pushed before its contents are collected, so parents stand before their children
    // in folders and can be created in that order.
    std::vector<FtpListingItem> items;
    Outcome outcome = List(wireFolder, items);
    if (outcome.result != FtpResult::Ok)
      return outcome;
    for (const auto& item : items) {
      // One unsafe name fails the whole command. The names later become local paths, and a name
      // such as ".." could lead out of the chosen folder.
      if (!IsSafeRemoteName(item.name))
        return Unsafe(item.name);
      // At the top the name stands alone, "a.txt"; one level down it becomes "sub/a.txt". The same
      // text serves for the server path and the local one.
      std::string rel = relative.empty() ? item.name : relative + "/" + item.name;
      if (item.type == FtpItemType::File) {
        files.push_back(rel);
      } else if (item.type == FtpItemType::Folder && recurse) {
        folders.push_back(rel);
        outcome = CollectRemote(wireFolder + "/" + item.name, rel, recurse, files, folders);
        if (outcome.result != FtpResult::Ok)
          return outcome;
      }
      // Links are not followed: they may loop or lead out of the folder.
    }
    return outcome;
  }

  // Carries out a job on the open session. Run may call it twice for one job, when the server had
  // ended an idle session, so it must not change the job.
  Outcome RunCommand(const Job& job) {
    const std::string path = WithSlashes(job.first);
    switch (job.command) {
    case FtpCommand::ChangeFolder:
      // SFTP has no current folder on the server, so listing the folder serves as the test that it
      // exists and can be read.
      if (m_settings.server.protocol == FtpProtocol::Sftp) {
        std::vector<FtpListingItem> ignored;
        return List(path, ignored);
      }
      return Quote({"CWD " + path});
    // Tolerant, because any answer at all, even a refusal, shows that the session lives.
    case FtpCommand::KeepAlive:
      if (m_settings.server.protocol == FtpProtocol::Sftp)
        return Quote({"pwd"}, true);
      return Quote({"NOOP"}, true);
    case FtpCommand::CreateFolder: return Quote({Command("MKD", "mkdir", path)});
    case FtpCommand::DeleteFile: return Quote({Command("DELE", "rm", path)});
    case FtpCommand::RemoveFolder: return Quote({Command("RMD", "rmdir", path)});
    case FtpCommand::Rename: {
      const std::string to = WithSlashes(job.second);
      if (m_settings.server.protocol == FtpProtocol::Sftp)
        return Quote({"rename \"" + path + "\" \"" + to + "\""});
      // A refused RNFR makes the RNTO fail too; the first refusal says why.
      Outcome outcome = Quote({"RNFR " + path, "RNTO " + to}, true);
      // Run tolerant so that this test can choose the reply: Quote itself would quote the last
      // refusal, which is the one for RNTO.
      if (outcome.result == FtpResult::Ok && !m_firstErrorReply.empty())
        return Outcome::Fail(LibraryResult(CURLE_QUOTE_ERROR),
                             "The server refused the command (server: " + m_firstErrorReply + ")");
      return outcome;
    }
    case FtpCommand::ListFolder: {
      std::vector<FtpListingItem> items;
      Outcome outcome = List(path, items);
      // Each entry becomes an event of its own; they precede the Completion, so the sink has the
      // whole listing when the command is reported as done. After a failure the list is empty.
      for (auto& item : items)
        m_owner.Post(std::move(item));
      return outcome;
    }
    case FtpCommand::ReceiveFile: {
      std::string name = LastSegment(path);
      if (!IsSafeRemoteName(name))
        return Unsafe(name);
      // Looks at the path part by part: "www/../x" gives "www", ".." and is refused, while a name
      // such as "a..b" passes because whole parts are compared.
      for (std::size_t pos = 0; pos != std::string::npos;) {
        std::size_t slash = path.find('/', pos);
        // Without a further slash the length is npos, which makes substr take the rest, and pos
        // then becomes npos and ends the loop.
        std::string segment = path.substr(pos, slash == std::string::npos ? slash : slash - pos);
        if (segment == "..")
          return Unsafe(path);
        pos = slash == std::string::npos ? slash : slash + 1;
      }
      // The local name is the server's, or a free variant of it the user chose
      // instead of overwriting; either way one plain name.
      fs::path local(job.second);
      if (!IsSafeRemoteName(local.filename().string()))
        return Outcome::Fail(FtpResult::LocalFileError, "The local file " + local.string() + " is not a plain file name.");
      return Receive(path, local);
    }
    case FtpCommand::ReceiveFiles: {
      std::string folder = StripTrailingMask(path);
      std::vector<std::string> files, folders;
      // The flag says whether subfolders are included. All listings are complete before the first
      // file is fetched, which gives the status its total.
      Outcome outcome = CollectRemote(folder, "", job.flag, files, folders);
      if (outcome.result != FtpResult::Ok)
        return outcome;
      fs::path destination(job.second);
      std::error_code ec;
      fs::create_directories(destination, ec);
      for (const auto& sub : folders)
        fs::create_directories(destination / sub, ec);
      if (ec)
        return Outcome::Fail(FtpResult::LocalFileError, "Cannot create the local folder " + destination.string() +
                                                      ": " + ec.message());
      int done = 0;
      // Stops at the first failure, unlike SendFiles. Files received before it stay, each of them
      // complete.
      for (const auto& rel : files) {
        outcome = Receive(folder + "/" + rel, destination / rel);
        if (outcome.result != FtpResult::Ok)
          return outcome;
        // done is counted up before it is stored, so the first file of five is reported as 1 of 5.
        m_owner.Post(Status{rel, static_cast<int>(files.size()), ++done});
      }
      return outcome;
    }
    case FtpCommand::SendFile: return Send(job.first, WithSlashes(job.second));
    case FtpCommand::SendFiles: {
      std::string remote = StripTrailingMask(WithSlashes(job.second));
      fs::path local(StripTrailingMask(job.first));
      std::error_code ec;
      // The target folder's command stands first, because the folders below it can only be created
      // once it exists.
      std::vector<std::string> commands{Command("MKD", "mkdir", remote)};
      std::vector<std::pair<fs::path, std::string>> files;
      // The walk reaches a folder before its contents, so the creation commands come out in the
      // order the server needs.
      for (auto it = fs::recursive_directory_iterator(local, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        std::string rel = fs::relative(it->path(), local).generic_string();
        if (it->is_directory())
          commands.push_back(Command("MKD", "mkdir", remote + "/" + rel));
        else if (it->is_regular_file())
          files.emplace_back(it->path(), remote + "/" + rel);
      }
      if (ec)
        return Outcome::Fail(FtpResult::LocalFileError, "Cannot read the local folder " + local.string() + ": " +
                                                      ec.message());
      // Folders that exist already are fine: the files decide.
      Outcome outcome = Quote(commands, true);
      if (outcome.result != FtpResult::Ok)
        return outcome;
      // Every file is tried, so each one's result is known; the first failure
      // is the command's.
      int done = 0;
      Outcome first;
      for (const auto& [file, wire] : files) {
        // A lost session or a stop ends the loop between two files; without this each remaining
        // file would be tried and reported as failed.
        if (!m_open || m_owner.m_abortJob.load() == m_job || m_owner.m_stopping)
          break;
        outcome = Send(file, wire);
        if (outcome.result != FtpResult::Ok && first.result == FtpResult::Ok)
          first = outcome;
        m_owner.Post(Status{file.filename().string(), static_cast<int>(files.size()), ++done});
      }
      // A stop between two files leaves no failed file behind, so it has to be reported here or
      // the command would look complete.
      if (first.result == FtpResult::Ok && (m_owner.m_abortJob.load() == m_job || m_owner.m_stopping))
        return Outcome::Fail(FtpResult::Aborted, "Stopped");
      return first;
    }
    default: return Outcome::Fail(FtpResult::LocalFileError, "Unknown command " + std::to_string(static_cast<int>(job.command)) + ".");
    }
  }

  FtpComponent& m_owner;
  CURL* m_curl = nullptr;
  Settings m_settings;
  Slist m_resolve;
  std::string m_knownHosts;
  bool m_open = false;
  bool m_mlsd = false;
  std::uint64_t m_job = 0;
  std::string m_replies;
  std::string m_lastErrorReply;
  std::string m_firstErrorReply;
  // The transfer under way, for the byte reports and the clean-up of a failed send.
  std::string m_transferName;
  bool m_uploading = false;
  std::int64_t m_transferSize = 0;
  std::int64_t m_sentBytes = 0;
  bool m_transferStarted = false;
  bool m_cleaningUp = false;
  std::chrono::steady_clock::time_point m_lastBytes;
  curl_khmatch m_keyMatch = CURLKHMATCH_OK;
  std::optional<FtpHostKey> m_offeredKey;
  std::string m_pinnedCertificate;  // the fingerprint the user trusted for this server
  std::string m_trustedCertificate; // the fingerprint of the certificate taken on trust this connect
  std::optional<FtpCertificate> m_offeredCertificate;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

// --- owner side ----------------------------------------------------------------

FtpComponent::FtpComponent() : FtpComponent(Options{}) {}

// The thread starts last, since RunWorker uses the worker at once and Post writes to the event
// descriptor. The descriptor is non-blocking, so a read with nothing posted returns immediately.
FtpComponent::FtpComponent(Options options) : m_options(std::move(options)) {
  InitLibrary();
  m_eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_worker = std::make_unique<Worker>(*this);
  m_thread = std::thread([this] { RunWorker(); });
}

// Stops a running command, drops the queued ones without a Completion and waits for the thread.
FtpComponent::~FtpComponent() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the mutex, so that the worker cannot check the flag, miss the change and then
    // sleep through the notification.
    m_stopping = true;
    m_abortJob = m_runningJob.load();
  }
  m_jobReady.notify_all();
  // The join must come before the worker is destroyed, and the descriptor is closed last, because
  // until then Post may still write to it.
  m_thread.join();
  m_worker.reset();
  m_settings.ForgetSecrets();
  if (m_eventFd >= 0)
    ::close(m_eventFd);
}

void FtpComponent::SetServer(const std::string& server, std::uint16_t port) {
  m_settings.server = ParseServerName(server);
  m_settings.port = port;
}
void FtpComponent::SetKey(const std::string& keyFile, bool agent, const std::string& passphrase) {
  m_settings.keyFile = keyFile;
  m_settings.agent = agent;
  // Overwrites the old passphrase before its memory is released or reused.
  std::fill(m_settings.passphrase.begin(), m_settings.passphrase.end(), '\0');
  m_settings.passphrase = passphrase;
}

// Zeroes the characters in place without changing the lengths; callers discard the object or
// assign over it afterwards.
void FtpComponent::Settings::ForgetSecrets() {
  std::fill(password.begin(), password.end(), '\0');
  std::fill(passphrase.begin(), passphrase.end(), '\0');
}

std::string FtpComponent::KnownHostsFile() const {
  if (!m_options.knownHostsFile.empty())
    return m_options.knownHostsFile;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.ssh/known_hosts";
}

std::string FtpComponent::TrustedCertificatesFile() const {
  return m_options.trustedCertificatesFile.empty() ? TrustedCertificates::DefaultFile().string()
                                                   : m_options.trustedCertificatesFile;
}

// Serves the owner after the user agreed and also the worker in DoConnect; it uses nothing but the
// options, and the trust file has its own lock.
bool FtpComponent::TrustCertificate(const FtpCertificate& certificate) const {
  return TrustedCertificates(TrustedCertificatesFile()).Trust(certificate);
}

bool FtpComponent::TrustHostKey(const FtpHostKey& key) const {
  // An incomplete key would make a line that ssh cannot read.
  if (key.type.empty() || key.base64.empty())
    return false;
  fs::path file = KnownHostsFile();
  std::error_code ec;
  // Only a folder created here gets the mode 0700, which ssh expects; an existing one keeps its
  // own.
  if (!fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
  }
  // Opened for appending, so the keys of other servers stay as they are.
  std::ofstream out(file, std::ios::app);
  out << key.host << ' ' << key.type << ' ' << key.base64 << '\n';
  // Flushed before the test, since a write error such as a full disk may show only then.
  return static_cast<bool>(out.flush());
}
void FtpComponent::SetUserName(const std::string& user) { m_settings.user = user; }
void FtpComponent::SetPassword(const std::string& password) { m_settings.password = password; }

std::uint32_t FtpComponent::Advise(FtpEvents* sink) {
  m_sink = sink;
  // 0 is skipped when the counter wraps, because Unadvise treats it as no registration.
  return ++m_cookie == 0 ? ++m_cookie : m_cookie;
}

void FtpComponent::Unadvise(std::uint32_t cookie) {
  // A new Advise replaces the sink and makes the earlier cookie stale, so a late Unadvise by the
  // former holder does not remove the new one.
  if (cookie != 0 && cookie == m_cookie)
    m_sink = nullptr;
}

void FtpComponent::Submit(FtpCommand command, std::string first, std::string second, bool flag) {
  // Counted on the owner's side and taken back in ProcessEvents, so a command is pending until its
  // Completion has been delivered, not just until the worker is done.
  ++m_pending;
  {
    std::lock_guard lock(m_mutex);
    // Connect works on a copy of the settings, so changes made after the call do not reach it.
    // Copy and job are added under one lock, and RunWorker takes a copy for each Connect job, so
    // the two queues stay in step.
    if (command == FtpCommand::Connect)
      m_connectSettings.push_back(m_settings);
    m_jobs.push_back(Job{m_nextJob++, command, std::move(first), std::move(second), flag});
  }
  m_jobReady.notify_one();
}

void FtpComponent::Connect() {
  // Opening shows at once, before the worker has started. With a session already open the state
  // stays Open and reads as Busy.
  if (m_session == Session::Closed)
    m_session = Session::Opening;
  Submit(FtpCommand::Connect);
}
void FtpComponent::KeepAlive() { Submit(FtpCommand::KeepAlive); }
void FtpComponent::ChangeCurrentFolder(const std::string& folder) { Submit(FtpCommand::ChangeFolder, folder); }
void FtpComponent::CreateFolder(const std::string& folder) { Submit(FtpCommand::CreateFolder, folder); }
void FtpComponent::DeleteFile(const std::string& file) { Submit(FtpCommand::DeleteFile, file); }
void FtpComponent::Disconnect() { Submit(FtpCommand::Disconnect); }
void FtpComponent::ListFolderContents(const std::string& folder) { Submit(FtpCommand::ListFolder, folder); }
void FtpComponent::ReceiveFile(const std::string& remoteFile, const std::string& localFile) {
  Submit(FtpCommand::ReceiveFile, remoteFile, localFile);
}
void FtpComponent::ReceiveMultipleFiles(const std::string& mask, const std::string& localFolder, bool recurse) {
  Submit(FtpCommand::ReceiveFiles, mask, localFolder, recurse);
}
void FtpComponent::RemoveFolder(const std::string& folder) { Submit(FtpCommand::RemoveFolder, folder); }
void FtpComponent::Rename(const std::string& from, const std::string& to) { Submit(FtpCommand::Rename, from, to); }
void FtpComponent::SendFile(const std::string& localFile, const std::string& remoteFile) {
  Submit(FtpCommand::SendFile, localFile, remoteFile);
}
void FtpComponent::SendMultipleFiles(const std::string& localFolder, const std::string& remoteFolder) {
  Submit(FtpCommand::SendFiles, localFolder, remoteFolder);
}

void FtpComponent::Abort() {
  std::lock_guard lock(m_mutex);
  std::uint64_t running = m_runningJob.load();
  // RunWorker takes a job and sets m_runningJob under this same mutex, so a job is found either
  // here or in the queue. With nothing running, the next job in the queue is marked and Run ends
  // it at its start. Later jobs are not touched.
  if (running != 0)
    m_abortJob = running;
  else if (!m_jobs.empty())
    m_abortJob = m_jobs.front().id;
}

FtpState FtpComponent::State() const {
  switch (m_session) {
  case Session::Closed: return FtpState::NotConnected;
  case Session::Opening: return FtpState::Connecting;
  // Busy covers commands that still wait as well as the running one.
  case Session::Open: return m_pending > 0 ? FtpState::Busy : FtpState::Idle;
  }
  return FtpState::NotConnected;
}

std::string FtpComponent::DescribeResult(FtpResult result) const {
  // The text of the last failure with this result, which names the server or file, goes before the
  // general wording below.
  auto found = m_descriptions.find(result);
  if (found != m_descriptions.end())
    return found->second;
  switch (result) {
  case FtpResult::Ok: return "";
  case FtpResult::Unreachable: return "The server cannot be reached.";
  case FtpResult::NotConnected: return "Not connected to a server.";
  case FtpResult::UnsafeName: return "The server sent a name that is not a safe local file name.";
  case FtpResult::LocalFileError: return "A local file or folder cannot be used.";
  case FtpResult::Unsupported: return "The server scheme is not supported.";
  case FtpResult::ConnectionLost: return "The connection to the server was lost.";
  case FtpResult::Aborted: return "Stopped";
  case FtpResult::HostNotFound: return "The server name cannot be found.";
  case FtpResult::UnknownHostKey: return "The server's host key is not known.";
  case FtpResult::HostKeyChanged: return "The server's host key has changed.";
  case FtpResult::UntrustedCertificate: return "The server's certificate is not trusted.";
  case FtpResult::KeyNeedsPassphrase: return "The key file is protected by a passphrase.";
  case FtpResult::CertificateChanged: return "The server's certificate has changed.";
  default:
    // Library results lie above LibraryBase by their curl code, so a result of LibraryBase + 28
    // gives libcurl's text for code 28. The upper bound keeps out numbers that are no curl code.
    if (result > FtpResult::LibraryBase && result < LibraryResult(CURL_LAST))
      return curl_easy_strerror(static_cast<CURLcode>(static_cast<std::uint32_t>(result) -
                                                      static_cast<std::uint32_t>(FtpResult::LibraryBase)));
    return "Unknown error.";
  }
}

// The event is in the queue before the descriptor becomes readable, so whoever is woken finds it
// there.
void FtpComponent::Post(Event event) {
  {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
  }
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_eventFd, &one, sizeof one);
  m_eventReady.notify_all();
}

void FtpComponent::RunWorker() {
  for (;;) {
    Job job;
    Settings settings;
    {
      std::unique_lock lock(m_mutex);
      // The condition is checked again after each wake-up, so a wake-up without a job does no
      // harm.
      m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_stopping)
        return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      if (job.command == FtpCommand::Connect) {
        // Connect jobs and their settings were queued in the same order, so the front one belongs
        // to this job.
        settings = std::move(m_connectSettings.front());
        m_connectSettings.pop_front();
      }
      // Still under the lock, so Abort cannot catch the moment when the job is neither queued nor
      // marked as running.
      m_runningJob = job.id;
    }
    // Runs without the lock, so the owner can queue, abort and fetch events during a long
    // transfer.
    m_worker->Run(job, &settings);
    // The password is wiped here also when the connect was stopped before DoConnect took it.
    settings.ForgetSecrets();
    m_runningJob = 0;
  }
}

// Waits up to the timeout for a first event, then delivers all there are on the calling thread and
// returns their number, 0 if none came. Events count even without a sink.
int FtpComponent::ProcessEvents(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(m_mutex);
    m_eventReady.wait_for(lock, timeout, [this] { return !m_events.empty(); });
  }
  std::uint64_t counter = 0;
  // The counter is cleared before the queue is emptied. An event posted meanwhile makes the
  // descriptor readable again, so at worst there is one wake-up with nothing to do; the other
  // order could lose one.
  [[maybe_unused]] ssize_t n = ::read(m_eventFd, &counter, sizeof counter);
  int delivered = 0;
  for (;;) {
    Event event;
    {
      // Held just to take one event out. The sink is called without the lock, so it can submit
      // further commands or call Abort from within its callback.
      std::lock_guard lock(m_mutex);
      if (m_events.empty())
        break;
      event = std::move(m_events.front());
      m_events.pop_front();
    }
    ++delivered;
    if (auto* done = std::get_if<Completion>(&event)) {
      // Count, session and descriptions are updated before the sink is called, so State and
      // DescribeResult already give the new values inside OnCommandCompleted.
      --m_pending;
      m_session = done->sessionOpen ? Session::Open : Session::Closed;
      if (done->result != FtpResult::Ok)
        m_descriptions[done->result] = done->description;
      // An offered key stays until another unknown one replaces it, whereas the certificate below
      // is replaced with each completed command and so is empty after one that offered none.
      if (done->result == FtpResult::UnknownHostKey)
        m_offeredKey = done->offeredKey;
      m_offeredCertificate = done->offeredCertificate;
      if (m_sink)
        m_sink->OnCommandCompleted(done->command, done->result);
    } else if (std::holds_alternative<Disconnected>(event)) {
      // Set here as well as by the Completion that follows, so State is right while OnDisconnected
      // runs.
      m_session = Session::Closed;
      if (m_sink)
        m_sink->OnDisconnected();
    } else if (auto* status = std::get_if<Status>(&event)) {
      if (m_sink)
        m_sink->OnTransferStatus(status->fileName, status->totalFiles, status->filesDone);
    } else if (auto* item = std::get_if<FtpListingItem>(&event)) {
      if (m_sink)
        m_sink->OnListingItem(*item);
    } else if (auto* log = std::get_if<LogLine>(&event)) {
      if (m_sink)
        m_sink->OnLogLine(log->text, log->direction);
    } else if (auto* file = std::get_if<FtpFileResult>(&event)) {
      if (m_sink)
        m_sink->OnFileSent(*file);
    } else if (auto* bytes = std::get_if<FtpTransferBytes>(&event)) {
      if (m_sink)
        m_sink->OnTransferBytes(*bytes);
    }
  }
  return delivered;
}

} // namespace brimfold
