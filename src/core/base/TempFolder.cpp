#include "base/TempFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = ".brimfold.lock";
constexpr const char* kInUseName = ".in-use";

// Compares whole components, not characters: with root /tmp/a, the path /tmp/a/b passes and
// /tmp/ab fails at "ab". Both paths must be canonical, since ".." is compared as plain text.
bool IsInsideOrSame(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == path.end() || *r != *p)
      return false;
  return true;
}

// Removes the entry `name` of the open folder `parentFd`, working only through
// descriptors so that no path is ever resolved through a link.
bool RemoveAt(int parentFd, const char* name) {
  struct stat st {};
  if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (!S_ISDIR(st.st_mode))
    return unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;

  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    std::string child = entry->d_name;
    if (child == "." || child == "..")
      continue;
    // What the listing tells is no folder goes at once (unlinking a link removes the
    // link); only a folder, or an entry of an untold kind, is looked at first.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN &&
        (unlinkat(dirfd(dir), child.c_str(), 0) == 0 || errno == ENOENT))
      continue;
    ok = RemoveAt(dirfd(dir), child.c_str()) && ok;
  }
  closedir(dir);
  return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

} // namespace

bool RemoveInside(const fs::path& root, const fs::path& target) {
  std::error_code ec;
  fs::path canonicalRoot = fs::canonical(root, ec);
  if (ec)
    return false;
  // A trailing slash gives an empty name ("/tmp/x/" has none), so such a target is refused.
  fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..")
    return false;
  // The last component stays unresolved: a link is judged, and removed, as itself.
  fs::path parent = fs::canonical(fs::absolute(target, ec).parent_path(), ec);
  if (ec || !IsInsideOrSame(canonicalRoot, parent))
    return false;
  int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0)
    return false;
  bool ok = RemoveAt(parentFd, name.c_str());
  close(parentFd);
  return ok;
}

void CleanTempFolder(const fs::path& tempDir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(tempDir, ec)) {
    // is_directory follows links, hence the second test. The instance lock file is no folder and
    // so survives the cleaning.
    if (entry.is_directory(ec) && !entry.is_symlink(ec))
      RemoveInside(tempDir, entry.path());
  }
}

FolderInUse::FolderInUse(const fs::path& folder) {
  m_fd = open((folder / kInUseName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_fd >= 0)
    flock(m_fd, LOCK_EX);
}

FolderInUse::~FolderInUse() {
  if (m_fd >= 0)
    close(m_fd);
}

// The source is left with -1, so its destructor closes nothing and the lock passes on without
// being dropped.
FolderInUse::FolderInUse(FolderInUse&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderInUse& FolderInUse::operator=(FolderInUse&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

void RemoveAbandonedFolders(const fs::path& tempDir) {
  std::error_code ec;
  std::vector<fs::path> abandoned;
  for (const fs::directory_entry& entry : fs::directory_iterator(tempDir, ec)) {
    if (!entry.is_directory(ec) || entry.is_symlink(ec))
      continue;
    // A folder without the mark may be one that is being made: it is left alone.
    int fd = open((entry.path() / kInUseName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    // A lock belongs to one opening of the file, so folders held by this same process are refused
    // here too.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      abandoned.push_back(entry.path());
    close(fd);
  }
  for (const fs::path& folder : abandoned)
    RemoveInside(tempDir, folder);
}

InstanceLock::InstanceLock(const fs::path& tempDir) {
  std::error_code ec;
  fs::create_directories(tempDir, ec);
  m_fd = open((tempDir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_fd < 0)
    return;
  // Nobody else holds it when the exclusive lock is free; then keep it shared.
  m_othersRunning = flock(m_fd, LOCK_EX | LOCK_NB) != 0;
  // Turns the exclusive lock into a shared one, or waits for a starting instance to do so. Were it
  // kept exclusive, later instances would block here.
  flock(m_fd, LOCK_SH);
}

InstanceLock::~InstanceLock() {
  if (m_fd >= 0)
    close(m_fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_othersRunning(other.m_othersRunning) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_othersRunning = other.m_othersRunning;
  }
  return *this;
}

InstanceLock StartInstance(const fs::path& tempDir) {
  InstanceLock lock(tempDir);
  if (!lock.OthersRunning())
    CleanTempFolder(tempDir);
  return lock;
}

} // namespace brimfold
