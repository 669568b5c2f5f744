#include "base/CpuCount.h"
#include "base/WorkerPool.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

TEST(CpuCountTest, WorkersFollowTheAffinityAndTheQuota) {
  struct Case {
    const char* name;
    unsigned allowed;
    std::optional<CpuQuota> quota;
    unsigned workers;
  } cases[] = {
      {"every core, no quota", 15, std::nullopt, 15},
      {"taskset -c 0,1", 2, std::nullopt, 2},
      {"two CPUs of quota", 15, CpuQuota{200000, 100000}, 2},
      {"one and a half CPUs run two", 15, CpuQuota{150000, 100000}, 2},
      {"half a CPU runs one", 15, CpuQuota{50000, 100000}, 1},
      {"a quota above the affinity", 2, CpuQuota{400000, 100000}, 2},
      {"another period", 8, CpuQuota{30000, 10000}, 3},
      {"no CPU reported", 0, std::nullopt, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkersFor(c.allowed, c.quota), c.workers) << c.name;
}

// Fake control-group trees: the texts of /proc/self/cgroup and /proc/self/mountinfo,
// and the files under a root folder.
TEST(CpuCountTest, QuotaComesFromTheTightestGroupAboveTheProcess) {
  TestEnvironment env;
  const fs::path root = env.Root() / "fs";
  auto write = [&](const std::string& path, const std::string& text) { TestEnvironment::WriteFile(root / path, text); };
  const std::string v2Mount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const std::string v1Mount = "31 1 0:27 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n"
                              "32 1 0:28 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";

  // v2: the service's parent slice is the tighter limit.
  write("sys/fs/cgroup/cpu.max", "max 100000\n");
  write("sys/fs/cgroup/shop.slice/cpu.max", "150000 100000\n");
  write("sys/fs/cgroup/shop.slice/app.service/cpu.max", "400000 100000\n");
  std::optional<CpuQuota> quota = CgroupCpuQuota("0::/shop.slice/app.service\n", v2Mount, root);
  ASSERT_TRUE(quota);
  EXPECT_EQ(WorkersFor(15, quota), 2u);

  // v2 without a limit anywhere.
  EXPECT_FALSE(CgroupCpuQuota("0::/\n", v2Mount, root));

  // v1 as a container sees it: the cpu controller beside others, with its own period.
  write("sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n");
  write("sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
  write("sys/fs/cgroup/cpu/docker/box/cpu.cfs_quota_us", "300000\n");
  write("sys/fs/cgroup/cpu/docker/box/cpu.cfs_period_us", "100000\n");
  quota = CgroupCpuQuota("5:memory:/docker/box\n4:cpu,cpuacct:/docker/box\n", v1Mount, root);
  ASSERT_TRUE(quota);
  EXPECT_EQ(WorkersFor(15, quota), 3u);

  // A group namespace: the mount shows the group itself as its root.
  const std::string nsMount = "31 1 0:27 /docker/box /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n";
  write("sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n");
  quota = CgroupCpuQuota("4:cpu,cpuacct:/docker/box\n", nsMount, root);
  ASSERT_TRUE(quota);
  EXPECT_EQ(WorkersFor(15, quota), 1u);

  // Unreadable or odd texts limit nothing.
  EXPECT_FALSE(CgroupCpuQuota("", "", root));
  write("sys/fs/cgroup/odd/cpu.max", "lots\n");
  EXPECT_FALSE(CgroupCpuQuota("0::/odd\n", "30 1 0:26 / /sys/fs/cgroup/odd rw - cgroup2 cgroup2 rw\n", root));
}

// The pool sizes itself from the mask the thread that makes it runs with, as under `taskset -c 0`.
TEST(CpuCountTest, PoolRunsOnlyAsManyWorkersAsTheAffinityAllows) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &before))
    ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(AllowedCpuCount(), 1u);
  unsigned threads = 0;
  {
    JWorkerPool pool;
    threads = pool.ThreadCount();
    std::vector<int> ran(50, 0);
    pool.ForEach(ran.size(), [&](std::size_t i) { ran[i] += 1; });
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), 50);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(threads, 1u);
  EXPECT_EQ(AllowedCpuCount(), static_cast<unsigned>(CPU_COUNT(&before)));
}

} // namespace
} // namespace brimfold
