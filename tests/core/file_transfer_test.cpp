#include "base/FileTransfer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  const struct stat x = StatOf(a), y = StatOf(b);
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Where a link may stand for a copy and where not: a working copy may share its files
// (only a writable one, since it is made writable), a saved page takes over only a file
// nothing else names, so no two of the user's pages ever share a file. Every result
// has the bytes, permissions and time of its source, and replaces what was there.
TEST(FileTransferTest, LinksOnlyWhereNoOneElseCanSeeTheSharing) {
  TestEnvironment env;
  const fs::path from = env.Root() / "from";
  const fs::path to = env.Root() / "to";
  fs::create_directories(from);
  fs::create_directories(to);
  struct Case {
    const char* name;
    Destination destination;
    mode_t mode;
    bool otherName; // the source has a second name already
    bool mayLink;
    bool replaces;  // something is at the destination already
    bool linked;
    mode_t resultMode;
  } cases[] = {
      {"working copy", Destination::Private, 0644, false, true, false, true, 0644},
      {"working copy of a shared file", Destination::Private, 0644, true, true, false, true, 0644},
      {"working copy of a read-only file", Destination::Private, 0444, false, true, false, false, 0644},
      {"a photo's source", Destination::Private, 0644, false, false, false, false, 0644},
      {"saved, only the working copy has it", Destination::Kept, 0644, false, true, true, true, 0644},
      {"saved, another page has it too", Destination::Kept, 0644, true, true, true, false, 0644},
      {"saved read-only file", Destination::Kept, 0444, false, true, false, true, 0444},
  };
  JWorkerPool workers(2);
  for (const Case& c : cases) {
    TestEnvironment::WriteFile(from / c.name, std::string("bytes of ") + c.name);
    fs::last_write_time(from / c.name, fs::file_time_type::clock::now() - std::chrono::hours(5));
    ::chmod((from / c.name).c_str(), c.mode);
    if (c.otherName)
      fs::create_hard_link(from / c.name, env.Root() / (std::string("other ") + c.name));
    if (c.replaces)
      TestEnvironment::WriteFile(to / c.name, "old");
    ASSERT_EQ(TransferFiles({{from / c.name, to / c.name, c.mayLink}}, c.destination, workers).front(), 0) << c.name;
    EXPECT_EQ(TestEnvironment::ReadFile(to / c.name), std::string("bytes of ") + c.name) << c.name;
    EXPECT_EQ(SameFile(from / c.name, to / c.name), c.linked) << c.name;
    EXPECT_EQ(StatOf(to / c.name).st_mode & 07777, c.resultMode) << c.name;
    EXPECT_EQ(StatOf(from / c.name).st_mode & 07777, c.mode) << c.name << ": the source keeps its mode";
    EXPECT_EQ(fs::last_write_time(to / c.name), fs::last_write_time(from / c.name)) << c.name;
  }
  // Nothing temporary is left beside the files.
  std::size_t names = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(to)) {
    ++names;
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  EXPECT_EQ(names, std::size(cases));
}

// A source that is gone fails its own transfer only, with the reason; the others are made.
TEST(FileTransferTest, AMissingSourceFailsAloneAndLeavesTheOldFile) {
  TestEnvironment env;
  JWorkerPool workers(2);
  TestEnvironment::WriteFile(env.Root() / "a.jpg", "a");
  TestEnvironment::WriteFile(env.Root() / "out" / "gone.jpg", "old");
  const std::vector<int> errors =
      TransferFiles({{env.Root() / "gone.jpg", env.Root() / "out" / "gone.jpg"},
                     {env.Root() / "a.jpg", env.Root() / "out" / "a.jpg"}},
                    Destination::Kept, workers);
  EXPECT_EQ(errors[0], ENOENT);
  EXPECT_EQ(errors[1], 0);
  EXPECT_EQ(TestEnvironment::ReadFile(env.Root() / "out" / "gone.jpg"), "old");
  EXPECT_EQ(TestEnvironment::ReadFile(env.Root() / "out" / "a.jpg"), "a");
}

} // namespace
} // namespace brimfold
