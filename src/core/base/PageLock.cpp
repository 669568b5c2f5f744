#include "base/PageLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace brimfold {
namespace fs = std::filesystem;

LockAttempt PageLock::Try(const fs::path& page) {
  std::error_code error;
  fs::create_directories(page.parent_path(), error);
  const fs::path file = page.parent_path() / ("." + page.filename().string() + ".lock");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    const int reason = errno;
    return {LockOutcome::CannotBeHad, std::nullopt, file.string() + ": " + std::strerror(reason)};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK)
      return {LockOutcome::Busy, std::nullopt, {}};
    return {LockOutcome::CannotBeHad, std::nullopt, file.string() + ": " + std::strerror(reason)};
  }
  return {LockOutcome::Taken, PageLock(fd), {}};
}

LockAttempt PageLock::WaitFor(const fs::path& page, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    LockAttempt attempt = Try(page);
    if (attempt.outcome != LockOutcome::Busy || std::chrono::steady_clock::now() >= deadline)
      return attempt;
    std::this_thread::sleep_for(kPageLockRetry);
  }
}

std::optional<PageLock> PageLock::Acquire(const fs::path& page, std::chrono::milliseconds wait, Refusal* refusal) {
  LockAttempt attempt = WaitFor(page, wait);
  if (refusal && attempt.outcome != LockOutcome::Taken)
    *refusal = attempt.outcome == LockOutcome::Busy ? Refusal::Busy : Refusal::CannotMake;
  return std::move(attempt.lock);
}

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
