#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace brimfold {

// A control group's CPU limit: `quota` microseconds of CPU time in every `period`.
struct CpuQuota {
  std::uint64_t quota = 0;
  std::uint64_t period = 0;
};

// How many workers the processors given can run at once: as many as the process
// may run on (its affinity mask), fewer when a CPU quota allows less (a share of
// 1.5 CPUs runs two), never none.
unsigned WorkersFor(unsigned allowedCpus, std::optional<CpuQuota> quota);

// The tightest CPU quota over the process's control group and the groups above it,
// cgroup v2 ("cpu.max") or v1 ("cpu.cfs_quota_us" with "cpu.cfs_period_us");
// nothing when no group limits it. `cgroups` and `mountinfo` are the texts of
// /proc/self/cgroup and /proc/self/mountinfo; every file is read under `root`.
std::optional<CpuQuota> CgroupCpuQuota(std::string_view cgroups, std::string_view mountinfo,
                                       const std::filesystem::path& root = "/");

// The processors this process may run on (sched_getaffinity); at least one.
unsigned AllowedCpuCount();

// WorkersFor this process as it runs now: its affinity mask and its control groups.
unsigned UsableCpuCount();

} // namespace brimfold
