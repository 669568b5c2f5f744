#pragma once

#include <filesystem>

namespace brimfold {

// The per-user folders of the XDG base-directory and user-dirs conventions, read
// from the environment on every call so that tests can point them elsewhere.
std::filesystem::path HomeFolder();
std::filesystem::path UserConfigFolder(); // $XDG_CONFIG_HOME/brimfold
std::filesystem::path UserDataFolder();   // $XDG_DATA_HOME/brimfold
std::filesystem::path UserCacheFolder();  // $XDG_CACHE_HOME/brimfold
std::filesystem::path DocumentsFolder();  // XDG documents folder, else home
std::filesystem::path PicturesFolder();   // XDG pictures folder, else home
// The folder of the running program's executable.
std::filesystem::path ExecutableFolder();

} // namespace brimfold
