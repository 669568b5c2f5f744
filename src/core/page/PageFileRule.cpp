#include "page/PageFileRule.h"

#include "base/Paths.h"
#include "images/HeaderCache.h"

#include <sys/stat.h>

namespace brimfold::page {
namespace fs = std::filesystem;

PageFileRule::PageFileRule(const fs::path& pageFolder) {
  std::error_code ec;
  m_folder = fs::weakly_canonical(pageFolder, ec);
}

std::optional<fs::path> PageFileRule::RealPath(const fs::path& file) const {
  std::error_code ec;
  struct stat st {};
  const fs::path name = file.filename();
  // A plain file in a folder already resolved needs nothing more; a link, a missing
  // file or a name such as ".." is resolved in full.
  if (!name.empty() && name != "." && name != ".." && file.has_parent_path() && ::lstat(file.c_str(), &st) == 0 &&
      !S_ISLNK(st.st_mode)) {
    auto [at, added] = m_realFolders.try_emplace(file.parent_path().native());
    if (added) {
      fs::path folder = fs::canonical(file.parent_path(), ec);
      if (!ec)
        at->second = std::move(folder);
    }
    if (at->second)
      return *at->second / name;
  }
  fs::path real = fs::weakly_canonical(file, ec);
  if (ec)
    return std::nullopt;
  return real;
}

bool PageFileRule::MayTake(const fs::path& file) const {
  const std::optional<fs::path> real = RealPath(file);
  if (!real)
    return false;
  std::error_code ec;
  // A file that is not there gives nothing away; its copy fails and is told.
  if (IsWithinFolder(*real, m_folder) || !fs::exists(*real, ec))
    return true;
  return ProbeImageFileCached(real->string()).has_value();
}

bool MayTakeIntoPage(const fs::path& file, const fs::path& pageFolder) {
  return PageFileRule(pageFolder).MayTake(file);
}

} // namespace brimfold::page
