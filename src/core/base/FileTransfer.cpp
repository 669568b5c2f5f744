#include "base/FileTransfer.h"

#include "base/FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

struct Step {
  struct stat source {};
  fs::path temporary; // the new file beside `to`, renamed over it at the end
  bool linked = false;
  bool unchanged = false; // `to` is `from` already
  int error = 0;
};

// A name beside `to` that nothing else uses: ours by process and index.
fs::path LinkName(const fs::path& to, pid_t process, std::size_t index) {
  return to.parent_path() /
         ("." + to.filename().string() + ".link-" + std::to_string(process) + "-" + std::to_string(index));
}

bool CopyThroughMemory(int from, int to) {
  char buffer[1 << 16];
  while (true) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0;
    for (ssize_t at = 0; at < got;) {
      ssize_t put = ::write(to, buffer + at, static_cast<std::size_t>(got - at));
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0)
        return false;
      at += put;
    }
  }
}

// The bytes of `from` into the empty file `to`: a clone where the file system shares
// blocks, else copy_file_range, else read and write.
bool CopyBytes(int from, int to, off_t size) {
  if (::ioctl(to, FICLONE, from) == 0)
    return true;
  off_t left = size;
  while (left > 0) {
    ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(left), 0);
    if (copied < 0 && errno == EINTR)
      continue;
    if (copied <= 0)
      break;
    left -= copied;
  }
  if (left == 0)
    return true;
  // Nothing copied yet (a pair of file systems the kernel cannot copy between): by hand.
  if (left != size || ::lseek(from, 0, SEEK_SET) != 0)
    return false;
  return CopyThroughMemory(from, to);
}

// Makes step.temporary a copy of `from` with its mode and time; errno tells a failure.
bool MakeCopy(const FileTransfer& transfer, Step& step, Destination destination) {
  int source = ::open(transfer.from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return false;
  std::string pattern = (transfer.to.parent_path() / ("." + transfer.to.filename().string() + ".XXXXXX")).string();
  int target = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (target < 0) {
    int error = errno;
    ::close(source);
    errno = error;
    return false;
  }
  step.temporary = pattern;
  mode_t permissions = step.source.st_mode & 07777;
  if (destination == Destination::Private)
    permissions |= S_IRUSR | S_IWUSR;
  const struct timespec times[2] = {{0, UTIME_OMIT}, step.source.st_mtim};
  bool ok = CopyBytes(source, target, step.source.st_size) && ::fchmod(target, permissions) == 0 &&
            ::futimens(target, times) == 0 &&
            (destination == Destination::Private || ::fdatasync(target) == 0);
  int error = ok ? 0 : errno;
  ok = ::close(target) == 0 && ok;
  if (error == 0 && !ok)
    error = errno;
  ::close(source);
  errno = error;
  return ok;
}

bool FlushData(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = ::fdatasync(fd) == 0;
  int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

bool MayLink(const FileTransfer& transfer, const struct stat& source, Destination destination) {
  if (!transfer.mayLink)
    return false;
  return destination == Destination::Private ? (source.st_mode & S_IWUSR) != 0 : source.st_nlink == 1;
}

} // namespace

std::vector<int> TransferFiles(const std::vector<FileTransfer>& transfers, Destination destination,
                               JWorkerPool& workers) {
  const pid_t process = ::getpid();
  std::vector<Step> steps(transfers.size());
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    const FileTransfer& transfer = transfers[i];
    Step& step = steps[i];
    if (transfer.fromInfo) {
      step.source = *transfer.fromInfo;
    } else if (::stat(transfer.from.c_str(), &step.source) != 0) {
      step.error = errno;
      continue;
    }
    if (!S_ISREG(step.source.st_mode)) {
      step.error = EINVAL;
      continue;
    }
    const std::optional<FileIdentity> present =
        transfer.toIsFree ? std::nullopt : IdentityOf(transfer.to);
    if (present == FileIdentity{step.source.st_dev, step.source.st_ino}) {
      step.unchanged = true;
      continue;
    }
    if (!MayLink(transfer, step.source, destination))
      continue;
    // A link is made whole or not at all: where nothing is in the way it goes straight
    // to its name, else to one beside it that replaces the old file at the end.
    if (!present && ::link(transfer.from.c_str(), transfer.to.c_str()) == 0) {
      step.linked = true;
      continue;
    }
    const fs::path name = LinkName(transfer.to, process, i);
    if (::link(transfer.from.c_str(), name.c_str()) == 0) {
      step.temporary = name;
      step.linked = true;
    }
  }
  // A linked file's data may still be only in memory (the copies of a working folder
  // are not flushed as they are written): it is flushed like a copy.
  workers.ForEach(transfers.size(), [&](std::size_t i) {
    Step& step = steps[i];
    if (step.error != 0 || step.unchanged)
      return;
    const bool ok = step.linked ? destination == Destination::Private ||
                                      FlushData(step.temporary.empty() ? transfers[i].to : step.temporary)
                                : MakeCopy(transfers[i], step, destination);
    if (!ok)
      step.error = errno != 0 ? errno : EIO;
  });
  std::vector<int> results(transfers.size(), 0);
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    Step& step = steps[i];
    if (step.error == 0 && !step.temporary.empty() && ::rename(step.temporary.c_str(), transfers[i].to.c_str()) != 0)
      step.error = errno;
    if (step.error != 0 && !step.temporary.empty())
      ::unlink(step.temporary.c_str());
    // A link made straight to its name whose data could not be flushed goes again.
    if (step.error != 0 && step.linked && step.temporary.empty())
      ::unlink(transfers[i].to.c_str());
    results[i] = step.error;
  }
  return results;
}

} // namespace brimfold
