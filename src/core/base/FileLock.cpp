/*
 * Ties an exclusive flock to one descriptor: Take opens and locks it, a move hands it on, and
 * closing it lets go.
 */
#include "base/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace brimfold {

std::optional<FileLock> FileLock::Take(const std::filesystem::path& file) {
  const std::filesystem::path lockPath = file.string() + ".lock";
  // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and keep the lock
  // held after this object closes it.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return std::nullopt;
  int rc = 0;
  do
    rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  if (m_fd >= 0)
    ::close(m_fd); // closing drops the lock
}

// The source is left at -1, so its destructor closes nothing.
FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

} // namespace brimfold
