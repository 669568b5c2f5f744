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
  CannotBeHad, // no lock file can be made or locked for the page (the reason says why)
};

// One writer per page: an exclusive lock on a small file named after the page's real
// path, held while a window or command changes the page. The lock files live in the
// user's runtime folder (else the cache folder), never beside the page: the user's
// folders stay as they were, a page in a folder the user may not write still locks,
// and the kernel drops the lock when its process ends, so a crash never blocks the
// next start. The holder removes the file when it lets go.
class PageLock {
public:
  // One try that never waits: the window retries on its own timer, so its thread
  // goes on painting and the wait can be cancelled.
  [[nodiscard]] static LockAttempt Try(const std::filesystem::path& page);
  // Tries again and again for up to `wait`, while the lock is busy or cannot be had
  // (blocking: the command-line tool's wait); the last attempt when it was not taken.
  [[nodiscard]] static LockAttempt WaitFor(const std::filesystem::path& page, std::chrono::milliseconds wait);

  enum class Refusal { Busy, CannotMake };
  // WaitFor with the lock alone; `refusal` (when given) says why there is none.
  [[nodiscard]] static std::optional<PageLock> Acquire(const std::filesystem::path& page,
                                                       std::chrono::milliseconds wait, Refusal* refusal = nullptr);
  // The lock file of `page`: in LockFolder(), named after the page's file name and a
  // hash of its real path.
  static std::filesystem::path FileOf(const std::filesystem::path& page);
  // $XDG_RUNTIME_DIR/brimfold/locks, else the user's cache folder's "locks".
  static std::filesystem::path LockFolder();

  ~PageLock();
  PageLock(PageLock&& other) noexcept;
  PageLock& operator=(PageLock&& other) noexcept;
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;

private:
  PageLock(int fd, std::filesystem::path file) : m_fd(fd), m_file(std::move(file)) {}
  void Release();
  int m_fd = -1;
  std::filesystem::path m_file;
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
// The refusal when the page's lock cannot be had at all, with the system's reason.
std::string PageLockFailedMessage(const std::filesystem::path& page, const std::string& reason);

} // namespace brimfold
