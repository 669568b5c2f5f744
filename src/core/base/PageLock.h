#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace brimfold {

struct LockAttempt;

// What one try for a page's lock found.
enum class LockOutcome {
  Taken,       // the lock is held now
  Busy,        // another window or command holds it
  CannotBeHad, // no lock file can be made for the page (the reason says why)
};

// One writer per page: an exclusive lock on a small hidden file beside the page
// (".<page name>.lock"), held while a window or command changes the page. The
// kernel drops it when the process ends, so a crash never leaves the page locked.
class PageLock {
public:
  // One try that never waits: the window retries on its own timer, so its thread
  // goes on painting and the wait can be cancelled.
  [[nodiscard]] static LockAttempt Try(const std::filesystem::path& page);
  // Tries again and again for up to `wait` (blocking: the command-line tool's wait);
  // the last attempt when the lock was not taken.
  [[nodiscard]] static LockAttempt WaitFor(const std::filesystem::path& page, std::chrono::milliseconds wait);

  enum class Refusal { Busy, CannotMake };
  // WaitFor with the lock alone; `refusal` (when given) says why there is none.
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

struct LockAttempt {
  LockOutcome outcome = LockOutcome::CannotBeHad;
  std::optional<PageLock> lock; // set when taken
  std::string reason;           // the system's reason when the lock cannot be had
};

// How long a writer waits for another one to let go of the page.
inline constexpr std::chrono::seconds kPageLockWait{5};
// How often a waiting writer tries again.
inline constexpr std::chrono::milliseconds kPageLockRetry{50};

// The refusal when another window or command holds the page.
std::string PageBusyMessage(const std::filesystem::path& page);

} // namespace brimfold
