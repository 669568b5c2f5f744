#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace brimfold {

// One writer per page: an exclusive lock on a small file named after the page's real
// path, held while a window or command changes the page. The lock files live in the
// user's runtime folder (else the cache folder), never beside the page: the user's
// folders stay as they were, a page in a folder the user may not write still locks,
// and the kernel drops the lock when its process ends, so a crash never blocks the
// next start. The holder removes the file when it lets go.
class PageLock {
public:
  // Busy: another holder keeps it. CannotMake: the lock file cannot be made or locked
  // (its folder unusable, something else in its place); no writer may go on then.
  enum class Refusal { Busy, CannotMake };
  // Waits up to `wait` for the lock, trying again while it is busy or cannot be made;
  // nothing when it stayed so, and `refusal` (when given) says which.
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

// How long a writer waits for another one to let go of the page.
inline constexpr std::chrono::seconds kPageLockWait{5};

// The refusal when another window or command holds the page.
std::string PageBusyMessage(const std::filesystem::path& page);
// The refusal when the page's lock cannot be had at all.
std::string PageLockFailedMessage(const std::filesystem::path& page);

} // namespace brimfold
