/*
 * Checks what may be deleted from the temp folder, using real files and symbolic links. Cleaning
 * removes sub-folders but neither loose files nor anything a link points to; removing a single
 * path works only if it really lies inside the folder. Starting an instance cleans the folder only
 * when no other instance holds its lock. A fresh tree is built for each test, with files beside
 * the temp folder that must survive.
 */
#include "base/TempFolder.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

class TempFolderTest : public ::testing::Test {
protected:
  // Has to be declared before the two paths, since members are initialised in order and both paths
  // ask it for the root.
  TestEnvironment env;
  fs::path temp = env.Root() / "cache/temp";
  fs::path outside = env.Root() / "outside";

  void SetUp() override {
    TestEnvironment::WriteFile(temp / "loose.txt", "stays");
    TestEnvironment::WriteFile(temp / "1_2026/page.htm", "<html>");
    TestEnvironment::WriteFile(temp / "1_2026/page/photo.jpg", "jpeg");
    TestEnvironment::WriteFile(outside / "precious.jpg", "user photo");
    TestEnvironment::WriteFile(outside / "album/keep.jpg", "user photo");
  }
};

TEST_F(TempFolderTest, CleanRemovesSubFoldersAndKeepsLooseFiles) {
  CleanTempFolder(temp);
  EXPECT_FALSE(fs::exists(temp / "1_2026"));
  EXPECT_TRUE(fs::exists(temp / "loose.txt"));
}

TEST_F(TempFolderTest, LinksInsideAreRemovedAsLinksAndTheirTargetsStay) {
  fs::create_directory_symlink(outside / "album", temp / "1_2026/linked-folder");
  fs::create_symlink(outside / "precious.jpg", temp / "1_2026/page/linked.jpg");
  CleanTempFolder(temp);
  // The symlink status does not follow links, so even a leftover link with this name would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "1_2026")));
  EXPECT_TRUE(fs::exists(outside / "precious.jpg"));
  EXPECT_TRUE(fs::exists(outside / "album/keep.jpg"));
}

TEST_F(TempFolderTest, ALinkedTopFolderIsNotFollowed) {
  fs::create_directory_symlink(outside / "album", temp / "2_link");
  CleanTempFolder(temp);
  EXPECT_TRUE(fs::exists(outside / "album/keep.jpg"));
}

TEST_F(TempFolderTest, RemoveInsideRefusesEverythingOutside) {
  // A sibling whose name merely starts with the temp folder's name is outside.
  TestEnvironment::WriteFile(env.Root() / "cache/temp2/x.txt", "x");
  EXPECT_FALSE(RemoveInside(temp, env.Root() / "cache/temp2"));
  EXPECT_FALSE(RemoveInside(temp, outside / "album"));
  // Resolves to cache/temp2. The next path climbs from 1_2026 to temp and on to cache, so it ends
  // there too.
  EXPECT_FALSE(RemoveInside(temp, temp / ".." / "temp2"));
  EXPECT_FALSE(RemoveInside(temp, temp / "1_2026/../../temp2/x.txt"));
  EXPECT_FALSE(RemoveInside(temp, temp)) << "the temp folder itself stays";
  EXPECT_TRUE(fs::exists(env.Root() / "cache/temp2/x.txt"));
  EXPECT_TRUE(fs::exists(outside / "album/keep.jpg"));
  // A path that reaches outside through a linked folder is judged by where it really is.
  fs::create_directory_symlink(outside, temp / "door");
  EXPECT_FALSE(RemoveInside(temp, temp / "door/album"));
  EXPECT_TRUE(fs::exists(outside / "album/keep.jpg"));
  // The link itself lies inside the temp folder, so it may go, but only as a link: the folder
  // behind it keeps its files.
  EXPECT_TRUE(RemoveInside(temp, temp / "door"));
  EXPECT_TRUE(fs::exists(outside / "precious.jpg"));
  EXPECT_TRUE(RemoveInside(temp, temp / "1_2026/page/photo.jpg"));
  EXPECT_FALSE(fs::exists(temp / "1_2026/page/photo.jpg"));
}

TEST_F(TempFolderTest, ASecondInstanceLeavesTheTempFolderAlone) {
  InstanceLock first = StartInstance(temp);
  EXPECT_FALSE(first.OthersRunning());
  EXPECT_FALSE(fs::exists(temp / "1_2026"));
  // Written after the first start has cleaned, so only a later start could remove it.
  TestEnvironment::WriteFile(temp / "3_2026/page.htm", "in use by the first instance");
  {
    InstanceLock second = StartInstance(temp);
    EXPECT_TRUE(second.OthersRunning());
    EXPECT_TRUE(fs::exists(temp / "3_2026/page.htm"));
  }
  // Assigning a new lock gives up the old one on the temp folder. The second lock ended with its
  // block, so the third instance is alone and cleans.
  first = InstanceLock(env.Root() / "unrelated");
  InstanceLock third = StartInstance(temp);
  EXPECT_FALSE(third.OthersRunning()) << "the first instance's lock went with it";
  EXPECT_FALSE(fs::exists(temp / "3_2026"));
}

} // namespace
} // namespace brimfold
