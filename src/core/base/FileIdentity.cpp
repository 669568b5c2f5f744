/*
 * Turns paths into device and inode pairs with stat, where any failure gives nothing, and the set
 * tests a path by its pair, not its spelling.
 */
#include "base/FileIdentity.h"

#include <sys/stat.h>

namespace brimfold {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileVersion> VersionOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  // Whole seconds become nanoseconds first: 2 s and 5 ns give 2,000,000,005.
  return FileVersion{{st.st_dev, st.st_ino},
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void FileIdentitySet::Add(const std::filesystem::path& path) {
  // The path is recorded even when no file is there, so adding it again later changes nothing.
  if (!m_paths.insert(path.native()).second)
    return;
  if (std::optional<FileIdentity> id = IdentityOf(path))
    m_ids.insert(*id);
}

bool FileIdentitySet::Contains(const std::filesystem::path& path) const {
  std::optional<FileIdentity> id = IdentityOf(path);
  return id && Contains(*id);
}

} // namespace brimfold
