/*
 * Runs a real FTP server as a child process for the tests. The constructor writes a Python script
 * to a folder beside the served one, starts it with the options as arguments, and waits until the
 * script has written the port it got. From then on the object owns the process, and Kill, also
 * called by the destructor, ends and reaps it. SpawnLogged and ClosedPort stand on their own, so
 * that other test servers can use them.
 */
#include "FtpTestServer.h"

#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves declaring this variable to the program; it hands the child the environment of the
// test process.
extern char** environ;

namespace brimfold::test {
namespace fs = std::filesystem;

namespace {

// The server program, with nine arguments whose order the constructor has to match; an empty one
// turns its option off. It binds port 0, so the system picks a free port. The number is written
// under a temporary name and then renamed, so whoever sees the port file can read it whole.
constexpr const char* kScript = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, port_file, throttle, cert, plain_list, read_only, drop = sys.argv[1:10]
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
if read_only:
    authorizer.override_perm(user, read_only, perm="elr", recursive=True)
if cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    class Handler(TLS_FTPHandler):
        pass
    # This pyftpdlib closes a TLS data connection whose handshake begins
    # before the transfer command, as libcurl's does: let it read meanwhile.
    class TlsData(TLS_DTPHandler):
        def readable(self):
            if self._ssl_accepting and not self._ssl_established:
                return True
            return super().readable()
    Handler.dtp_handler = TlsData
    Handler.certfile = cert
    Handler.tls_control_required = True
    Handler.tls_data_required = True
else:
    class Handler(FTPHandler):
        pass
Handler.authorizer = authorizer
if plain_list == "1":
    Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k not in ("MLSD", "MLST")}
if int(throttle) > 0:
    class Throttled(ThrottledDTPHandler):
        pass
    Throttled.read_limit = int(throttle)
    Throttled.write_limit = int(throttle)
    Handler.dtp_handler = Throttled
# Sessions open now, so a trigger file can end them as an idle timeout does.
live = []
class Tracked(Handler):
    def on_connect(self):
        live.append(self)
    def on_disconnect(self):
        if self in live:
            live.remove(self)
Handler = Tracked
server = FTPServer(("127.0.0.1", 0), Handler)
if drop:
    def drop_sessions():
        if os.path.exists(drop):
            for session in list(live):
                session.handle_timeout()
            os.remove(drop)
    server.ioloop.call_every(0.02, drop_sessions)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever(handle_exit=False)
)PY";

} // namespace

pid_t SpawnLogged(std::vector<std::string> args, const fs::path& log, const std::string& failure) {
  // posix_spawn wants writable strings and a null pointer at the end. The pointers reach into
  // `args`, which is this function's own copy and lives until the call is over.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output is opened onto the log first and errors are then duplicated from it, so both share one
  // file position and do not write over each other.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // The path is not searched, so args[0] has to be a full path. An error comes back as the result,
  // not in errno.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    throw std::runtime_error(failure);
  return pid;
}

FtpTestServer::FtpTestServer(Options options) : m_options(std::move(options)) {
  // Script, port file and log lie beside the served folder and not in it, where they would turn up
  // in listings: "served" gets "server-served".
  fs::path work = m_options.root.parent_path() / ("server-" + m_options.root.filename().string());
  fs::create_directories(work);
  fs::create_directories(m_options.root);
  fs::path script = work / "server.py";
  fs::path portFile = work / "port";
  // A port file left by an earlier server would be read as this one's before the new process has
  // bound its port.
  fs::remove(portFile);
  TestEnvironment::WriteFile(script, kScript);
  // The order is that of the unpacking line at the top of the script; a new option has to be added
  // at both ends.
  std::vector<std::string> args{"/usr/bin/python3",
                                script.string(),
                                m_options.root.string(),
                                m_options.user,
                                m_options.password,
                                portFile.string(),
                                std::to_string(m_options.throttleBytesPerSecond),
                                m_options.certificate.string(),
                                m_options.listOnly ? "1" : "0",
                                m_options.readOnly.empty() ? std::string() : m_options.readOnly.string(),
                                m_options.dropTrigger.string()};
  const fs::path log = work / "server.log";
  m_pid = SpawnLogged(std::move(args), log, "cannot start the FTP test server");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(portFile)) {
      m_port = std::stoi(TestEnvironment::ReadFile(portFile));
      return;
    }
    int status = 0;
    // Notices a server that ended early, say for a missing Python module, and reports its log at
    // once without waiting out the 10 seconds. The call has reaped the process, so its number is
    // forgotten and never signalled again.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      throw std::runtime_error("the FTP test server stopped: " + TestEnvironment::ReadFile(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A constructor that throws gets no destructor call, so the child has to be ended here.
  Kill();
  throw std::runtime_error("the FTP test server did not start in time");
}

FtpTestServer::~FtpTestServer() { Kill(); }

void FtpTestServer::Kill() {
  // Makes a second call harmless, and keeps kill from getting 0 or -1, which would signal whole
  // groups of processes.
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  // Collects the ended child, which would otherwise stay as a zombie until the tests finish.
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

int FtpTestServer::ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one; getsockname then tells which.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd); // bound but never listening, and now closed: connections are refused
  return ntohs(address.sin_port);
}

} // namespace brimfold::test
