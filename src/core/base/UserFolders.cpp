#include "base/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
fs::path XdgBase(const char* variable, const char* fallback) {
  std::string value = Env(variable);
  if (!value.empty() && value.front() == '/')
    return value;
  return HomeFolder() / fallback;
}

// Reads one XDG_*_DIR entry of user-dirs.dirs ("$HOME/Documents" or an absolute path);
// without one, the folder of the conventions' default name in the home when it is
// there (a desktop that never wrote the file still has ~/Pictures), else the home.
fs::path UserDir(const char* key, const char* defaultName) {
  std::string fromEnv = Env(key);
  if (!fromEnv.empty() && fromEnv.front() == '/')
    return fromEnv;
  std::ifstream in(XdgBase("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  const std::string prefix = std::string(key) + "=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0)
      continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0)
      value = HomeFolder().string() + value.substr(5);
    std::error_code ec;
    // A folder that is named but missing (or is the home itself) falls back to home.
    if (!value.empty() && value.front() == '/' && fs::is_directory(value, ec))
      return fs::path(value);
  }
  std::error_code ec;
  if (fs::path folder = HomeFolder() / defaultName; fs::is_directory(folder, ec))
    return folder;
  return HomeFolder();
}

} // namespace

fs::path HomeFolder() {
  std::string home = Env("HOME");
  return home.empty() ? fs::path("/") : fs::path(home);
}

fs::path UserConfigFolder() { return XdgBase("XDG_CONFIG_HOME", ".config") / "brimfold"; }
fs::path UserDataFolder() { return XdgBase("XDG_DATA_HOME", ".local/share") / "brimfold"; }
fs::path UserCacheFolder() { return XdgBase("XDG_CACHE_HOME", ".cache") / "brimfold"; }
fs::path DocumentsFolder() { return UserDir("XDG_DOCUMENTS_DIR", "Documents"); }
fs::path PicturesFolder() { return UserDir("XDG_PICTURES_DIR", "Pictures"); }

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return fs::current_path(ec);
  return exe.parent_path();
}

} // namespace brimfold
