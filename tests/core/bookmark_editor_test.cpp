/*
 * Checks the editing of server bookmarks: a BookmarkEditor turns one record into text fields and
 * back, and a BookmarkManager keeps a working list of records. A ServerBookmark goes into the
 * editor's fields, through Save into Result, and from there into the manager by Append or
 * CommitEdit. The manager's changes leave it through Result or ApplyTo, so the table it was opened
 * on stays as it was. Names are checked twice, by the editor through a NameTakenFn and by the
 * manager itself. A RecordingPrompter holds the refusals, whose wording and order are part of what
 * is tested.
 */
#include "publish/BookmarkEditor.h"
#include "publish/BookmarkManager.h"
#include "publish/StringCipher.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace brimfold {
namespace {

// Shared by the stored records and the editors, because a password can be read back only with the
// key that enciphered it.
const JStringCipher kCipher(std::string(56, 'k'));

// The values differ from a new bookmark's defaults, such as port 2121 against 21 and normalLogin 0
// against true, so a field that falls back to its default is noticed.
ServerBookmark Stored(const std::string& name) {
  ServerBookmark b;
  b.name = name;
  b.provider = "Example Web Hosting";
  b.server = "ftp.example.net";
  b.login = "jo";
  b.password = *kCipher.EncipherPassword("secret").text;
  b.serverFolder = "/www";
  b.webFolder = "http://www.example.net/jo";
  b.supportPage = "http://help.example.net";
  b.extraInfo = "Read me";
  b.needsManualEdit = 1;
  b.port = 2121;
  b.normalLogin = 0;
  return b;
}

// Input as a user may type it, with blanks around the values, backslashes and closing slashes. It
// can be saved as it stands, so a refusal in a test comes from what that test changed.
BookmarkEditor FilledNew() {
  BookmarkEditor editor = BookmarkEditor::ForNewBookmark(kCipher);
  editor.fields.name = " Shop ";
  editor.fields.server = " ftp.example.net ";
  editor.fields.login = "jo";
  editor.fields.password = " secret ";
  editor.fields.serverFolder = "www\\shop\\";
  editor.fields.webFolder = "http://www.example.net/shop/";
  return editor;
}

// Calls each name free, so a name clash cannot be the reason for a failed Save.
const NameTakenFn kNoneTaken = [](const std::string&) { return false; };

TEST(BookmarkEditor, OpensAnExistingBookmarkWithItsDecipheredPassword) {
  BookmarkEditor editor(Stored("Shop"), BookmarkEditor::Mode::Existing, kCipher);
  EXPECT_FALSE(editor.NameEditable());
  EXPECT_EQ(editor.fields.password, "secret");
  EXPECT_EQ(editor.fields.port, "2121");
  EXPECT_FALSE(editor.fields.normalLogin);
  EXPECT_FALSE(editor.PasswordUnreadable());

  ServerBookmark handEdited = Stored("Shop");
  // Not a text the cipher wrote. The editor still opens, with an empty password field and a flag
  // that tells this apart from a bookmark without a password.
  handEdited.password = "XYZ";
  handEdited.serverFolder.clear();
  BookmarkEditor unreadable(handEdited, BookmarkEditor::Mode::Existing, kCipher);
  EXPECT_TRUE(unreadable.PasswordUnreadable());
  EXPECT_EQ(unreadable.fields.password, "");
  // An empty server folder is shown as the root.
  EXPECT_EQ(unreadable.fields.serverFolder, "/");

  BookmarkEditor fresh = BookmarkEditor::ForNewBookmark(kCipher);
  EXPECT_TRUE(fresh.NameEditable());
  EXPECT_EQ(fresh.Caption(), "Create server bookmark");
  EXPECT_EQ(fresh.fields.port, "21");
  EXPECT_TRUE(fresh.fields.normalLogin);
  EXPECT_EQ(fresh.fields.webFolder, "");
}

TEST(BookmarkEditor, SaveNormalizesEnciphersAndMarksTheBookmarkUserDefined) {
  test::RecordingPrompter prompter;
  BookmarkEditor editor(Stored("Shop"), BookmarkEditor::Mode::Existing, kCipher);
  // Backslashes turn into slashes, a leading slash is added and the closing one dropped: this
  // becomes /www/shop. The web folder keeps its scheme and loses just the closing slash.
  editor.fields.serverFolder = "www\\shop\\";
  editor.fields.webFolder = "https://www.example.net/shop/";
  // Leading blanks are skipped and reading stops at the first character that is no digit, which
  // gives 21.
  editor.fields.port = " 21abc";
  ASSERT_TRUE(editor.Save(kNoneTaken, prompter));
  EXPECT_TRUE(prompter.shown.empty());
  const ServerBookmark& r = editor.Result();
  EXPECT_EQ(r.serverFolder, "/www/shop");
  EXPECT_EQ(r.webFolder, "https://www.example.net/shop");
  EXPECT_EQ(r.port, 21);
  // Saving makes the bookmark the user's own: the provider name is replaced and the mark for
  // manual editing goes from 1 to 0.
  EXPECT_EQ(r.provider, "USER_DEFINED_BOOKMARK");
  EXPECT_EQ(r.needsManualEdit, 0);
  EXPECT_EQ(r.supportPage, "http://help.example.net"); // fields the editor does not show stay
  // Deciphering can leave blanks at the end, so they are trimmed before comparing.
  EXPECT_EQ(TrimRight(*kCipher.DecipherPassword(r.password).text), "secret");
  EXPECT_EQ(r.password.size(), 16u);
}

// A refused Save shows one message even when several fields are wrong, so the order of the checks
// matters. With server, password and server folder all missing, the folder is named, being the
// last; with login and web folder both empty, the web folder is named, because it is checked
// first.
TEST(BookmarkEditor, SaveRefusesWithTheMessagesInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(BookmarkEditor::Fields&)> change;
    std::string message;
  } cases[] = {
      {"spaces-only name", [](auto& f) { f.name = "   "; },
       "Error: The BookMark Name value is invalid, please re-enter."},
      {"last missing field wins", [](auto& f) { f.server = ""; f.password = " "; f.serverFolder = ""; },
       "Error: The FTP server mapping value is invalid, please re-enter."},
      {"web folder check before missing fields", [](auto& f) { f.login = ""; f.webFolder = ""; },
       "Error : Invalid web server folder. Folder address should be of the form:\n"
       "http://www.myisp.com/myfolder"},
      {"scheme only", [](auto& f) { f.webFolder = "http://"; },
       "Error : Invalid web server folder. Folder address should be of the form:\n"
       "http://www.myisp.com/myfolder"},
      {"doubled scheme", [](auto& f) { f.webFolder = "http://http://www.example.net"; },
       "Error : Invalid web server folder. Folder address should be of the form:\n"
       "http://www.myisp.com/myfolder"},
      {"space inside the login", [](auto& f) { f.login = "jo smith"; },
       "Error: The User name value cannot contain spaces, please re-enter."},
      {"password too long for the file", [](auto& f) { f.password = std::string(505, 'p'); },
       "Error: The Password value is too long (at most 504 characters), please re-enter."},
      {"key login on FTP", [](auto& f) { f.method = LoginMethod::Agent; },
       "Error: A key file or the SSH agent logs in to SFTP servers only."},
      {"key file not given", [](auto& f) { f.server = "sftp://h"; f.method = LoginMethod::KeyFile; f.keyFile = " "; },
       "Error: The Key file value is invalid, please re-enter."},
      {"key file not there", [](auto& f) { f.server = "sftp://h"; f.method = LoginMethod::KeyFile; f.keyFile = "/nowhere/id"; },
       "Error: The key file /nowhere/id cannot be read."},
  };
  for (const Case& c : cases) {
    // New for each case, so the single message counted below belongs to this case.
    test::RecordingPrompter prompter;
    BookmarkEditor editor = FilledNew();
    c.change(editor.fields);
    EXPECT_FALSE(editor.Save(kNoneTaken, prompter)) << c.what;
    ASSERT_EQ(prompter.shown.size(), 1u) << c.what;
    // The whole text is compared, down to the blank before the colon in the web folder's message.
    EXPECT_EQ(prompter.shown[0].text, c.message) << c.what;
  }
}

TEST(BookmarkEditor, KeyLoginsStoreNoPasswordAndReadBack) {
  test::TestEnvironment env;
  const std::filesystem::path key = env.Root() / "id_ed25519";
  // Save refuses a key file it cannot read, so a real file has to exist. It does not judge the
  // content: "a key" is accepted.
  test::TestEnvironment::WriteFile(key, "a key");
  for (LoginMethod method : {LoginMethod::KeyFile, LoginMethod::Agent}) {
    test::RecordingPrompter prompter;
    BookmarkEditor editor = FilledNew();
    editor.fields.server = "sftp://ssh.example.net";
    // Accepted because neither of these methods logs in with a password.
    editor.fields.password = "";
    editor.fields.method = method;
    // Set for the agent as well, to show that Save drops the path when the method does not use it.
    editor.fields.keyFile = key.string();
    // The message is read only when the assertion fails, and a refused Save has shown one by then.
    ASSERT_TRUE(editor.Save(kNoneTaken, prompter)) << prompter.shown.front().text;
    const ServerBookmark& saved = editor.Result();
    // A fixed value stands where the enciphered password would be. Opening the record again must
    // know it, or it would be reported as unreadable.
    EXPECT_EQ(saved.password, kNoPassword);
    // One stored field serves both methods: it holds the path of the key file, or kAgentKey for
    // the agent.
    EXPECT_EQ(saved.keyFile, method == LoginMethod::Agent ? std::string(kAgentKey) : key.string());
    // Opened again: the key, no unreadable password; back to a password, the key goes.
    BookmarkEditor again(saved, BookmarkEditor::Mode::Existing, kCipher);
    EXPECT_FALSE(again.PasswordUnreadable());
    EXPECT_EQ(again.fields.method, method);
    EXPECT_EQ(again.fields.keyFile, method == LoginMethod::KeyFile ? key.string() : std::string());
    // The key's path is still in the fields at this point, so it is the change of method that
    // makes Save clear it.
    again.fields.method = LoginMethod::Password;
    again.fields.password = "secret";
    ASSERT_TRUE(again.Save(kNoneTaken, prompter));
    EXPECT_EQ(again.Result().keyFile, "");
    EXPECT_EQ(TrimRight(*kCipher.DecipherPassword(again.Result().password).text), "secret");
  }
}

TEST(BookmarkEditor, ANewNameMustBeFreeAsItWillBeStored) {
  test::RecordingPrompter prompter;
  NameTakenFn taken = [](const std::string& name) { return name == "Shop"; };
  BookmarkEditor editor = FilledNew();
  // The check gets the trimmed name. Compared with its blanks, this would not equal "Shop" and
  // would pass as free.
  editor.fields.name = "  Shop ";
  EXPECT_FALSE(editor.Save(taken, prompter));
  // A double quote cannot be stored: refused, never quietly taken out.
  editor.fields.name = "\"Shop\"";
  EXPECT_FALSE(editor.Save(taken, prompter));
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text, "Error: A bookmark with the specified name already exists.");
  // Had the quotes been taken out, the name would be "Shop" and the message the one about an
  // existing name.
  EXPECT_EQ(prompter.shown[1].text, kNameNotStorable);
  prompter.shown.clear();
  // The existing-bookmark mode does not ask.
  BookmarkEditor existing(Stored("Shop"), BookmarkEditor::Mode::Existing, kCipher);
  // The check calls "Shop" taken by the very bookmark being edited, so asking it here would block
  // saving without a rename.
  EXPECT_TRUE(existing.Save(taken, prompter));
  EXPECT_TRUE(prompter.shown.empty());
}

class BookmarkManagerTest : public ::testing::Test {
protected:
  static std::vector<std::string> Names(const BookmarkManager& m) { return m.Names(); }
  // Each entry's order must equal its index, with no gaps. When "b" is removed from a, b, c, the
  // order of "c" has to go from 2 to 1.
  static void ExpectOrderIsPosition(const BookmarkManager& m) {
    for (std::size_t i = 0; i < m.Entries().size(); ++i)
      EXPECT_EQ(m.Entries()[i].order, static_cast<int>(i));
  }

  // Three entries give a first, a middle and a last one, enough to try moves at both ends.
  BookmarkTable table = BookmarkTable::FromList({Stored("a"), Stored("b"), Stored("c")});
  test::RecordingPrompter prompter;
};

TEST_F(BookmarkManagerTest, ReordersWithinTheEndsAndKeepsTheSelection) {
  BookmarkManager manager(table);
  EXPECT_EQ(manager.Selection(), 0u);
  manager.MoveSelectedUp(); // first entry up: nothing
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "b", "c"}));
  manager.MoveSelectedDown();
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"b", "a", "c"}));
  // The selection follows the entry: "a" went from 0 to 1 and is still the selected one.
  EXPECT_EQ(manager.Selection(), 1u);
  manager.Select(2);
  manager.MoveSelectedDown(); // last entry down: nothing
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"b", "a", "c"}));
  // With nothing selected a move does nothing and shows no message, unlike editing and removing.
  manager.Select(std::nullopt);
  manager.MoveSelectedUp();
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"b", "a", "c"}));
  ExpectOrderIsPosition(manager);
  std::vector<ServerBookmark> result = manager.Result().InOrder();
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].name, "b");
  EXPECT_EQ(result[1].name, "a");
}

TEST_F(BookmarkManagerTest, AppliesOnlyItsOwnChangesToTheFileAsItIsNow) {
  BookmarkManager manager(table);
  manager.Select(1);
  ASSERT_TRUE(manager.RenameSelected("bee", prompter));
  manager.MoveSelectedUp();
  // Moving "bee" up made the list bee, a, c, so index 2 is "c".
  manager.Select(2);
  ASSERT_TRUE(manager.RemoveSelected(prompter));
  ASSERT_TRUE(manager.Append(Stored("d")));
  ASSERT_TRUE(manager.Append(Stored("wizard")));
  // Pairs the old name with the new one; moves, removals and additions do not appear here.
  EXPECT_EQ(manager.Renames(), (std::vector<std::pair<std::string, std::string>>{{"b", "bee"}}));

  // Meanwhile another writer added "x" and changed "a".
  BookmarkTable now = BookmarkTable::FromList({Stored("a"), Stored("b"), Stored("c"), Stored("x")});
  ServerBookmark changed = Stored("a");
  changed.server = "elsewhere.example.com";
  ASSERT_TRUE(now.Replace("a", changed));
  // The manager's changes are applied to the table as it stands and do not overwrite it. "x",
  // unknown to the manager, stays and comes before the two appended entries, and "a" keeps the
  // other writer's server because the manager had only moved it.
  manager.ApplyTo(now);
  std::vector<std::string> names;
  for (const ServerBookmark& b : now.InOrder())
    names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"bee", "a", "x", "d", "wizard"}));
  EXPECT_EQ(now.FindBookmark("a")->server, "elsewhere.example.com");
}

TEST_F(BookmarkManagerTest, RenameRefusesNamesTheFileCannotHold) {
  BookmarkManager manager(table);
  // The manager starts with "a" selected, so these calls try to rename that entry: to a name with
  // a quote, to one already in the list and to blanks. Each refusal shows a message and leaves the
  // list alone.
  EXPECT_FALSE(manager.RenameSelected("my \"shop\"", prompter));
  EXPECT_FALSE(manager.RenameSelected("c", prompter));
  EXPECT_FALSE(manager.RenameSelected("  ", prompter));
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[0].text, kNameNotStorable);
  EXPECT_EQ(prompter.shown[1].text, "Error: A bookmark with the specified name already exists.");
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(BookmarkManagerTest, NamesStayUniqueInTheWorkingTable) {
  BookmarkManager manager(table);
  // A name created twice while the dialog is open is refused the second time,
  // both by the editor's check and by the working table itself.
  BookmarkEditor first = BookmarkEditor::ForNewBookmark(kCipher);
  first.fields = FilledNew().fields;
  // The check comes from the manager and so knows names added since it was opened, which the
  // original table does not have.
  ASSERT_TRUE(first.Save(manager.NameTakenCheck(), prompter));
  ASSERT_TRUE(manager.Append(first.Result()));
  BookmarkEditor second = FilledNew();
  // FilledNew gives " Shop " again, which is trimmed to the name appended just before.
  EXPECT_FALSE(second.Save(manager.NameTakenCheck(), prompter));
  EXPECT_EQ(prompter.shown.back().text, "Error: A bookmark with the specified name already exists.");
  // Skips the editor, so the manager's own check has to refuse the second "Shop".
  EXPECT_FALSE(manager.Append(first.Result()));

  // A name removed while the dialog is open can be created again.
  manager.Select(1);
  ASSERT_TRUE(manager.RemoveSelected(prompter));
  BookmarkEditor again = FilledNew();
  again.fields.name = "b";
  ASSERT_TRUE(again.Save(manager.NameTakenCheck(), prompter));
  // A name that was removed and created again is a new entry: "b" goes to the end, not back to
  // index 1, and becomes the selected one.
  ASSERT_TRUE(manager.Append(again.Result()));
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"a", "c", "Shop", "b"}));
  EXPECT_EQ(manager.Selection(), 3u);
  ExpectOrderIsPosition(manager);
  EXPECT_EQ(manager.Result().size(), 4u);
}

TEST_F(BookmarkManagerTest, EditAndRemoveNeedASelection) {
  BookmarkManager manager(table);
  manager.Select(std::nullopt);
  // Gives an empty optional and tells the user to select a bookmark first, so a caller must test
  // the result before using the editor.
  EXPECT_FALSE(manager.EditSelected(kCipher, prompter));
  EXPECT_FALSE(manager.RemoveSelected(prompter));
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text, "Please select a bookmark to edit.");
  EXPECT_EQ(prompter.shown[1].text, "Please select a bookmark to remove.");

  manager.Select(1);
  std::optional<BookmarkEditor> editor = manager.EditSelected(kCipher, prompter);
  ASSERT_TRUE(editor);
  editor->fields.server = "ftp.other.example";
  ASSERT_TRUE(editor->Save(manager.NameTakenCheck(), prompter));
  // Replaces the selected entry in its place: index 1 and order 1 stay, whatever order the edited
  // record carried.
  ASSERT_TRUE(manager.CommitEdit(editor->Result()));
  EXPECT_EQ(manager.Entries()[1].server, "ftp.other.example");
  EXPECT_EQ(manager.Entries()[1].order, 1);
  EXPECT_FALSE(manager.CommitEdit(Stored("c"))); // another entry's name

  manager.Select(0);
  // Removing the first entry moves the others up, so their order values have to be counted anew
  // from 0.
  ASSERT_TRUE(manager.RemoveSelected(prompter));
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"b", "c"}));
  ExpectOrderIsPosition(manager);
  // The table the dialog was opened on is untouched until the caller takes Result.
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.FindBookmark("b")->server, "ftp.example.net");
}

} // namespace
} // namespace brimfold
