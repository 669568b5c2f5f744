/*
 * Checks how a layout block file is split into its markup and its list of support files, and how a
 * block is then loaded by its marker name. The parsing test works on strings alone. The others
 * write block and support files into the test's own folders, call LoadLayoutBlock, and look at
 * three results: the returned markup, the files copied to the image folder and the messages the
 * prompter recorded. GoogleTest builds a new fixture for each test, so neither files written
 * through it nor messages are meant to carry over.
 */
#include "TestEnvironment.h"
#include "page/LayoutBlocks.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::RecordingPrompter;
using test::TestEnvironment;

// Builds a block file with text outside the markers and on the marker lines, so a parser that
// takes too much shows up in the result. The support section is written only when there is
// something to list. Its last entry must end with a line break, because the end marker follows
// directly.
std::string BlockFile(const std::string& html, const std::string& support = "") {
  std::string text = "header line\n<!--***BK_BEGIN_BLOCK***--> <body>\t <table>\n" + html +
                     "\n\n<!--***BK_END_BLOCK***--> </table></body>\n";
  if (!support.empty()) text += "<!--***BEGIN_SUPPORT_FILES***-->\n" + support + "<!--***END_SUPPORT_FILES***-->\n";
  return text;
}

TEST(LayoutBlocksTest, ParsesBlockAndSupportFiles) {
  auto file = ParseLayoutBlockFile(BlockFile("  <table BFSQ=\"A_1\">\r\n<tr><td>x</td></tr></table>\r\n<!-- BFLD_A_1 -->",
                                             "images/bullet.gif  \r\n\nimages\\dot.png\n"));
  ASSERT_TRUE(file);
  // The rest of the marker's line, "<body>\t <table>", is not part of the block. Blanks around the
  // block are trimmed, while the CRLF line ends inside it stay.
  EXPECT_EQ(file->html, "<table BFSQ=\"A_1\">\r\n<tr><td>x</td></tr></table>\r\n<!-- BFLD_A_1 -->");
  // Trailing blanks and the carriage return are gone and the empty line gives no entry. The
  // backslash is kept here; it is understood as a separator only when the file is copied.
  EXPECT_EQ(file->supportFiles, (std::vector<std::string>{"images/bullet.gif", "images\\dot.png"}));
  // A block without its end marker gives no result, just like text with no markers at all.
  EXPECT_FALSE(ParseLayoutBlockFile("<!--***BK_BEGIN_BLOCK***-->\n<table></table>\n"));
  EXPECT_FALSE(ParseLayoutBlockFile("<table></table>\n"));
}

class LayoutBlockLoadTest : public ::testing::Test {
protected:
  fs::path Placeholders() const { return env.Install() / "placeholders"; }
  fs::path Content() const { return env.Install() / "content"; }
  fs::path ImageFolder() const { return env.Root() / "page"; }
  void SetUp() override { fs::create_directories(ImageFolder()); }

  // Members are built in this order, so the environment is in place before the settings are
  // constructed, and it is destroyed after them.
  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
};

TEST_F(LayoutBlockLoadTest, FindsTheBlockFileIgnoringCase) {
  TestEnvironment::WriteFile(Placeholders() / "GENERIC_1.HTM", BlockFile("<p>generic</p>"));
  EXPECT_EQ(LoadLayoutBlock("BFLD_generic_1", ImageFolder(), settings, prompter), "<p>generic</p>");
  // Both prefixes lead to the same block file; only the key behind them chooses it.
  EXPECT_EQ(LoadLayoutBlock("BFLI_GENERIC_1", ImageFolder(), settings, prompter), "<p>generic</p>");
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LayoutBlockLoadTest, MissingOrIncompleteBlockFileIsReported) {
  TestEnvironment::WriteFile(Placeholders() / "CUT_1.HTM", "<!--***BK_BEGIN_BLOCK***-->\n<table></table>\n");
  // A complete block file one folder above the placeholders. "../OUTSIDE" would reach it as a
  // path, so the refusal below can only come from the key and not from a missing or broken file.
  TestEnvironment::WriteFile(env.Install() / "OUTSIDE.HTM", BlockFile("<p>not a block of ours</p>"));
  EXPECT_FALSE(LoadLayoutBlock("BFLD_NOPE_1", ImageFolder(), settings, prompter));
  EXPECT_FALSE(LoadLayoutBlock("BFLD_CUT_1", ImageFolder(), settings, prompter));
  EXPECT_FALSE(LoadLayoutBlock("BFLD_../OUTSIDE", ImageFolder(), settings, prompter)) << "keys name files, not paths";
  // Each of the three failed loads gives one message. The count is asserted first because the
  // lines below index into the list.
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[0].text, "Error: Unable to open : " + (Placeholders() / "NOPE_1.HTM").string());
  EXPECT_EQ(prompter.shown[1].text,
            "Error: The layout block file is incomplete : " + (Placeholders() / "CUT_1.HTM").string());
}

TEST_F(LayoutBlockLoadTest, SupportFilesAreCopiedOnceAndOnlyFromTheContentFolder) {
  TestEnvironment::WriteFile(Content() / "images" / "bullet.gif", "GIF89a bullet");
  TestEnvironment::WriteFile(Content() / "images" / "dot.png", "PNG dot");
  // This file really exists, so its absence from the image folder later shows a refusal and not a
  // failed lookup.
  TestEnvironment::WriteFile(env.Install() / "secret.txt", "outside the content folder");
  // Two entries are good, one of them with a backslash and a trailing blank. Two climb out of the
  // content folder with "..", one is an absolute path and one names a file that does not exist.
  // The load must still succeed.
  TestEnvironment::WriteFile(Placeholders() / "A_1.HTM",
                             BlockFile("<p>a</p>", "images/bullet.gif\nimages\\dot.png \n../secret.txt\n"
                                                   "images/../../secret.txt\n" +
                                                       (env.Install() / "secret.txt").string() + "\nmissing.gif\n"));
  TestEnvironment::WriteFile(Placeholders() / "B_1.HTM", BlockFile("<p>b</p>", "images/bullet.gif\n"));

  ASSERT_TRUE(LoadLayoutBlock("BFLD_A_1", ImageFolder(), settings, prompter));
  // Copies land directly in the image folder under their file name: "images/bullet.gif" becomes
  // "bullet.gif", without the sub-folder.
  EXPECT_EQ(TestEnvironment::ReadFile(ImageFolder() / "bullet.gif"), "GIF89a bullet");
  EXPECT_EQ(TestEnvironment::ReadFile(ImageFolder() / "dot.png"), "PNG dot");
  EXPECT_FALSE(fs::exists(ImageFolder() / "secret.txt"));
  EXPECT_FALSE(fs::exists(ImageFolder() / "missing.gif"));

  // A second block listing the same file leaves the copy already there alone.
  TestEnvironment::WriteFile(ImageFolder() / "bullet.gif", "already here");
  ASSERT_TRUE(LoadLayoutBlock("BFLD_B_1", ImageFolder(), settings, prompter));
  EXPECT_EQ(TestEnvironment::ReadFile(ImageFolder() / "bullet.gif"), "already here");
  EXPECT_TRUE(prompter.shown.empty()) << "a support file that cannot be copied is skipped silently";
}

// The blocks of the user's made templates come first: a key in the user's block
// folder is read there, with its support files from below that folder; any other
// from the install's.
TEST_F(LayoutBlockLoadTest, TheUsersBlockFolderComesBeforeTheInstalls) {
  const fs::path user = settings.GetUserPlaceHolderDirectory();
  TestEnvironment::WriteFile(Placeholders() / "SHOP_1.HTM", BlockFile("<p>installed</p>"));
  TestEnvironment::WriteFile(Placeholders() / "ROW_1.HTM", BlockFile("<p>row</p>"));
  // The name is in lower case while the marker asks for SHOP_1, so case is ignored in the user's
  // folder too. Its second support entry points at the file written next to the block folder
  // below.
  TestEnvironment::WriteFile(user / "shop_1.HTM", BlockFile("<p>made</p>", "shop/logo.png\n../secret.txt\n"));
  TestEnvironment::WriteFile(user / "shop" / "logo.png", "PNG logo");
  TestEnvironment::WriteFile(user.parent_path() / "secret.txt", "outside the block folder");

  EXPECT_EQ(LoadLayoutBlock("BFLD_SHOP_1", ImageFolder(), settings, prompter), "<p>made</p>");
  // The picture exists only below the user's block folder, so finding the copy shows that support
  // files are looked up beside the block that lists them.
  EXPECT_EQ(TestEnvironment::ReadFile(ImageFolder() / "logo.png"), "PNG logo");
  EXPECT_FALSE(fs::exists(ImageFolder() / "secret.txt"));
  EXPECT_EQ(LoadLayoutBlock("BFLD_ROW_1", ImageFolder(), settings, prompter), "<p>row</p>");
  // For a block from the install, support files come from the content folder, not from the
  // placeholders folder that holds the block.
  EXPECT_EQ(LocateBlockFile(settings, "ROW_1").supportFolder, fs::path(settings.GetContentDir()));
  EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
} // namespace brimfold::page
