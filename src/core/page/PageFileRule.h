#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace brimfold::page {

// Whether a page may take a file it names into its picture folder (a relink points
// the page there, a save copies the file there). What the page's own folder holds is
// the page's; from anywhere else only a picture (by its content, whatever its name)
// is taken, never another file a page or template may name ("/etc/passwd", a key
// file): that reference is left as it is. A file that is not there is taken: its copy
// fails and says so.
//
// Judged on real paths. The page's folder is resolved once, and so is each folder
// the files are in; a file itself then costs one lstat, unless it is a link, which is
// followed to where it leads. Folders are taken as they were when first asked about:
// make one rule per operation.
class PageFileRule {
public:
  explicit PageFileRule(const std::filesystem::path& pageFolder);
  bool MayTake(const std::filesystem::path& file) const;

private:
  // Where `file` really is, links followed; nothing when that cannot be told.
  std::optional<std::filesystem::path> RealPath(const std::filesystem::path& file) const;

  std::filesystem::path m_folder;
  mutable std::unordered_map<std::string, std::optional<std::filesystem::path>> m_realFolders;
};

// One file, with a rule of its own.
bool MayTakeIntoPage(const std::filesystem::path& file, const std::filesystem::path& pageFolder);

} // namespace brimfold::page
