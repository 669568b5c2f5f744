#include "base/FileIo.h"

#include <cerrno>
#include <dirent.h>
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
  // A folder opens as a stream but holds no bytes: it is no file.
  std::error_code folder;
  if (fs::is_directory(path, folder))
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  // One read into a buffer of the file's size (photos run to megabytes); the
  // stream then picks up anything the size did not tell (a growing or special file).
  std::string content;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (!error && size > 0) {
    content.resize(static_cast<std::size_t>(size));
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
      return std::nullopt;
    if (!in)
      return content;
  }
  std::ostringstream rest;
  rest << in.rdbuf();
  if (in.bad())
    return std::nullopt;
  content += std::move(rest).str();
  return content;
}

namespace {

// Writes `content` to a temporary file beside `path` and renames it over `path`;
// with `modified`, the new file carries that last-modified time.
bool ReplaceFile(const fs::path& path, const std::string& content, mode_t mode, FileSync sync,
                 const struct timespec* modified) {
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
    ok = written > 0;
    if (ok) {
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  if (ok && modified) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, *modified};
    ok = futimens(fd, times) == 0;
  }
  ok = ok && (sync == FileSync::Skip || fsync(fd) == 0);
  int error = ok ? 0 : errno;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  if (!ok) {
    // The caller may tell a full disk from other failures by errno.
    if (error == 0)
      error = errno;
    unlink(name.data());
    errno = error;
  }
  return ok;
}

} // namespace

bool WriteFileAtomically(const fs::path& path, const std::string& content, mode_t mode,
                         FileSync sync) {
  return ReplaceFile(path, content, mode, sync, nullptr);
}

std::unordered_set<std::string> NamesIn(const fs::path& folder) {
  std::unordered_set<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

std::optional<std::unordered_map<std::string, FolderEntry>> EntriesIn(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return std::nullopt;
  std::unordered_map<std::string, FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      entries.emplace(name, FolderEntry{entry->d_ino, entry->d_type == DT_REG       ? FolderEntry::Kind::File
                                                      : entry->d_type == DT_DIR     ? FolderEntry::Kind::Folder
                                                      : entry->d_type == DT_UNKNOWN ? FolderEntry::Kind::Untold
                                                                                    : FolderEntry::Kind::Other});
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0)
    return std::nullopt;
  return entries;
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to, FileSync sync) {
  struct stat source {};
  if (stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode))
    return false;
  std::optional<std::string> content = ReadWholeFile(from);
  if (!content)
    return false;
  return ReplaceFile(to, *content, source.st_mode & 07777, sync, &source.st_mtim);
}

} // namespace brimfold
