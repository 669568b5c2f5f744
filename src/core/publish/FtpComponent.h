#pragma once

#include "publish/FtpCertificate.h"
#include "publish/FtpListing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace brimfold {

// Command codes: the completion event names the finished command by them.
enum class FtpCommand : std::int32_t {
  Connect = 1,
  ChangeFolder = 3,
  CreateFolder = 6,
  DeleteFile = 7,
  Disconnect = 8,
  ListFolder = 10,
  ReceiveFile = 11,
  ReceiveFiles = 13,
  RemoveFolder = 14,
  SendFile = 17,
  SendFiles = 20,
  Rename = 21,
  KeepAlive = 22, // the component's own: no queued operation runs it
};

// Command results: Ok is success, anything else a failure that DescribeResult
// explains. Failures of the transfer library itself are LibraryResult(its code).
enum class FtpResult : std::uint32_t {
  Ok = 0,
  Unreachable = 0x80042014,    // the server cannot be reached at all
  NotConnected = 0x80042101,   // a command without an open session
  UnsafeName = 0x80042102,     // a server name that is no safe local name
  LocalFileError = 0x80042103, // a local file or folder cannot be used
  Unsupported = 0x80042104,    // a scheme this build cannot speak
  ConnectionLost = 0x80042105, // the session ended during the command
  Aborted = 0x80042106,        // stopped on request: not an error
  HostNotFound = 0x80042107,   // the server name gives no address
  UnknownHostKey = 0x80042108, // an SSH server not in known_hosts
  KeyNeedsPassphrase = 0x8004210C, // a private key file protected by a passphrase, none given
  HostKeyChanged = 0x80042109, // an SSH server whose key differs from known_hosts
  UntrustedCertificate = 0x8004210A, // an FTPS certificate neither a known authority nor the user vouches for
  CertificateChanged = 0x8004210B,   // an FTPS certificate other than the one the user trusted there
  LibraryBase = 0x80043000,    // + the transfer library's own code
};
constexpr FtpResult LibraryResult(int code) {
  return static_cast<FtpResult>(static_cast<std::uint32_t>(FtpResult::LibraryBase) + static_cast<std::uint32_t>(code));
}

enum class FtpProtocol { Ftp, Ftps, Sftp, Unknown };

// The connection as the component reports it.
enum class FtpState { NotConnected, Connecting, Idle, Busy };

// A session log line: a command the component sent, or a server reply.
enum class LogDirection { Reply, Command };

// The result of sending one file: `reply` is the server's own answer when it gave
// one ("550 Not enough privileges."), else the transfer library's reason.
struct FtpFileResult {
  std::string localFile;
  std::string remoteFile; // wire path, "/" between levels
  FtpResult result = FtpResult::Ok;
  std::string reply;
};

// Bytes of the file being transferred, reported several times a second.
struct FtpTransferBytes {
  std::string fileName;
  std::int64_t done = 0;
  std::int64_t total = 0; // 0 when unknown
};

// An SSH server's host key as it was offered.
struct FtpHostKey {
  std::string host;        // as known_hosts names it: "host" or "[host]:port"
  std::string type;        // "ssh-ed25519", "ssh-rsa", ...
  std::string base64;      // the key blob
  std::string fingerprint; // "SHA256:..." as OpenSSH prints it
};

// The bookmark's server word: "ftps://host" and "sftp://host" choose explicit
// FTPS and SFTP, a bare host stays plain FTP.
struct FtpServerName {
  FtpProtocol protocol = FtpProtocol::Ftp;
  std::string host;
  std::string scheme; // as written, for messages about an unknown one
};
FtpServerName ParseServerName(const std::string& server);

// The numeric address of a host as text (getaddrinfo); empty when none is found.
std::string ResolveHost(const std::string& host);

// A command line of the session log with the password of "PASS" masked.
std::string MaskPasswordLine(const std::string& line);

// What the component reports, always on the owner's thread (inside ProcessEvents).
class FtpEvents {
public:
  virtual ~FtpEvents() = default;
  virtual void OnDisconnected() = 0;
  virtual void OnTransferStatus(const std::string& fileName, int totalFiles, int filesDone) = 0;
  virtual void OnListingItem(const FtpListingItem& item) = 0;
  virtual void OnLogLine(const std::string& text, LogDirection direction) = 0;
  virtual void OnCommandCompleted(FtpCommand command, FtpResult result) = 0;
  // Every file a send command tried, before that command's completion.
  virtual void OnFileSent(const FtpFileResult&) {}
  virtual void OnTransferBytes(const FtpTransferBytes&) {}
};

// The FTP client: one session kept alive on a worker thread, one command at a
// time. Every command call returns at once and completes exactly once with its
// command code. Events wait in a queue that the owner drains with ProcessEvents
// (a desktop loop can watch EventFd()); the state the owner reads changes only
// when the owner submits a command or drains its completion, so it always agrees
// with the events already seen. When a session ends during a command, the
// disconnection event comes before that command's completion.
class FtpComponent {
public:
  struct Options {
    std::string caFile;                       // trusted certificates for FTPS; empty: the system's
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds responseTimeout{30}; // a server that stops answering
    std::string knownHostsFile;               // SSH host keys; empty: ~/.ssh/known_hosts
    // FTPS certificates the user trusted; empty: TrustedCertificates::DefaultFile().
    std::string trustedCertificatesFile;
    // A certificate the user vouches for by its fingerprint (before any question):
    // a server offering it is trusted, and remembered.
    std::string trustFingerprint;
  };

  explicit FtpComponent(Options options);
  FtpComponent();
  ~FtpComponent();
  FtpComponent(const FtpComponent&) = delete;
  FtpComponent& operator=(const FtpComponent&) = delete;

  // Session settings, taken by the next Connect. The host name is resolved on
  // the worker, so nothing waits for the network on the owner's thread.
  void SetServer(const std::string& server, std::uint16_t port);
  void SetUserName(const std::string& user);
  void SetPassword(const std::string& password);
  // SFTP: log in with this private key file (unlocked with `passphrase` when it
  // is protected by one), or with the ssh-agent when `agent`.
  void SetKey(const std::string& keyFile, bool agent, const std::string& passphrase = {});

  // The host key of the last connect that failed with FtpResult::UnknownHostKey.
  const std::optional<FtpHostKey>& OfferedHostKey() const { return m_offeredKey; }
  // The certificate of the last connect that failed with UntrustedCertificate or CertificateChanged.
  const std::optional<FtpCertificate>& OfferedCertificate() const { return m_offeredCertificate; }
  // Trusts a certificate for its server from now on; false when that cannot be stored.
  bool TrustCertificate(const FtpCertificate& certificate) const;
  std::string TrustedCertificatesFile() const;
  // Adds a host key to the known hosts file; false when it cannot be written.
  bool TrustHostKey(const FtpHostKey& key) const;
  std::string KnownHostsFile() const;

  // Registers the event sink; only one is kept. Events drained while none is
  // registered are dropped.
  std::uint32_t Advise(FtpEvents* sink);
  void Unadvise(std::uint32_t cookie);

  void Connect();
  void ChangeCurrentFolder(const std::string& folder);
  void CreateFolder(const std::string& folder);
  void DeleteFile(const std::string& file);
  void Disconnect();
  void ListFolderContents(const std::string& folder);
  void ReceiveFile(const std::string& remoteFile, const std::string& localFile);
  // `mask` is a server folder followed by "\*"; with `recurse` sub-folders come too.
  void ReceiveMultipleFiles(const std::string& mask, const std::string& localFolder, bool recurse);
  void RemoveFolder(const std::string& folder);
  // Renames a server file or folder; both are full server paths.
  void Rename(const std::string& from, const std::string& to);
  void SendFile(const std::string& localFile, const std::string& remoteFile);
  // Sends a local folder's files (sub-folders included) under `remoteFolder`.
  void SendMultipleFiles(const std::string& localFolder, const std::string& remoteFolder);

  // Tells an idle server the session is still wanted (FTP "NOOP"), so that it is
  // not ended for idleness.
  void KeepAlive();

  // Aborts the running command, which then completes with a failure.
  void Abort();

  FtpState State() const;
  std::string DescribeResult(FtpResult result) const;

  // Readable while events wait.
  int EventFd() const { return m_eventFd; }
  // Delivers waiting events, first waiting up to `timeout` for one; returns how
  // many were delivered.
  int ProcessEvents(std::chrono::milliseconds timeout);

  struct Job {
    std::uint64_t id = 0;
    FtpCommand command = FtpCommand::Connect;
    std::string first;
    std::string second;
    bool flag = false;
  };
  struct Settings {
    FtpServerName server;
    std::string address;
    std::uint16_t port = 21;
    std::string user;
    std::string password;
    std::string keyFile;
    bool agent = false;
    std::string passphrase;
    // Overwrites the password and the passphrase before they go.
    void ForgetSecrets();
  };
  struct Completion {
    FtpCommand command = FtpCommand::Connect;
    FtpResult result = FtpResult::Ok;
    std::string description;
    bool sessionOpen = false;
    std::optional<FtpHostKey> offeredKey;
    std::optional<FtpCertificate> offeredCertificate{};
  };
  struct Disconnected {};
  struct Status {
    std::string fileName;
    int totalFiles = 0;
    int filesDone = 0;
  };
  struct LogLine {
    std::string text;
    LogDirection direction = LogDirection::Reply;
  };
  using Event =
      std::variant<Completion, Disconnected, Status, FtpListingItem, LogLine, FtpFileResult, FtpTransferBytes>;

  class Worker; // the worker thread's side, in the source file

private:
  void Submit(FtpCommand command, std::string first = {}, std::string second = {}, bool flag = false);
  void Post(Event event);
  void RunWorker();

  Options m_options;
  Settings m_settings; // owner side; copied into each connect job

  // Owner-thread state.
  enum class Session { Closed, Opening, Open } m_session = Session::Closed;
  int m_pending = 0;
  FtpEvents* m_sink = nullptr;
  std::uint32_t m_cookie = 0;
  std::map<FtpResult, std::string> m_descriptions;
  std::optional<FtpHostKey> m_offeredKey;
  std::optional<FtpCertificate> m_offeredCertificate;

  // Shared with the worker.
  mutable std::mutex m_mutex;
  std::condition_variable m_jobReady;
  std::condition_variable m_eventReady;
  std::deque<Job> m_jobs;
  std::deque<Event> m_events;
  std::deque<Settings> m_connectSettings;
  std::atomic<bool> m_stopping{false};
  std::uint64_t m_nextJob = 1;
  std::atomic<std::uint64_t> m_runningJob{0};
  std::atomic<std::uint64_t> m_abortJob{0};
  int m_eventFd = -1;

  std::unique_ptr<Worker> m_worker;
  std::thread m_thread;
};

} // namespace brimfold
