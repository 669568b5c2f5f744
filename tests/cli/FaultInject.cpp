// Preloaded into brimfold-cli by the fault tests: counts the calls that change
// files and, at call BRIMFOLD_FAULT_AT, either kills the process (BRIMFOLD_FAULT_MODE
// "kill") or makes that and every later write fail as on a full disk ("full").
// Writes to the standard streams neither count nor fail.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

long g_calls = 0;
bool g_diskFull = false;

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when this call must fail with a full disk.
bool Step(bool isWrite) {
  static const long at = [] {
    const char* text = std::getenv("BRIMFOLD_FAULT_AT");
    return text ? std::atol(text) : 0L;
  }();
  static const bool kill = [] {
    const char* mode = std::getenv("BRIMFOLD_FAULT_MODE");
    return mode && std::strcmp(mode, "kill") == 0;
  }();
  if (at > 0 && ++g_calls == at) {
    if (kill)
      raise(SIGKILL);
    g_diskFull = true;
  }
  return g_diskFull && isWrite;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  if (fd > 2 && Step(true)) {
    errno = ENOSPC;
    return -1;
  }
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  if (fd > 2 && Step(true)) {
    errno = ENOSPC;
    return -1;
  }
  return Next<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, iov, count);
}

int fsync(int fd) {
  Step(false);
  return Next<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
  Step(false);
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to) {
  Step(false);
  return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path) {
  Step(false);
  return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags) {
  Step(false);
  return Next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int mkdir(const char* path, mode_t mode) {
  if (Step(true)) {
    errno = ENOSPC;
    return -1;
  }
  return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

} // extern "C"
