#include "base/FileIdentity.h"

#include <sys/stat.h>

namespace brimfold {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

void FileIdentitySet::Add(const std::filesystem::path& path) {
  if (std::optional<FileIdentity> id = IdentityOf(path))
    m_ids.insert(*id);
}

bool FileIdentitySet::Contains(const std::filesystem::path& path) const {
  std::optional<FileIdentity> id = IdentityOf(path);
  return id && Contains(*id);
}

} // namespace brimfold
