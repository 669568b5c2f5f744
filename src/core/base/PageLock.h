#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace brimfold {

// One writer per page: an exclusive lock on a small hidden file beside the page
// (".<page name>.lock"), held while a window or command changes the page. The
// kernel drops it when the process ends, so a crash never leaves the page locked.
class PageLock {
public:
  enum class Refusal { Busy, CannotMake };
  // Waits up to `wait` for the lock; nothing when another holder kept it that long or
  // the lock file cannot be made, and `refusal` (when given) says which.
  static std::optional<PageLock> Acquire(const std::filesystem::path& page, std::chrono::milliseconds wait,
                                         Refusal* refusal = nullptr);
  ~PageLock();
  PageLock(PageLock&& other) noexcept;
  PageLock& operator=(PageLock&& other) noexcept;
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;

private:
  explicit PageLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

// How long a writer waits for another one to let go of the page.
inline constexpr std::chrono::seconds kPageLockWait{5};

// The refusal when another window or command holds the page.
std::string PageBusyMessage(const std::filesystem::path& page);

} // namespace brimfold
