#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace brimfold::test {

// Starts `args[0]` with `args`, its output and errors going to `log`; throws
// `failure` when it cannot be started.
pid_t SpawnLogged(std::vector<std::string> args, const std::filesystem::path& log, const std::string& failure);

// A real FTP server (pyftpdlib) on 127.0.0.1 with a free port, serving `root`
// to one user. Stopped (killed) when the object goes.
class FtpTestServer {
public:
  struct Options {
    std::filesystem::path root;
    std::string user = "seller";
    std::string password = "s3cret-Pass";
    long throttleBytesPerSecond = 0;   // 0: full speed
    std::filesystem::path certificate; // key and certificate in one PEM file: explicit FTPS
    bool listOnly = false;              // without MLSD: folders are listed with LIST
    std::filesystem::path readOnly;     // a folder under root the user may list but not change
    // When this file appears, the server ends every session as its idle timeout
    // does ("421 Control connection timed out.") and removes the file.
    std::filesystem::path dropTrigger{};
  };
  explicit FtpTestServer(Options options);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  int Port() const { return m_port; }
  const Options& Settings() const { return m_options; }
  void Kill();

  // A port on 127.0.0.1 that nothing listens on.
  static int ClosedPort();

private:
  Options m_options;
  pid_t m_pid = -1;
  int m_port = 0;
};

} // namespace brimfold::test
