/*
 * Answers small path questions from the path text or the file's status.
 */
#include "document/DocumentPaths.h"

#include "base/Paths.h"

namespace brimfold {
namespace fs = std::filesystem;

bool IsReadOnly(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  // A path whose status cannot be read is not reported as read-only, and neither is a missing one.
  return !error && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::string WithoutExtension(const std::string& path) {
  fs::path p(path);
  return p.replace_extension().string();
}

std::string PlainPath(const std::string& location) {
  if (location.empty() || location == "about:blank")
    return {};
  return PageAddressToPath(location);
}

} // namespace brimfold
