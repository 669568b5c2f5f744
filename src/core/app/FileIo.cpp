/*
 * Reads a file whole, or replaces one by filling a temporary file and renaming it over the target.
 * After the temporary file exists, a failed step skips the later ones except close, and the
 * temporary file is removed.
 */
#include "app/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brimfold {
namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  return std::move(buffer).str();
}

bool WriteFileAtomically(const fs::path& path, const std::string& content, mode_t mode) {
  // Placed in the target's own folder because rename cannot cross file systems.
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0)
    return false;
  bool ok = fchmod(fd, mode) == 0;
  const char* data = content.data();
  std::size_t left = content.size();
  while (ok && left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR)
      continue;
    // A short write goes round again with the rest; a write of zero bytes counts as failure
    // instead of looping.
    ok = written > 0;
    if (ok) {
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  ok = ok && fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failure.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  if (!ok)
    unlink(name.data());
  return ok;
}

} // namespace brimfold
