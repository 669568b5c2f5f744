// Publishes a page with 200 pictures of about 50 KB and five 5 MB files to a
// local FTP server with Quick post, and uploads the same files with the curl
// program over one connection; prints the ratio of the two times.
#include "FtpTestServer.h"
#include "TestEnvironment.h"

#include "base/Settings.h"
#include "publish/JFtpManager.h"
#include "publish/PostPlan.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

namespace {
namespace fs = std::filesystem;
using namespace brimfold;
using namespace std::chrono_literals;

// A single shared set of generated files and one FTP server feed both benchmarks, so the two
// clients do the same work. Each iteration empties the server's "run" folder with the clock
// stopped, then times a complete upload: one by driving the manager's event loop until it has
// disconnected, the other by running a shell command. The reporter keeps the times by benchmark
// name as they are reported and divides them once all runs are over.
struct Site {
  test::TestEnvironment env;
  fs::path page;
  PageFiles files; // the page's own: every file is inside its folder
  std::vector<std::string> paths;
  std::unique_ptr<test::FtpTestServer> server;

  Site() {
    fs::path folder = env.Root() / "pages";
    page = folder / "shop.htm";
    test::TestEnvironment::WriteFile(page, "<html><body>shop</body></html>");
    // The fixed seed gives the same bytes in every process, so runs can be compared. The files
    // total 200 * 51,200 + 5 * 5,242,880 = 36,454,400 bytes.
    std::mt19937 random(42);
    auto bytes = [&random](std::size_t size) {
      std::string data(size, '\0');
      for (char& c : data)
        c = static_cast<char>(random() & 0xff);
      return data;
    };
    auto add = [&](const std::string& name, std::size_t size) {
      fs::path path = folder / "shop" / name;
      test::TestEnvironment::WriteFile(path, bytes(size));
      // Quick post reads the map and curl the list, so each file must go into both.
      files.files.SetAt(name, path.string());
      paths.push_back(path.string());
    };
    for (int i = 0; i < 200; ++i)
      add("photo" + std::to_string(i) + ".jpg", 50 * 1024);
    for (int i = 0; i < 5; ++i)
      add("movie" + std::to_string(i) + ".bin", 5 * 1024 * 1024);
    test::FtpTestServer::Options options;
    options.root = env.Root() / "served";
    server = std::make_unique<test::FtpTestServer>(options);
  }

  // Removes just the folder both benchmarks upload into. A missing folder is no error for
  // remove_all, so the first iteration may call this too.
  void ClearServer() {
    fs::remove_all(env.Root() / "served" / "run");
  }
};

// Built on first use and kept until the program exits, so writing the files falls outside the
// timed loops.
Site& TheSite() {
  static Site site;
  return site;
}

ServerBookmark BenchBookmark(const test::FtpTestServer& server) {
  ServerBookmark bookmark;
  bookmark.name.append("bench");
  bookmark.server.append("127.0.0.1");
  bookmark.port = server.Port();
  bookmark.login = server.Settings().user;
  bookmark.password = server.Settings().password;
  bookmark.serverFolder.append("/");
  bookmark.webFolder.append("http://example.com");
  return bookmark;
}

void BM_QuickPost(benchmark::State& state) {
  Site& site = TheSite();
  test::RecordingPrompter prompter;
  test::RecordingProgress progress;
  const ServerBookmark bookmark = BenchBookmark(*site.server);
  for (auto _ : state) {
    state.PauseTiming();
    site.ClearServer();
    // A new manager per iteration means that no connection or queue is carried over. The lookup
    // knows the one bookmark, and the last callback returns its argument unchanged.
    JFtpManager manager(
        JSettings(), prompter, progress,
        [&bookmark](const std::string& name) {
          return name == bookmark.name ? std::optional<ServerBookmark>(bookmark) : std::nullopt;
        },
        [](const std::string& hex) { return std::optional<std::string>(hex); }, std::make_unique<FtpComponent>());
    state.ResumeTiming();
    // Every run sends everything: the server is emptied before each.
    manager.QuickPost(site.page.string(), &site.files, "bench", "run", PostOptions{true});
    auto deadline = std::chrono::steady_clock::now() + 300s;
    // An empty queue is not enough: the run also has to close its connection, as curl does before
    // it exits.
    while (!(manager.Queue().empty() && manager.Component()->State() == FtpState::NotConnected)) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("quick post did not finish");
      manager.ProcessEvents(20ms);
    }
  }
  // The prompter outlives the loop, so its messages add up: two iterations must have shown exactly
  // two. The file checked is the last one the site created.
  if (prompter.shown.size() != static_cast<std::size_t>(state.iterations()) ||
      !fs::exists(site.env.Root() / "served" / "run" / "shop" / "movie4.bin"))
    state.SkipWithError("quick post failed");
}

void BM_CurlProgram(benchmark::State& state) {
  Site& site = TheSite();
  std::string list;
  for (const auto& path : site.paths) {
    if (!list.empty())
      list += ',';
    list += path;
  }
  // The single quotes keep the shell from expanding the braces; curl itself uploads the listed
  // files in turn. The URLs end in a slash, so curl appends each local file name. The folders must
  // be created because each iteration starts without them.
  std::string command = "curl -s -S --ftp-create-dirs -u '" + site.server->Settings().user + ":" +
                        site.server->Settings().password + "' -T '" + site.page.string() + "' ftp://127.0.0.1:" +
                        std::to_string(site.server->Port()) + "/run/ -T '{" + list + "}' ftp://127.0.0.1:" +
                        std::to_string(site.server->Port()) + "/run/shop/";
  for (auto _ : state) {
    state.PauseTiming();
    site.ClearServer();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("curl failed");
  }
}

// Real time is needed because curl works in a child process, whose CPU time would not count here.
// The iteration count and the real-time setting become part of the benchmark's name, so changing
// either means changing the keys in Finalize.
BENCHMARK(BM_QuickPost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Prints the runs and then the ratio quick post / curl.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // A later run with the same name replaces the earlier time.
    for (const auto& run : runs)
      m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark that was filtered out reads as 0 here, and then no ratio is printed. With 1100
    // ms against 1000 ms the line shows 1.100.
    double post = m_times["BM_QuickPost/iterations:2/real_time"];
    double curl = m_times["BM_CurlProgram/iterations:2/real_time"];
    if (post > 0 && curl > 0)
      std::printf("ratio quick post / curl: %.3f (goal: at most 1.1)\n", post / curl);
  }

private:
  std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
