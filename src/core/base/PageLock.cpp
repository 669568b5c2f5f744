#include "base/PageLock.h"

#include "base/UserFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// 64-bit FNV-1a: the same name for the same path in every build and process.
std::uint64_t PathHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The page's file name, shortened and kept to plain characters, so a lock file tells
// whose it is without ever being too long a name.
std::string ReadableName(const std::string& fileName) {
  std::string name;
  for (char c : fileName.substr(0, 64)) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name;
}

// A runtime folder counts when it is an absolute path to a folder of this user.
std::optional<fs::path> RuntimeFolder() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (!value || value[0] != '/')
    return std::nullopt;
  struct stat st {};
  if (::stat(value, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return std::nullopt;
  return fs::path(value);
}

// The system's reason for a lock file that cannot be made or locked.
std::string Reason(const fs::path& file, int error) { return file.string() + ": " + std::strerror(error); }

} // namespace

// The file opened (never through a link) and locked without waiting. A holder removes
// the file as it lets go, so a lock got on a file that is no longer the one at the
// path is let go and tried again.
LockAttempt PageLock::Try(const fs::path& page) {
  const fs::path file = FileOf(page);
  // Only this user sees which pages are open.
  std::error_code error;
  fs::create_directories(file.parent_path().parent_path(), error);
  ::mkdir(file.parent_path().c_str(), 0700);
  for (;;) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      return {LockOutcome::CannotBeHad, std::nullopt, Reason(file, errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      ::close(fd);
      if (why == EWOULDBLOCK)
        return {LockOutcome::Busy, std::nullopt, {}};
      return {LockOutcome::CannotBeHad, std::nullopt, Reason(file, why)};
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return {LockOutcome::Taken, PageLock(fd, file), {}};
    ::close(fd);
  }
}

LockAttempt PageLock::WaitFor(const fs::path& page, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    LockAttempt attempt = Try(page);
    if (attempt.outcome == LockOutcome::Taken || std::chrono::steady_clock::now() >= deadline)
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

fs::path PageLock::LockFolder() {
  std::optional<fs::path> runtime = RuntimeFolder();
  return runtime ? *runtime / "brimfold" / "locks" : UserCacheFolder() / "locks";
}

fs::path PageLock::FileOf(const fs::path& page) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(fs::absolute(page, error), error);
  if (error)
    real = fs::absolute(page, error).lexically_normal();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PathHash(real.string())));
  return LockFolder() / (ReadableName(real.filename().string()) + "-" + hash + ".lock");
}

void PageLock::Release() {
  if (m_fd < 0)
    return;
  // Removed while still held: whoever opened it meanwhile finds it gone and makes a new
  // one. A file someone else put in its place is not ours to remove.
  struct stat held {};
  struct stat named {};
  if (::fstat(m_fd, &held) == 0 && ::lstat(m_file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino)
    ::unlink(m_file.c_str());
  ::close(m_fd);
  m_fd = -1;
}

PageLock::~PageLock() { Release(); }

PageLock::PageLock(PageLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_file(std::move(other.m_file)) {}

PageLock& PageLock::operator=(PageLock&& other) noexcept {
  if (this != &other) {
    Release();
    m_fd = std::exchange(other.m_fd, -1);
    m_file = std::move(other.m_file);
  }
  return *this;
}

std::string PageBusyMessage(const fs::path& page) {
  return "The page " + page.string() + " is being changed by another Brimfold window or command.";
}

std::string PageLockFailedMessage(const fs::path& page, const std::string& reason) {
  return "The page " + page.string() + " cannot be locked against other Brimfold windows or commands (" + reason +
         "), so it is not changed.";
}

} // namespace brimfold
