/*
 * Works out how many workers the process can usefully run, from its CPU affinity and its cgroup
 * CPU quotas. UsableCpuCount reads the two /proc files and hands their text to CgroupCpuQuota,
 * which matches the process's groups to the mounted hierarchies and keeps the tightest quota found
 * in the group folders. WorkersFor then caps the affinity count with that quota. A file that is
 * missing or does not parse counts as no limit, so the result falls back to affinity alone and is
 * at least 1.
 */
#include "base/CpuCount.h"

#include "base/FileIo.h"

#include <algorithm>
#include <charconv>
#include <sched.h>
#include <string>
#include <vector>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// The parts are views into `text`, which must outlive them. There is at least one part, even for
// empty text, so callers may read fields[0]; a trailing separator adds an empty last part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos)
      return parts;
    text.remove_prefix(at + 1);
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

// The whole trimmed text must be digits: "max", "-1", an empty string and a value too big for 64
// bits all give nothing.
std::optional<std::uint64_t> Number(std::string_view text) {
  text = Trimmed(text);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The smaller share of the two (quota / period), without division.
std::optional<CpuQuota> Tighter(std::optional<CpuQuota> a, std::optional<CpuQuota> b) {
  // A missing quota means no limit, so the other one wins; with both missing the result is empty
  // too.
  if (!a || !b)
    return a ? a : b;
  // Cross-multiplied: 150000/100000 against 100000/50000 compares 7.5e9 with 1e10, so the first,
  // 1.5 CPUs against 2, is the tighter.
  return a->quota * b->period <= b->quota * a->period ? a : b;
}

// "max 100000" (no limit) or "200000 100000".
std::optional<CpuQuota> ReadCpuMax(const fs::path& folder) {
  std::optional<std::string> text = ReadWholeFile(folder / "cpu.max");
  if (!text)
    return std::nullopt;
  std::vector<std::string_view> fields = Split(Trimmed(*text), ' ');
  if (fields.size() != 2)
    return std::nullopt;
  // "max" is no number, so an unlimited group ends up with no quota here.
  std::optional<std::uint64_t> quota = Number(fields[0]);
  std::optional<std::uint64_t> period = Number(fields[1]);
  if (!quota || !period || *quota == 0 || *period == 0)
    return std::nullopt;
  return CpuQuota{*quota, *period};
}

// A quota of -1 is no limit.
std::optional<CpuQuota> ReadCfsQuota(const fs::path& folder) {
  std::optional<std::string> quotaText = ReadWholeFile(folder / "cpu.cfs_quota_us");
  std::optional<std::string> periodText = ReadWholeFile(folder / "cpu.cfs_period_us");
  if (!quotaText || !periodText)
    return std::nullopt;
  std::optional<std::uint64_t> quota = Number(*quotaText);
  std::optional<std::uint64_t> period = Number(*periodText);
  // An unlimited group's -1 already failed to parse as unsigned; the zero checks keep the period
  // usable as a divisor.
  if (!quota || !period || *quota == 0 || *period == 0)
    return std::nullopt;
  return CpuQuota{*quota, *period};
}

struct Hierarchy {
  bool unified = false;   // cgroup v2
  std::string groupPath;  // the process's group, from /proc/self/cgroup
  std::string mountRoot;  // the part of the hierarchy the mount shows
  std::string mountPoint; // where it is mounted
};

// Compares whole names, so that "cpuset" or "cpuacct" is not taken for "cpu".
bool HasCpuController(std::string_view controllers) {
  for (std::string_view name : Split(controllers, ','))
    if (name == "cpu")
      return true;
  return false;
}

// The group's folder and those above it, up to the mount point, read under `root`.
std::optional<CpuQuota> QuotaOf(const Hierarchy& hierarchy, const fs::path& root) {
  // relative_path drops the leading slash; appending an absolute path would replace `root` instead
  // of extending it.
  fs::path folder = (root / fs::path(hierarchy.mountPoint).relative_path()).lexically_normal();
  std::vector<fs::path> folders{folder};
  // The group's path as seen from the mount's own root; one outside it (a namespace
  // that hides the path) leaves the mount point to stand for the group.
  const fs::path relative = fs::path(hierarchy.groupPath).lexically_relative(hierarchy.mountRoot);
  if (!relative.empty() && *relative.begin() != "..")
    for (const fs::path& part : relative)
      if (!part.empty() && part != ".")
        folders.push_back(folder /= part);
  // A limit on a parent group also binds its children, so each level counts. Group /a/b under
  // mount root / reads the mount point, then a, then a/b.
  std::optional<CpuQuota> tightest;
  for (const fs::path& level : folders)
    tightest = Tighter(tightest, hierarchy.unified ? ReadCpuMax(level) : ReadCfsQuota(level));
  return tightest;
}

} // namespace

unsigned WorkersFor(unsigned allowedCpus, std::optional<CpuQuota> quota) {
  unsigned workers = std::max(allowedCpus, 1u);
  if (quota && quota->period > 0) {
    // Rounded up, so a part of a CPU still gets a worker: 150000/100000 gives (150000 + 99999) /
    // 100000 = 2. With 8 allowed CPUs the result is 2, with 1 it stays 1.
    const std::uint64_t share = (quota->quota + quota->period - 1) / quota->period;
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, std::max<std::uint64_t>(share, 1)));
  }
  return workers;
}

std::optional<CpuQuota> CgroupCpuQuota(std::string_view cgroups, std::string_view mountinfo, const fs::path& root) {
  // Lines "ID:CONTROLLERS:PATH"; v2 has ID 0 and no controllers.
  std::optional<std::string> unifiedPath;
  std::optional<std::string> cpuPath;
  for (std::string_view line : Split(cgroups, '\n')) {
    std::vector<std::string_view> fields = Split(line, ':');
    if (fields.size() < 3)
      continue;
    // Cut from the line rather than taken from fields[2], since the path may itself contain
    // colons: "4:cpu:/x:y" skips 1 + 3 + 2 characters and gives "/x:y".
    const std::string path(line.substr(fields[0].size() + fields[1].size() + 2));
    if (fields[0] == "0" && fields[1].empty())
      unifiedPath = path;
    else if (HasCpuController(fields[1]))
      cpuPath = path;
  }
  // Lines "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS".
  std::optional<CpuQuota> tightest;
  for (std::string_view line : Split(mountinfo, '\n')) {
    std::vector<std::string_view> fields = Split(line, ' ');
    // The number of optional fields varies, so type and options are found relative to the dash.
    // The size checks below cover fields[4] and dash[3].
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
      continue;
    const std::string_view type = dash[1];
    const std::string_view options = dash[3];
    Hierarchy hierarchy;
    hierarchy.mountRoot = std::string(fields[3]);
    hierarchy.mountPoint = std::string(fields[4]);
    if (type == "cgroup2" && unifiedPath) {
      hierarchy.unified = true;
      hierarchy.groupPath = *unifiedPath;
    } else if (type == "cgroup" && cpuPath && HasCpuController(options)) {
      // A v1 hierarchy counts only if its mount carries the cpu controller; the others have no CPU
      // quota files to read.
      hierarchy.groupPath = *cpuPath;
    } else {
      continue;
    }
    // Both cgroup versions can be mounted at once, so the tightest is kept across all matching
    // mounts.
    tightest = Tighter(tightest, QuotaOf(hierarchy, root));
  }
  return tightest;
}

unsigned AllowedCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity can't be read, for instance because the kernel's CPU mask is larger than
  // cpu_set_t, one CPU is assumed.
  if (::sched_getaffinity(0, sizeof set, &set) != 0)
    return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

unsigned UsableCpuCount() {
  // Unreadable files become empty text, which matches no group or mount and so sets no quota.
  const std::string cgroups = ReadWholeFile("/proc/self/cgroup").value_or("");
  const std::string mountinfo = ReadWholeFile("/proc/self/mountinfo").value_or("");
  return WorkersFor(AllowedCpuCount(), CgroupCpuQuota(cgroups, mountinfo));
}

} // namespace brimfold
