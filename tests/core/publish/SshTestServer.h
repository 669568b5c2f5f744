#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace brimfold::test {

// A real OpenSSH server (Debian's sshd) on 127.0.0.1 with a free port, its own
// ed25519 host key and one authorized ed25519 user key, offering SFTP to the
// user running the tests. Stopped (killed) when the object goes.
class SshTestServer {
public:
  explicit SshTestServer(std::filesystem::path work);
  ~SshTestServer();
  SshTestServer(const SshTestServer&) = delete;
  SshTestServer& operator=(const SshTestServer&) = delete;

  int Port() const { return m_port; }
  std::string User() const;
  // The private key that may log in (its ".pub" lies beside it).
  std::filesystem::path UserKey() const { return m_work / "user_key"; }
  // Another key that may log in, protected by `passphrase`; made on first use.
  std::filesystem::path LockedUserKey(const std::string& passphrase);
  // The known_hosts line of the server's host key ("[127.0.0.1]:port ssh-ed25519 ...").
  std::string KnownHostsLine() const;
  // The host key's fingerprint as ssh-keygen prints it ("SHA256:...").
  std::string Fingerprint() const;

  // Whether sshd can run on this machine at all.
  static bool Available();

private:
  std::filesystem::path m_work;
  pid_t m_pid = -1;
  int m_port = 0;
};

// An ssh-agent of the test's own, listening on a socket in `work`. Stopped
// (killed) when the object goes.
class SshAgent {
public:
  explicit SshAgent(std::filesystem::path work);
  ~SshAgent();
  SshAgent(const SshAgent&) = delete;
  SshAgent& operator=(const SshAgent&) = delete;

  std::filesystem::path Socket() const { return m_socket; }
  // Adds a key without a passphrase; false when ssh-add fails.
  bool Add(const std::filesystem::path& key) const;

private:
  std::filesystem::path m_socket;
  pid_t m_pid = -1;
};

} // namespace brimfold::test
