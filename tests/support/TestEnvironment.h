#pragma once

#include "base/Prompter.h"
#include "base/Progress.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimfold::test {

// Sets (or, with nothing, unsets) environment variables for the lifetime of the
// object and restores the old values afterwards.
class ScopedEnv {
public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const std::string& name, const std::optional<std::string>& value);

private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// A private folder for one test, with HOME, the XDG folders (the runtime one too) and BRIMFOLD_INSTALL
// pointing inside it, so no test reads or writes the real user's files. The
// install folder starts empty; tests lay out what they need, or call
// UseBuiltInstall() to point at the install data of the build.
class TestEnvironment {
public:
  TestEnvironment();
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path Home() const { return m_root / "home"; }
  std::filesystem::path Install() const { return m_root / "install"; }
  ScopedEnv& Env() { return m_env; }
  void UseBuiltInstall();

  static void WriteFile(const std::filesystem::path& path, const std::string& content);
  static std::string ReadFile(const std::filesystem::path& path);

private:
  std::filesystem::path m_root;
  ScopedEnv m_env;
};

// The install data laid out by the build (the parent of the test program's folder).
std::filesystem::path BuiltInstall();

// Answers questions from a script (Cancel or No when it runs out) and records
// every text it was shown.
class RecordingPrompter : public Prompter {
public:
  struct Shown {
    std::string text;
    bool question = false;
  };
  void Message(const std::string& text, MessageIcon icon) override;
  Answer Ask(const std::string& text, AskButtons buttons) override;

  std::vector<Answer> script;
  std::vector<Shown> shown;
};

// Records progress calls as text lines ("Start 3 Loading page", "Step", ...).
class RecordingProgress : public Progress {
public:
  void Start(int steps, const std::string& text) override;
  void Step() override;
  void StepItem(int total, const std::string& text, const std::string& item) override;
  void End() override;
  void Transfer(const TransferStatus& status) override { transfers.push_back(status); }

  std::vector<std::string> calls;
  std::vector<TransferStatus> transfers;
};

} // namespace brimfold::test
