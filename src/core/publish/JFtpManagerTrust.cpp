// JFtpManager: what a connect does with a server or key it cannot use on its
// own, an unknown SSH host key, an FTPS certificate nobody vouches for, a key
// protected by a passphrase: it asks the user, or refuses saying how to go on.
#include "publish/JFtpManager.h"

#include <algorithm>

namespace brimfold {

// Returns true only when the connect goes on or has been ended here with its own error. False
// means the result is of another kind, no key was offered, the user did not answer Yes, or the key
// could not be recorded, and then the queue is left as it was. A Connect command must be at the
// front of the queue, as its bookmark name is read without a check.
bool JFtpManager::HandleHostKey(FtpResult result) {
  if (result != FtpResult::UnknownHostKey || !m_ftp || !m_ftp->OfferedHostKey())
    return false;
  const FtpHostKey& key = *m_ftp->OfferedHostKey();
  const std::string bookmarkName = m_queue.front()->As<ftp::Connect>()->bookmark;
  auto bookmark = m_bookmarks(bookmarkName);
  // The question and the suggested commands name the host from the bookmark, and fall back on the
  // host in the offered key when the bookmark is no longer found.
  const std::string host = bookmark ? ParseServerName(bookmark->server).host : key.host;
  if (m_askToTrustHosts) {
    if (m_prompter.Ask("The SFTP server " + host + " is not known yet. Its host key is\n" + key.type + " " +
                           key.fingerprint +
                           "\nTrust this server only when its owner confirms this fingerprint.\nTrust it and connect?",
                       AskButtons::YesNo) != Answer::Yes)
      return false;
    // The key is recorded before the connect starts again. If that fails, the user gets a warning
    // and there is no new attempt, even though the answer was Yes.
    if (!m_ftp->TrustHostKey(key)) {
      m_prompter.Message("Warning: Unable to write to the known hosts file : " + m_ftp->KnownHostsFile(),
                         MessageIcon::Warning);
      return false;
    }
    // The Connect command stays at the front and is started directly, so the commands queued
    // behind it keep their place.
    m_queue.front()->startCount = 1;
    StartConnect(bookmarkName);
    return true;
  }
  // Never trusted without the user: the message says how.
  std::string port = bookmark ? std::to_string(bookmark->port) : std::string("22");
  // ssh-keyscan takes short type names: "ssh-ed25519" becomes "ed25519", while
  // "ecdsa-sha2-nistp256" has no "ssh-" to drop and is cut to "ecdsa" by the next test.
  std::string shortType = key.type.starts_with("ssh-") ? key.type.substr(4) : key.type;
  if (shortType.starts_with("ecdsa"))
    shortType = "ecdsa";
  // The queue is emptied before the error is reported, so nothing that waited for this connect
  // remains in it.
  ClearQueue();
  Unadvise();
  m_progress.End();
  ReportError("Error: The SFTP server " + host + " is not known yet (host key " + key.type + " " + key.fingerprint +
              "); nothing was sent.\nTo trust it, confirm the fingerprint with the server's owner, then add it to " +
              m_ftp->KnownHostsFile() + ":\n  ssh-keyscan -p " + port + " -t " + shortType + " " + host + " >> " +
              m_ftp->KnownHostsFile() + "\nor connect once with: ssh -p " + port + " " + host);
  FinishPost();
  return true;
}

// Follows the same path as HandleHostKey, for two results: a certificate without a known authority
// and one that differs from the certificate trusted earlier. Both can be accepted by the user, but
// the wording of the question tells them apart.
bool JFtpManager::HandleCertificate(FtpResult result) {
  if ((result != FtpResult::UntrustedCertificate && result != FtpResult::CertificateChanged) || !m_ftp ||
      !m_ftp->OfferedCertificate())
    return false;
  const FtpCertificate certificate = *m_ftp->OfferedCertificate();
  const std::string bookmarkName = m_queue.front()->As<ftp::Connect>()->bookmark;
  auto bookmark = m_bookmarks(bookmarkName);
  const std::string host = bookmark ? ParseServerName(bookmark->server).host : certificate.server;
  // One opening text serves both the question and the error, so the user reads the same reason
  // whether or not questions may be asked.
  const std::string offered =
      certificate.changed
          ? "The certificate of the FTPS server " + host +
                " is not the one you trusted before. The server may have a new certificate, or someone may be "
                "pretending to be the server. It offers:\n"
          : "The FTPS server " + host + " offers a certificate that no known authority vouches for:\n";
  if (m_askToTrustHosts) {
    if (m_prompter.Ask(offered + DescribeCertificate(certificate) +
                           "\nTrust it only when the server's owner confirms this fingerprint.\nTrust this "
                           "certificate and connect?",
                       AskButtons::YesNo) != Answer::Yes)
      return false;
    // As with host keys, a Yes that cannot be written to the file ends in a warning and false, not
    // in a connect.
    if (!m_ftp->TrustCertificate(certificate)) {
      m_prompter.Message("Warning: Unable to write to the trusted certificates file : " +
                             m_ftp->TrustedCertificatesFile(),
                         MessageIcon::Warning);
      return false;
    }
    m_queue.front()->startCount = 1;
    StartConnect(bookmarkName);
    return true;
  }
  // Never trusted without the user, whatever the answers given for questions: the message says how.
  ClearQueue();
  Unadvise();
  m_progress.End();
  ReportError("Error: " + offered + DescribeCertificate(certificate) +
              "\nNothing was sent. To trust it, confirm the fingerprint with the server's owner, then run the "
              "command again with:\n  --trust-certificate " +
              certificate.fingerprint);
  FinishPost();
  return true;
}

// Unlike the two handlers above, this one returns true for its result in both outcomes: it
// connects again with the passphrase, or clears the queue and reports the error.
bool JFtpManager::HandlePassphrase(FtpResult result) {
  if (result != FtpResult::KeyNeedsPassphrase)
    return false;
  const std::string bookmarkName = m_queue.front()->As<ftp::Connect>()->bookmark;
  auto bookmark = m_bookmarks(bookmarkName);
  const std::string keyFile = bookmark ? bookmark->keyFile : std::string();
  // Without a question function there is no passphrase, and the code takes the same way as for an
  // empty answer.
  std::optional<std::string> passphrase =
      m_askSecret ? m_askSecret("The key file " + keyFile + " is protected by a passphrase.\nPassphrase: ")
                  : std::nullopt;
  if (passphrase && !passphrase->empty()) {
    m_queue.front()->startCount = 1;
    StartConnect(bookmarkName, *passphrase);
    // The overwriting has to come after StartConnect, which still reads the text. It covers this
    // local copy.
    std::fill(passphrase->begin(), passphrase->end(), '\0');
    return true;
  }
  ClearQueue();
  Unadvise();
  m_progress.End();
  ReportError("Error: The key file " + keyFile +
              " is protected by a passphrase, and none was given; nothing was sent.\nType it when asked (on a "
              "terminal), or add the key to the SSH agent (ssh-add) and log in with the agent.");
  FinishPost();
  return true;
}

} // namespace brimfold
