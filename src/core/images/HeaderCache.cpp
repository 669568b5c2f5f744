#include "images/HeaderCache.h"

#include "base/FileIdentity.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace brimfold {
namespace {

// Far more than a page holds; past it the cache starts again rather than grow.
constexpr std::size_t kMaxEntries = 1 << 16;

std::mutex g_mutex;
std::unordered_map<FileVersion, std::optional<SourceInfo>, FileVersionHash> g_headers;
std::atomic<std::uint64_t> g_reads{0};

} // namespace

std::optional<SourceInfo> ProbeImageFileCached(const std::string& path) {
  const std::optional<FileVersion> version = VersionOf(path);
  if (!version)
    return std::nullopt;
  {
    std::lock_guard lock(g_mutex);
    if (auto found = g_headers.find(*version); found != g_headers.end())
      return found->second;
  }
  std::optional<SourceInfo> info = ProbeImageFile(path);
  ++g_reads;
  // Kept only when the file is still the one just read (it was not replaced meanwhile).
  if (VersionOf(path) == version) {
    std::lock_guard lock(g_mutex);
    if (g_headers.size() >= kMaxEntries)
      g_headers.clear();
    g_headers.insert_or_assign(*version, info);
  }
  return info;
}

std::uint64_t CachedProbeReads() { return g_reads; }

} // namespace brimfold
