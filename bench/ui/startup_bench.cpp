// The application's start as a user meets it: from starting the process to the page
// shown (the engine's first contentful paint of it) and to the first typed character
// in it (the engine reports the edit), with the default page and with a page of 500
// photos. The anchor is a bare Qt WebEngine view started and measured the same way on
// the same page file, in turn with ours, so the ratio holds on a busy machine.
//   build/bin/startup_bench
// Each run is a fresh process (this program again, in a probe mode); the times are
// taken on the monotonic clock against the moment the process was started.
#include "app/CShowloomApp.h"
#include "page/JHtmlView.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "RepeatedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace brimfold;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// ---- the probes (the child processes) ----

// A probe that has not reported by then gives up (its run is reported as failed).
constexpr int kProbeLimitMs = 60000;

// A user's first key in the page: a click into its first text, then the key.
void TypeInto(QWebEngineView& view) {
  view.window()->activateWindow();
  view.setFocus();
  if (!QTest::qWaitForWindowActive(view.window()))
    std::fprintf(stderr, "the window did not become active\n");
  const QString firstText = QStringLiteral(
      "(() => { const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
      " for (let n = w.nextNode(); n; n = w.nextNode()) { if (!n.data.trim()) continue;"
      " const r = document.createRange(); r.setStart(n, 0); r.setEnd(n, 1); const b = r.getBoundingClientRect();"
      " if (b.width > 0) return [b.left + b.width / 2, b.top + b.height / 2]; } return []; })()");
  view.page()->runJavaScript(firstText, QWebEngineScript::ApplicationWorld, [&view](const QVariant& result) {
    const QVariantList point = result.toList();
    if (point.size() != 2) {
      std::fprintf(stderr, "the page has no text to type into\n");
      QApplication::exit(1);
      return;
    }
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, QPoint(point[0].toInt(), point[1].toInt()));
    QTest::keyClick(view.focusProxy(), Qt::Key_X);
  });
}

// Prints "shown typed" (monotonic seconds) and quits; a key is typed once the page is shown.
class ProbeClock : public QObject {
public:
  explicit ProbeClock(std::function<void()> type) : m_type(std::move(type)) {}
  void Loaded() { m_loaded = true; Check(); }
  void Painted() { m_painted = true; Check(); }
  void Typed() {
    if (m_shown == 0 || m_typed != 0)
      return;
    m_typed = Now();
    std::printf("%.6f %.6f\n", m_shown, m_typed);
    std::fflush(stdout);
    QApplication::exit(0);
  }

private:
  void Check() {
    if (!m_loaded || !m_painted || m_shown != 0)
      return;
    m_shown = Now();
    m_type();
  }
  std::function<void()> m_type;
  bool m_loaded = false;
  bool m_painted = false;
  double m_shown = 0;
  double m_typed = 0;
};

// Brimfold as `brimfold [PAGE]` starts it.
int RunApplication(int argc, char** argv, const char* page) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brimfold"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  ui::AppOptions options;
  if (page)
    options.page = page;
  options.showFirstRunHelp = false;
  ui::CShowloomApp showloom(options);
  std::unique_ptr<ProbeClock> clock;
  QTimer::singleShot(0, qApp, [&] {
    ui::JHtmlView* view = showloom.PageView();
    clock = std::make_unique<ProbeClock>([view] { TypeInto(*view); });
    QObject::connect(view, &ui::JHtmlView::DocumentComplete, clock.get(), [&] { clock->Loaded(); });
    QObject::connect(view, &ui::JHtmlView::Painted, clock.get(), [&] { clock->Painted(); });
    QObject::connect(view, &ui::JHtmlView::Edited, clock.get(), [&] { clock->Typed(); });
    if (!view->IsLoading())
      clock->Loaded();
  });
  if (!showloom.InitInstance())
    return 1;
  QTimer::singleShot(kProbeLimitMs, qApp, [] { QApplication::exit(2); });
  return QApplication::exec();
}

// The engine alone: a view in editing mode that hears its paint and its input through the console.
class AnchorPage : public QWebEnginePage {
public:
  std::function<void(const QString&)> heard;

protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    heard(message);
  }
};

int RunAnchor(int argc, char** argv, const char* page) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QWebEngineView view;
  auto* engine = new AnchorPage;
  engine->setParent(&view);
  QWebEngineScript script;
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setSourceCode(QStringLiteral(
      "document.designMode = 'on';"
      "new PerformanceObserver((list, observer) => {"
      "  if (list.getEntriesByName('first-contentful-paint').length) { observer.disconnect(); console.log('painted'); }"
      "}).observe({ type: 'paint', buffered: true });"
      "document.addEventListener('input', () => console.log('typed'), true);"));
  engine->scripts().insert(script);
  ProbeClock clock([&view] { TypeInto(view); });
  engine->heard = [&clock](const QString& message) {
    if (message == QStringLiteral("painted"))
      clock.Painted();
    else if (message == QStringLiteral("typed"))
      clock.Typed();
  };
  QObject::connect(engine, &QWebEnginePage::loadFinished, &clock, [&clock](bool) { clock.Loaded(); });
  view.setPage(engine);
  view.resize(1100, 820);
  view.show();
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(page)));
  QTimer::singleShot(kProbeLimitMs, qApp, [] { QApplication::exit(2); });
  return QApplication::exec();
}

// ---- the benchmark (the parent) ----

struct Times {
  double shown = 0; // seconds from the start of the process
  double typed = 0;
};

// Starts this program as a probe and reads its two times.
std::optional<Times> Probe(const std::string& mode, const std::string& page) {
  int out[2];
  if (::pipe(out) != 0)
    return std::nullopt;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const double started = Now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::vector<const char*> args{self.c_str(), mode.c_str()};
    if (!page.empty())
      args.push_back(page.c_str());
    args.push_back(nullptr);
    ::execv(self.c_str(), const_cast<char* const*>(args.data()));
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  double shown = 0, typed = 0;
  if (std::sscanf(text.c_str(), "%lf %lf", &shown, &typed) != 2)
    return std::nullopt;
  return Times{shown - started, typed - started};
}

// The environment every probe runs in: a private home, the install of this build, the
// page of 500 photos (made once, by the command-line tool of this build).
struct Setup {
  test::TestEnvironment env;
  std::string defaultPage;
  std::string photoPage;

  Setup() {
    env.UseBuiltInstall();
    for (const char* name : {"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1"})
      ::putenv(const_cast<char*>(name));
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
      ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 1);
    const fs::path install = test::BuiltInstall();
    defaultPage = (install / "content" / "templates" / "default.htm").string();
    const fs::path photos = env.Root() / "photos";
    fs::create_directories(photos);
    const std::string jpeg = test::JpegBytes(test::PatternImage(1600, 1200), 85);
    std::string command = "'" + (install / "bin" / "brimfold-cli").string() + "' new -o '" +
                          (env.Root() / "shop" / "lamp.htm").string() + "'";
    for (int i = 0; i < 500; ++i) {
      const fs::path photo = photos / ("IMG_" + std::to_string(1000 + i) + ".jpg");
      test::WriteBytes(photo, jpeg);
      command += " '" + photo.string() + "'";
    }
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0)
      photoPage = (env.Root() / "shop" / "lamp.htm").string();
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

std::map<std::string, double> g_median; // "ours/shown/default" and so on, in milliseconds

void Startup(benchmark::State& state, const std::string& mode, bool photos) {
  Setup& setup = TheSetup();
  const std::string page = photos ? setup.photoPage : (mode == "--anchor" ? setup.defaultPage : "");
  if (photos && page.empty()) {
    state.SkipWithError("the 500-photo page could not be made");
    return;
  }
  double typed = 0;
  for (auto _ : state) {
    std::optional<Times> times = Probe(mode, page);
    if (!times) {
      state.SkipWithError("the probe did not report");
      return;
    }
    state.SetIterationTime(times->shown);
    typed += times->typed;
  }
  state.counters["typed_ms"] = typed / static_cast<double>(state.iterations()) * 1000;
}

// Keeps the medians and prints ours against the anchor at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const std::string name = run.run_name.function_name;
        m_median[name + "/shown"] = run.GetAdjustedRealTime();
        if (auto typed = run.counters.find("typed_ms"); typed != run.counters.end())
          m_median[name + "/typed"] = typed->second.value;
      }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& out = GetOutputStream();
    out << "\nMedians, ms from the start of the process (ours, anchor = a bare Qt WebEngine view, ours/anchor):\n";
    for (const std::string page : {"default", "500photos"})
      for (const std::string what : {"shown", "typed"}) {
        const double ours = m_median["ours/" + page + "/" + what];
        const double anchor = m_median["anchor/" + page + "/" + what];
        char line[200];
        std::snprintf(line, sizeof line, "  %-9s %-6s ours %6.0f  anchor %6.0f  ratio %.2f\n", page.c_str(),
                      what.c_str(), ours, anchor, anchor > 0 ? ours / anchor : 0.0);
        out << line;
      }
  }

private:
  std::map<std::string, double> m_median;
};

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--ours")
    return RunApplication(argc, argv, argc >= 3 ? argv[2] : nullptr);
  if (argc >= 3 && std::string(argv[1]) == "--anchor")
    return RunAnchor(argc, argv, argv[2]);
  bench::InitializeRepeated(argc, argv);
  for (const auto& [name, mode] : {std::pair{"ours", "--ours"}, {"anchor", "--anchor"}})
    for (bool photos : {false, true})
      benchmark::RegisterBenchmark((std::string(name) + (photos ? "/500photos" : "/default")).c_str(),
                                   [mode = std::string(mode), photos](benchmark::State& s) { Startup(s, mode, photos); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
