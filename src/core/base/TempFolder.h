#pragma once

#include <filesystem>

namespace brimfold {

// Removes `target` (a file, a symbolic link or a whole folder) only when it lies
// inside `root`, judged on canonical paths. The walk never follows a symbolic
// link: a link inside is removed as a link and its target stays. Returns true
// when everything named was removed.
bool RemoveInside(const std::filesystem::path& root, const std::filesystem::path& target);

// Deletes every sub-folder of the temp folder; files lying directly in it stay.
void CleanTempFolder(const std::filesystem::path& tempDir);

// Marks a working folder as in use by this process: a lock on a file inside it,
// which the kernel drops when the process ends.
class FolderInUse {
public:
  explicit FolderInUse(const std::filesystem::path& folder);
  ~FolderInUse();
  FolderInUse(FolderInUse&& other) noexcept;
  FolderInUse& operator=(FolderInUse&& other) noexcept;
  FolderInUse(const FolderInUse&) = delete;
  FolderInUse& operator=(const FolderInUse&) = delete;

private:
  int m_fd = -1;
};

// Deletes the sub-folders of the temp folder that a process marked as in use and
// that no running process holds any more (left by a killed run).
void RemoveAbandonedFolders(const std::filesystem::path& tempDir);

// Marks a running instance of the program. Every instance holds a shared lock on
// a file in the temp folder for its whole run; the kernel drops it when the
// process ends, so a crashed instance never leaves a stale lock behind.
class InstanceLock {
public:
  explicit InstanceLock(const std::filesystem::path& tempDir);
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another instance held the lock when this one was taken.
  bool OthersRunning() const { return m_othersRunning; }

private:
  int m_fd = -1;
  bool m_othersRunning = false;
};

// Start-up's temp clean-up: takes the instance lock and, when no other instance
// runs, empties the temp folder of its sub-folders. The lock is kept by the caller.
InstanceLock StartInstance(const std::filesystem::path& tempDir);

} // namespace brimfold
