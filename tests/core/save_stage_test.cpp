#include "base/SaveStage.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    found[entry.path().filename().string()] = TestEnvironment::ReadFile(entry.path());
  return found;
}

// A working copy's folder (links to the saved files, some replaced, some new) becomes
// the saved folder whole; what stands in its way sends the save the usual way with
// the folder untouched.
TEST(SaveStageTest, AFolderMovedInKeepsTheOldFilesItLacksAndRefusesWhatMayNotBeReplaced) {
  struct Case {
    const char* name;
    bool oldReadOnly = false;    // the file the copy replaces may not be written over
    bool sharedNew = false;      // the copy's new file has another name elsewhere
    bool unwanted = false;       // the copy holds a file the page does not name
    bool movedIn = true;
  };
  for (const Case& c : {Case{"changed, new and lacking files"}, Case{"read-only old file", true, false, false, false},
                        Case{"shared new file", false, true, false, false},
                        Case{"file the page does not name", false, false, true, false}}) {
    SCOPED_TRACE(c.name);
    TestEnvironment env;
    const fs::path page = env.Root() / "docs" / "page.htm";
    const fs::path old = env.Root() / "docs" / "page";
    const fs::path work = env.Root() / "work" / "page";
    fs::create_directories(old);
    fs::create_directories(work);
    TestEnvironment::WriteFile(page, "<html>old</html>");
    for (const char* name : {"same.jpg", "changed.jpg", "lacking.jpg"})
      TestEnvironment::WriteFile(old / name, std::string("old ") + name);
    fs::create_hard_link(old / "same.jpg", work / "same.jpg");
    TestEnvironment::WriteFile(work / "changed.jpg", "new changed.jpg");
    TestEnvironment::WriteFile(work / "added.jpg", "new added.jpg");
    if (c.oldReadOnly)
      fs::permissions(old / "changed.jpg", fs::perms::owner_write, fs::perm_options::remove);
    if (c.sharedNew)
      fs::create_hard_link(work / "added.jpg", env.Root() / "elsewhere.jpg");
    if (c.unwanted)
      TestEnvironment::WriteFile(work / "stray.txt", "stray");
    const auto working = Files(work);

    JWorkerPool workers(2);
    auto mustStay = [](const struct stat& was) { return (was.st_mode & S_IWUSR) == 0; };
    auto wanted = [](const std::string& name) { return name != "stray.txt"; };
    std::unique_ptr<SaveStage> stage =
        SaveStage::BeginFrom(page, env.Root() / "docs" / "page.inf", work, mustStay, wanted, workers);
    ASSERT_EQ(stage != nullptr, c.movedIn);
    if (!stage) {
      EXPECT_FALSE(fs::is_symlink(work));
      EXPECT_EQ(Files(work), working);
      continue;
    }
    EXPECT_TRUE(fs::is_symlink(work)) << "the working copy still finds its files by their names";
    TestEnvironment::WriteFile(stage->Page(), "<html>new</html>");
    ASSERT_TRUE(stage->Commit());
    const std::map<std::string, std::string> saved{{"same.jpg", "old same.jpg"},
                                                   {"changed.jpg", "new changed.jpg"},
                                                   {"lacking.jpg", "old lacking.jpg"},
                                                   {"added.jpg", "new added.jpg"}};
    EXPECT_EQ(Files(old), saved);
    EXPECT_EQ(TestEnvironment::ReadFile(page), "<html>new</html>");
  }
}

} // namespace
} // namespace brimfold
