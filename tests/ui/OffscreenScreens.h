#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace brimfold::test {

// Runs the test class `Test` on the offscreen platform with the screens `screens` (the
// platform's JSON list of screens) and window frames like a window manager's.
template <class Test>
int RunOnScreens(int argc, char** argv, const char* screens) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("brimfold-screens-" + std::to_string(getpid()) + ".json");
  std::ofstream(config) << R"({"windowFrameMargins": true, "screens": )" << screens << "}";
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
  QApplication app(argc, argv);
  std::filesystem::remove(config);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

} // namespace brimfold::test
