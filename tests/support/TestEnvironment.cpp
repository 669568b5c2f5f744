#include "TestEnvironment.h"

#include "base/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace brimfold::test {
namespace fs = std::filesystem;

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : m_saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
  // Only the first change of a name saves its value. With HOME=/a set to /b and then /c, the saved
  // value stays /a, and that is what the destructor restores. A name that was unset is saved as
  // nullopt, so it is unset again.
  if (!m_saved.contains(name)) {
    const char* old = std::getenv(name.c_str());
    m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

TestEnvironment::TestEnvironment() {
  std::string pattern = (fs::temp_directory_path() / "brimfold-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw std::runtime_error("cannot create a test folder");
  // Resolves symbolic links in the temporary path, so paths built from the root match canonical
  // ones.
  m_root = fs::canonical(buffer.data());
  fs::create_directories(Home());
  fs::create_directories(Install());
  m_env.Set("HOME", Home().string());
  m_env.Set("XDG_CONFIG_HOME", (Home() / ".config").string());
  m_env.Set("XDG_DATA_HOME", (Home() / ".local/share").string());
  m_env.Set("XDG_CACHE_HOME", (Home() / ".cache").string());
  fs::create_directory(Home() / ".runtime");
  // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave.
  fs::permissions(Home() / ".runtime", fs::perms::owner_all, fs::perm_options::replace);
  m_env.Set("XDG_RUNTIME_DIR", (Home() / ".runtime").string());
  // Inherited values could lead to the user's real folders.
  m_env.Set("XDG_DOCUMENTS_DIR", std::nullopt);
  m_env.Set("XDG_PICTURES_DIR", std::nullopt);
  m_env.Set("BRIMFOLD_INSTALL", Install().string());
}

TestEnvironment::~TestEnvironment() {
  // The error code overloads keep a failed cleanup from throwing out of the destructor.
  std::error_code ec;
  fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_root, ec);
}

void TestEnvironment::UseBuiltInstall() { m_env.Set("BRIMFOLD_INSTALL", BuiltInstall().string()); }

void TestEnvironment::WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string TestEnvironment::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that can't be opened gives an empty string, just as an empty file does.
  text << in.rdbuf();
  return text.str();
}

fs::path BuiltInstall() { return ExecutableFolder().parent_path(); }

void RecordingPrompter::Message(const std::string& text, MessageIcon) { shown.push_back({text, false}); }

Answer RecordingPrompter::Ask(const std::string& text, AskButtons buttons) {
  // Recorded before the answer is chosen, so unscripted questions are listed too.
  shown.push_back({text, true});
  if (!script.empty()) {
    Answer answer = script.front();
    script.erase(script.begin());
    return answer;
  }
  // The safe answer: No where there is no Cancel.
  switch (buttons) {
  case AskButtons::Ok: return Answer::Ok;
  case AskButtons::YesNo: return Answer::No;
  case AskButtons::OkCancel:
  case AskButtons::YesNoCancel: break;
  }
  return Answer::Cancel;
}

void RecordingProgress::Start(int steps, const std::string& text) {
  calls.push_back("Start " + std::to_string(steps) + " " + text);
}
void RecordingProgress::Step() { calls.emplace_back("Step"); }
void RecordingProgress::StepItem(int total, const std::string& text, const std::string& item) {
  calls.push_back("StepItem " + std::to_string(total) + " " + text + " " + item);
}
void RecordingProgress::End() { calls.emplace_back("End"); }

} // namespace brimfold::test
