#pragma once

#include <filesystem>
#include <optional>

namespace brimfold {

// An exclusive lock on a record file that several processes change: held on
// "<file>.lock" beside it while a change re-reads the file and writes it back,
// so each change sees the others'. The kernel drops it when the process ends.
class FileLock {
public:
  // Waits for the lock; nothing when the lock file cannot be made.
  static std::optional<FileLock> Take(const std::filesystem::path& file);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  explicit FileLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

} // namespace brimfold
