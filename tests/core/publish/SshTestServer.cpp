/*
 * Runs a real sshd and a real ssh-agent as child processes, with keys made on the spot by
 * ssh-keygen. SshTestServer writes keys and a configuration into its work folder, starts sshd
 * through SpawnLogged and returns once a connection is accepted; SshAgent waits for its socket
 * file in the same way. The remaining methods read the key files in that folder, to give tests the
 * known_hosts line and fingerprint a client should see. Both destructors kill and reap their
 * process.
 */
#include "SshTestServer.h"

#include "FtpTestServer.h"
#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brimfold::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

// Returns what the command prints, or an empty string when it cannot be started.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Tells by a trial connection whether sshd is listening yet; the connection is closed again
// without a word.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

} // namespace

bool SshTestServer::Available() { return ::access(kSshd, X_OK) == 0; }

std::string SshTestServer::User() const {
  // sshd here logs in the account the tests run under, so the name comes from the process's own
  // user id.
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_name : "root";
}

SshTestServer::SshTestServer(fs::path work) : m_work(std::move(work)) {
  fs::create_directories(m_work);
  const std::string dir = m_work.string();
  Run("ssh-keygen -q -t ed25519 -N '' -C host -f '" + dir + "/host_key'");
  Run("ssh-keygen -q -t ed25519 -N '' -C user -f '" + dir + "/user_key'");
  fs::copy_file(m_work / "user_key.pub", m_work / "authorized_keys", fs::copy_options::overwrite_existing);
  // sshd wants its privilege separation folder; a machine without the service running may lack it.
  if (::geteuid() == 0 && !fs::exists("/run/sshd")) {
    fs::create_directories("/run/sshd");
    ::chmod("/run/sshd", 0755);
  }
  // sshd needs its port number in the configuration, so a free one is looked up first.
  m_port = FtpTestServer::ClosedPort();
  // StrictModes is off because sshd otherwise refuses keys lying in folders that others may write
  // to. Keys are the one way in, and "prohibit-password" lets tests that run as root use them too.
  // The built-in SFTP server needs no separate program.
  TestEnvironment::WriteFile(m_work / "sshd_config",
                             "Port " + std::to_string(m_port) +
                                 "\nListenAddress 127.0.0.1\nHostKey " + dir + "/host_key\nPidFile none\n"
                                 "AuthorizedKeysFile " + dir + "/authorized_keys\nStrictModes no\n"
                                 "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                 "PubkeyAuthentication yes\nUsePAM no\nPermitRootLogin prohibit-password\n"
                                 "Subsystem sftp internal-sftp\nLogLevel ERROR\n");
  const fs::path log = m_work / "sshd.log";
  // "-D" keeps sshd in the foreground, so the process started is the server itself and can be
  // killed by its number; "-e" sends its messages to the error output and so into the log.
  m_pid = SpawnLogged({kSshd, "-D", "-e", "-f", (m_work / "sshd_config").string()}, log, "cannot start sshd");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepts(m_port))
      return;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      throw std::runtime_error("sshd stopped: " + TestEnvironment::ReadFile(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("sshd did not start in time");
}

SshTestServer::~SshTestServer() {
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

fs::path SshTestServer::LockedUserKey(const std::string& passphrase) {
  const fs::path key = m_work / "locked_key";
  // The key is made once. Later calls return the same file, still locked with the first
  // passphrase, whatever they pass.
  if (!fs::exists(key)) {
    Run("ssh-keygen -q -t ed25519 -N '" + passphrase + "' -C locked -f '" + key.string() + "'");
    // sshd reads the file at every login.
    TestEnvironment::WriteFile(m_work / "authorized_keys", TestEnvironment::ReadFile(m_work / "authorized_keys") +
                                                               TestEnvironment::ReadFile(key.string() + ".pub"));
  }
  return key;
}

SshAgent::SshAgent(fs::path work) : m_socket(work / "agent.sock") {
  fs::create_directories(work);
  // A leftover socket file would keep ssh-agent from listening there, and the loop below would
  // take it for the new agent's.
  fs::remove(m_socket);
  // As with sshd, "-D" keeps the agent in the foreground under the process number kept here.
  m_pid = SpawnLogged({"/usr/bin/ssh-agent", "-D", "-a", m_socket.string()}, work / "agent.log",
                      "cannot start ssh-agent");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(m_socket)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("ssh-agent did not start in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SshAgent::~SshAgent() {
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

bool SshAgent::Add(const fs::path& key) const {
  // The variable is set for this one command, so the agent of whoever runs the tests is not
  // touched.
  return std::system(("SSH_AUTH_SOCK='" + m_socket.string() + "' ssh-add -q '" + key.string() + "' 2>/dev/null").c_str()) == 0;
}

std::string SshTestServer::KnownHostsLine() const {
  std::string key = TestEnvironment::ReadFile(m_work / "host_key.pub");
  // The key is base64 without spaces, so the first " host" is the comment given to ssh-keygen.
  key = key.substr(0, key.find(" host")); // type and key, without the comment
  // known_hosts writes a host on a port other than 22 as "[host]:port".
  return "[127.0.0.1]:" + std::to_string(m_port) + " " + key + "\n";
}

std::string SshTestServer::Fingerprint() const {
  std::string out = Output("ssh-keygen -l -E sha256 -f '" + (m_work / "host_key.pub").string() + "'");
  std::size_t start = out.find("SHA256:");
  // ssh-keygen prints "256 SHA256:... host (ED25519)"; the part from "SHA256:" up to the next
  // space is kept.
  return start == std::string::npos ? std::string() : out.substr(start, out.find(' ', start) - start);
}

} // namespace brimfold::test
