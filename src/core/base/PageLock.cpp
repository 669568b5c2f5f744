/*
 * Guards a page with an flock on a lock file. Acquire makes the file, polls until it has the lock
 * or the deadline passes, and hands the descriptor to a PageLock, whose destructor closes it and
 * so drops the lock. Moves leave -1 behind, so one object at a time owns the descriptor.
 */
#include "base/PageLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace brimfold {
namespace fs = std::filesystem;

std::optional<PageLock> PageLock::Acquire(const fs::path& page, std::chrono::milliseconds wait, Refusal* refusal) {
  std::error_code error;
  fs::create_directories(page.parent_path(), error);
  const fs::path file = page.parent_path() / ("." + page.filename().string() + ".lock");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (refusal)
      *refusal = Refusal::CannotMake;
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The attempt comes before the deadline check, so a wait of zero still tries once.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (refusal)
        *refusal = Refusal::Busy;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return PageLock(fd);
}

// The lock file stays on disk: removing it could let two holders lock different files of the same
// name.
PageLock::~PageLock() {
  if (m_fd >= 0)
    ::close(m_fd);
}

PageLock::PageLock(PageLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PageLock& PageLock::operator=(PageLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

std::string PageBusyMessage(const fs::path& page) {
  return "The page " + page.string() + " is being changed by another Brimfold window or command.";
}

} // namespace brimfold
