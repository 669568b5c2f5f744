// brimfold-cli as a user runs it: a real process with its own environment.
#include "base/Settings.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;

struct CliRun {
  int status;
  std::string out;
};

CliRun RunCli(const std::string& arguments) {
  // The shell splits this line, so a value with blanks must carry its own quotes, and stderr is
  // dropped so that only stdout is compared.
  std::string command = (test::BuiltInstall() / "bin/brimfold-cli").string() + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), n);
  int status = pclose(pipe);
  // An exit by signal gives -1, which no test can take for an expected 0, 1 or 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class CliTest : public ::testing::Test {
protected:
  test::TestEnvironment env;
  // The child process inherits this environment; the expected paths come from BuiltInstall(), not
  // from the fixture's own install folder.
  void SetUp() override { env.Env().Set("BRIMFOLD_INSTALL", std::nullopt); }
};

TEST_F(CliTest, Version) {
  CliRun run = RunCli("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("brimfold-cli ") + BRIMFOLD_VERSION + "\n");
}

TEST_F(CliTest, SettingsGetAndSet) {
  CliRun templates = RunCli("settings get TemplateDirectory");
  EXPECT_EQ(templates.status, 0);
  EXPECT_EQ(templates.out, (test::BuiltInstall() / "content/templates").string() + "\n");
  // The last character is the newline the command prints, which is no part of the path.
  EXPECT_TRUE(fs::is_directory(templates.out.substr(0, templates.out.size() - 1)));

  // Each call is a new process, so the value read back after the set must have been stored outside
  // the one that set it.
  EXPECT_EQ(RunCli("settings get LastImageDirectory").status, 1);
  EXPECT_EQ(RunCli("settings set LastImageDirectory '/photos/new folder'").status, 0);
  EXPECT_EQ(RunCli("settings get LastImageDirectory").out, "/photos/new folder\n");
}

TEST_F(CliTest, ListNamesEverySettingAndHidesTheKey) {
  // Asserted, because with no key stored the search for its letters below would prove nothing.
  ASSERT_EQ(RunCli("settings set CipherKey " + std::string(56, 'Q')).status, 0);
  CliRun list = RunCli("settings list");
  EXPECT_EQ(list.status, 0);
  // The tab after the name keeps it from matching as the start of a longer name.
  for (const SettingInfo& info : AllSettings())
    EXPECT_NE(list.out.find(std::string(info.name) + "\t"), std::string::npos) << info.name;
  EXPECT_EQ(list.out.find("QQQQ"), std::string::npos);
  EXPECT_EQ(RunCli("settings get CipherKey").out, "");
}

TEST_F(CliTest, WrongUsageExitsTwo) {
  for (const char* arguments : {"", "frobnicate", "settings", "settings get", "settings set TemplateDirectory",
                                "settings list extra"})
    EXPECT_EQ(RunCli(arguments).status, 2) << arguments;
  // A name that is no setting is a refusal, as a file that is not there is.
  for (const char* arguments : {"settings set CipherKey short", "settings get NoSuchSetting"})
    EXPECT_EQ(RunCli(arguments).status, 1) << arguments;
}

} // namespace
} // namespace brimfold
