/*
 * Checks that a table of server bookmarks keeps unique names and gapless numbering through
 * loading, editing and saving, and that its menus mark and set the default. Records from Named
 * enter through FromList or through a file written by the test, and a saved file is compared with
 * text from Line. The fixture supplies the environment, the settings and a prompter that records
 * messages, so a test can tell a silent result from a warned one.
 */
#include "base/Settings.h"
#include "publish/BookmarkFile.h"
#include "publish/BookmarkMenu.h"
#include "publish/BookmarkTable.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;

// The server and web folder are derived from the name, so a record can still be recognised after
// the table renames it: Named("a") gives "ftp.a.example", which the hand-edited file test looks
// for under "a (2)".
ServerBookmark Named(const std::string& name) {
  ServerBookmark b;
  b.name = name;
  b.provider = "USER_DEFINED_BOOKMARK";
  b.server = "ftp." + name + ".example";
  b.login = "jo";
  b.password = "0123456789ABCDEF";
  b.serverFolder = "/";
  b.webFolder = "http://" + name + ".example";
  return b;
}

// Uses the production formatter, so comparing a file with joined Lines checks which records were
// written and in what order, not the line format itself. The text includes its line end.
std::string Line(const std::string& name) { return FormatBookmarkLine(Named(name)); }

// The invariant: names unique (the map) and `order` a permutation of 0..n-1.
void ExpectOrderIsAPermutation(const BookmarkTable& table) {
  // InOrder supplies the sequence, and the loop demands that position i carries order i; a gap, a
  // repeat or a wrong start fails. A failed ASSERT here leaves only this helper, and the calling
  // test goes on.
  std::vector<ServerBookmark> list = table.InOrder();
  ASSERT_EQ(list.size(), table.size());
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].order, static_cast<int>(i));
    EXPECT_FALSE(list[i].name.empty());
    names.insert(list[i].name);
  }
  EXPECT_EQ(names.size(), list.size());
}

// Members are built in declaration order, so the environment exists before the settings and
// outlives them. File() asks the settings for the path on every call.
class BookmarkTableTest : public ::testing::Test {
protected:
  fs::path File() { return settings.GetUserBookmarkFile(); }

  test::TestEnvironment env;
  JSettings settings;
  test::RecordingPrompter prompter;
};

TEST_F(BookmarkTableTest, AMissingFileGivesAnEmptyTableSilently) {
  BookmarkTable table;
  table.LoadUserBookmarks(settings, prompter);
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(BookmarkTableTest, KeepsTheListOrderThroughSaveAndReadWithPrivateModes) {
  // The names are deliberately out of alphabetical order: a writer that followed a sorted map
  // would give a, b, c and fail.
  BookmarkTable table = BookmarkTable::FromList({Named("c"), Named("a"), Named("b")});
  ASSERT_TRUE(table.SaveUserBookmarks(settings, prompter));
  EXPECT_EQ(test::TestEnvironment::ReadFile(File()), Line("c") + Line("a") + Line("b"));

  struct stat info {};
  ASSERT_EQ(stat(File().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner alone, and 0700 for the folder.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(File().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  BookmarkTable read;
  read.LoadUserBookmarks(settings, prompter);
  EXPECT_EQ(read.GetBookmarkNames(settings).names, (std::vector<std::string>{"c", "a", "b"}));
  ExpectOrderIsAPermutation(read);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(BookmarkTableTest, TheReaderNumbersByPositionAndTheWriterSortsByOrder) {
  test::TestEnvironment::WriteFile(File(), Line("z") + Line("y"));
  BookmarkTable table;
  table.LoadUserBookmarks(File(), prompter);
  EXPECT_EQ(table.FindBookmark("z")->order, 0);
  // The file gives z order 0 and y order 1. Removing z must move y down to 0, so that x is
  // appended as 1; without the renumbering the permutation check fails.
  ASSERT_TRUE(table.Remove("z"));
  ASSERT_TRUE(table.Add(Named("x")));
  ExpectOrderIsAPermutation(table);
  ASSERT_TRUE(table.SaveUserBookmarks(File(), prompter));
  EXPECT_EQ(test::TestEnvironment::ReadFile(File()), Line("y") + Line("x"));
}

TEST_F(BookmarkTableTest, TightensAnOpenFolderAndReplacesTheFileAtomically) {
  // Folder and file both exist beforehand with wide open modes, so saving has to tighten them;
  // setting modes only on creation would not pass.
  fs::create_directories(File().parent_path());
  fs::permissions(File().parent_path(), fs::perms::all);
  test::TestEnvironment::WriteFile(File(), "old");
  fs::permissions(File(), fs::perms::all);
  ASSERT_TRUE(BookmarkTable::FromList({Named("a")}).SaveUserBookmarks(File(), prompter));
  struct stat info {};
  stat(File().c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  stat(File().parent_path().c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(BookmarkTableTest, WarnsWhenTheFileCannotBeWritten) {
  // The parent of the target is an ordinary file, so the folder cannot be made. This fails for a
  // superuser too, whom permission bits would not stop.
  fs::path blocked = env.Root() / "blocked" / "UserBookmarks.txt";
  test::TestEnvironment::WriteFile(env.Root() / "blocked", "a file, not a folder");
  BookmarkTable table = BookmarkTable::FromList({Named("a")});
  EXPECT_FALSE(table.SaveUserBookmarks(blocked, prompter));
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Warning: Unable to write to the user bookmark file : " + blocked.string());
  EXPECT_EQ(table.size(), 1u);
}

TEST_F(BookmarkTableTest, HandEditedFilesKeepNamesUniqueAndOrderAPermutation) {
  // Well formed apart from its length: 4100 characters in one field exceed the limit of 4095, so
  // length is the only ground for leaving it out.
  std::string longLine = "\"long\" \"P\" \"/\" \"http://w\" \" \" \"" + std::string(4100, 'i') +
                         "\" s l p 21 1 0\n";
  // The lines are numbered as in the file, blank ones included: 1 is a, 2 is empty, 3 is b, 4 is a
  // again, 5 is broken, 6 is too long, 7 is a once more and 8 is c. The messages below count the
  // same way.
  test::TestEnvironment::WriteFile(File(), Line("a") + "\n" + Line("b") + Line("a") +
                                               "\"broken\" \"P\" s l p\n" + longLine + Line("a") +
                                               Line("c"));
  BookmarkTable table;
  table.LoadUserBookmarks(File(), prompter);
  EXPECT_EQ(table.GetBookmarkNames(settings).names,
            (std::vector<std::string>{"a", "b", "a (2)", "a (3)", "c"}));
  ExpectOrderIsAPermutation(table);
  EXPECT_EQ(table.FindBookmark("a (2)")->server, "ftp.a.example");
  // The troubles are gathered into one message instead of one prompt per line.
  ASSERT_EQ(prompter.shown.size(), 1u);
  const std::string& text = prompter.shown[0].text;
  EXPECT_EQ(text.find("Warning: Some lines of the user bookmark file : " + File().string()), 0u);
  EXPECT_NE(text.find("Line 4: the name \"a\" is used twice; this bookmark is now called \"a (2)\"."),
            std::string::npos);
  EXPECT_NE(text.find("Line 5: a quoted text is missing; the line is left out."), std::string::npos);
  EXPECT_NE(text.find("Line 6: longer than 4095 characters; the line is left out."), std::string::npos);

  // What was read is written back whole and reads the same.
  ASSERT_TRUE(table.SaveUserBookmarks(File(), prompter));
  BookmarkTable again;
  again.LoadUserBookmarks(File(), prompter);
  EXPECT_EQ(again.InOrder(), table.InOrder());
}

TEST_F(BookmarkTableTest, TheDefaultIsTheSettingElseTheFirstBookmark) {
  BookmarkTable table = BookmarkTable::FromList({Named("a"), Named("b"), Named("c")});
  EXPECT_EQ(table.GetDefaultBookmark(settings), "a");
  EXPECT_EQ(table.GetBookmarkNames(settings).defaultIndex, 0u);

  settings.SetDefaultBookMark("c");
  EXPECT_EQ(table.GetDefaultBookmark(settings), "c");
  EXPECT_EQ(table.GetBookmarkNames(settings).defaultIndex, 2u);

  // Removing the default leaves the setting; the rule falls back to the first.
  table.Remove("c");
  EXPECT_EQ(table.GetDefaultBookmark(settings), "a");
  // With no default set, the index was 0. A set name that is not in the table gives no index
  // instead, although GetDefaultBookmark falls back to "a" in both cases.
  EXPECT_EQ(table.GetBookmarkNames(settings).defaultIndex, std::nullopt);
  EXPECT_EQ(settings.GetDefaultBookMark(), "c");

  table.Remove("a");
  table.Remove("b");
  EXPECT_EQ(table.GetDefaultBookmark(settings), std::nullopt);
}

TEST_F(BookmarkTableTest, AddReplaceAndRemoveKeepTheInvariant) {
  BookmarkTable table = BookmarkTable::FromList({Named("a"), Named("b"), Named("c")});
  EXPECT_FALSE(table.Add(Named("b")));
  EXPECT_FALSE(table.Add(Named("")));
  ServerBookmark renamed = Named("d");
  // Replace ignores the order of the incoming record: "d" takes over slot 1 from "b", not 7.
  renamed.order = 7;
  EXPECT_TRUE(table.Replace("b", renamed));
  EXPECT_EQ(table.FindBookmark("d")->order, 1);
  EXPECT_EQ(table.FindBookmark("b"), nullptr);
  EXPECT_FALSE(table.Replace("d", Named("a")));
  EXPECT_TRUE(table.Remove("a"));
  EXPECT_FALSE(table.Remove("a"));
  EXPECT_EQ(table.GetBookmarkNames(settings).names, (std::vector<std::string>{"d", "c"}));
  ExpectOrderIsAPermutation(table);
  // FromList refuses a repeated name outright, unlike the file reader, which renames the later
  // one.
  EXPECT_THROW(BookmarkTable::FromList({Named("a"), Named("a")}), std::invalid_argument);
}

TEST_F(BookmarkTableTest, MenusListTheFirstHundredAndCommandsSetTheDefault) {
  std::vector<ServerBookmark> many;
  for (int i = 0; i < 105; ++i)
    many.push_back(Named("b" + std::to_string(i)));
  BookmarkTable table = BookmarkTable::FromList(many);
  std::vector<BookmarkMenuItem> menu = BuildBookmarkMenu(table, settings, kConnectBookmarkBase);
  ASSERT_EQ(menu.size(), 100u);
  // A command id is the base plus the position in the list, so the hundred items run from 2036 to
  // 2036 + 99 = 2135, and b100 to b104 get no item.
  EXPECT_EQ(menu.front().command, 2036);
  EXPECT_EQ(menu.front().text, "b0");
  EXPECT_TRUE(menu.front().checked);
  EXPECT_EQ(menu.back().command, 2135);
  EXPECT_EQ(menu.back().text, "b99");

  EXPECT_TRUE(ApplyBookmarkMenuCommand(table, settings, kQuickPostBookmarkBase, 2178 + 5));
  EXPECT_EQ(settings.GetDefaultBookMark(), "b5");
  menu = BuildBookmarkMenu(table, settings, kQuickPostBookmarkBase);
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(), [](auto& m) { return m.checked; }), 1);
  EXPECT_TRUE(menu[5].checked);

  // Picking the default again writes nothing; an id past the list is ignored.
  settings.SetDefaultBookMark("");
  EXPECT_TRUE(ApplyBookmarkMenuCommand(table, settings, kConnectBookmarkBase, 2036));
  EXPECT_EQ(settings.GetDefaultBookMark(), "");
  BookmarkTable two = BookmarkTable::FromList({Named("a"), Named("b")});
  // 2038 - 2036 = 2, one past the last valid position in a table of two.
  EXPECT_FALSE(ApplyBookmarkMenuCommand(two, settings, kConnectBookmarkBase, 2038));
  EXPECT_EQ(settings.GetDefaultBookMark(), "");
}

} // namespace
} // namespace brimfold
