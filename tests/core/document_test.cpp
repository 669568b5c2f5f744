/*
 * Drives a real document object through opening, saving, image edits, locking and uploads on real
 * files in a temporary tree, and checks what lands on disk beside what the user was told. The page
 * host reports a finished load to the document, which then runs the work that waited for it; the
 * ordinary host does this inside the load call, the deferred one when a test says so. Dialogs, the
 * FTP connection and the task pane are fakes that record calls and give prepared answers, so
 * answers must be queued before the call that asks for them.
 */
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "document/CorePageHost.h"
#include "document/DocManager.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "document/SaveAsName.h"
#include "document/EditSession.h"
#include "document/ShowloomDoc.h"
#include "page/ImageSidecar.h"

#include "base/PageLock.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <regex>
#include <set>

namespace brimfold::test {
namespace {

namespace fs = std::filesystem;

// Gives the queued answers in order. An empty queue acts as Cancel, so a save that is refused and
// offers Save As again ends there unless the test queued another name.
class ScriptedDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode mode, const std::string&, const std::string& initialFolder,
                                            const std::string& fileName) override {
    // Recorded before the answer is looked up, so a cancelled dialog counts as asked too.
    asked.push_back({mode, initialFolder, fileName});
    if (answers.empty())
      return std::nullopt;
    // Copied out first, since pop_front destroys the element that front() refers to.
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  struct Asked {
    FileDialogMode mode;
    std::string folder;
    std::string name;
  };
  // A queued nullopt is a Cancel with more answers after it, which an empty queue cannot express.
  std::deque<std::optional<std::string>> answers;
  std::vector<Asked> asked;
};

// Records the calls in order but never changes its own state: after Disconnect the connection
// still reads as before, until the test sets it.
class FakeFtp : public FtpConnectionState {
public:
  bool HasComponent() const override { return true; }
  FtpState ConnectionState() const override { return state; }
  void Disconnect() override { calls.push_back("Disconnect"); }
  void StopCurrentOperation() override { calls.push_back("Stop"); }
  // With this default the document's file guards ask nothing; a test that wants the question must
  // set Idle or Busy.
  FtpState state = FtpState::NotConnected;
  std::vector<std::string> calls;
};

// The task pane; "Choose theme" brings the page view back the way the main frame does.
class FakeTaskPane : public TaskPaneHost {
public:
  bool IsChecked(TaskButton button) const override { return checked.count(button) > 0; }
  void SetChecked(TaskButton button, bool on) override {
    if (on)
      checked.insert(button);
    else
      checked.erase(button);
  }
  void SetStepIcon(TaskButton, StepIcon) override {}
  void ShowBar(TaskBar) override {}
  void EnableControls(bool enable) override { enabled = enable; }
  void RecomputeEstimate() override { ++estimates; }
  void ChooseTheme() override {
    // The whole set is replaced, so UploadToWeb is no longer checked by the time bringBack loads a
    // page and the document looks at the pane again.
    checked = {TaskButton::ChooseTheme};
    if (bringBack)
      bringBack();
  }
  std::set<TaskButton> checked;
  bool enabled = true;
  int estimates = 0;
  // Left empty, "Choose theme" changes the checks and loads nothing.
  std::function<void()> bringBack;
};

// A document wired to a page host, with one template and one user page on disk. The tests start
// with nothing open, so each opens or creates its own page.
class DocumentTest : public ::testing::Test {
protected:
  DocumentTest() {
    templates = env.Install() / "content" / "templates";
    WriteImagePage(templates / "default.htm", "default");
    docs = env.Root() / "docs";
    WriteImagePage(docs / "mine.htm", "mine");
    // This and SetPageHost below are the two directions of one link. Without the handler the
    // document would never hear of a finished load, and work waiting for one would stay queued.
    host.SetLoadedHandler([this] { doc.OnPageLoaded(); });
    doc.SetPageHost(&host);
  }

  // A page with one user image (a real JPEG in its image folder) and some text.
  static void WriteImagePage(const fs::path& page, const std::string& stem) {
    // The first paragraph is blank on purpose: a save takes the title from the text, and
    // SaveCopiesPageImagesAndSidecarAndReloadsFromThere expects "Vintage lamp" in place of "x".
    TestEnvironment::WriteFile(page, "<html><head><title>x</title></head><body><p> \n</p><p>Vintage lamp</p>"
                                     "<img BFID=\"UI\" src=\"./" + stem + "/lamp.jpg\"></body></html>");
    fs::create_directories(page.parent_path() / stem);
    WriteBytes(page.parent_path() / stem / "lamp.jpg", JpegBytes(PatternImage(32, 24)));
  }

  std::string Url(const fs::path& path) { return PathToPageAddress(path.string()); }
  // Opening and naming are two steps, and a document that was only opened lacks the second. A
  // failed assertion here leaves this helper, not the test that called it.
  void Open(const fs::path& path) {
    ASSERT_TRUE(doc.OnOpenDocument(path.string()));
    doc.SetPathName(path.string());
  }
  // Sets the flag without touching the content, so a test can tell a changed page from an
  // unchanged one while the text stays comparable.
  void MakeDirty() {
    host.RunPageStep({}, [](page::JHtmlPage& page, const fs::path&) { page.SetDirty(true); });
  }
  // Counts loads by their exact progress text, so tests compare a count taken before a step with
  // one taken after it.
  int Loads() const { return static_cast<int>(std::count(progress.calls.begin(), progress.calls.end(), "Start 1 Loading page")); }
  // The whole text must match; a message that merely contains it does not count.
  bool Shown(const std::string& text) const {
    return std::any_of(prompter.shown.begin(), prompter.shown.end(), [&](const auto& s) { return s.text == text; });
  }

  // The order of these members matters. The temporary tree comes first, so it exists before the
  // rest and outlasts it, and the settings, dialog, prompter, progress and images stand before the
  // manager and the document that are built from them.
  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
  RecordingProgress progress;
  JImageManager images;
  ScriptedDialog dialog;
  CDocManagerEx manager{settings, dialog};
  std::vector<std::string> recent;
  std::vector<std::string> opened;
  // The first hook notes pages sent to the browser, the second those entered in the recent files.
  // The last two stay empty.
  CShowloomDoc doc{settings, images, prompter, progress, manager,
                   DocumentHooks{[this](const std::string& p) { opened.push_back(p); },
                                 [this](const std::string& p) { recent.push_back(p); }, {}, {}}};
  CorePageHost host{settings, images, prompter, progress};
  fs::path templates;
  fs::path docs;
};

// Only the last path component is rewritten; a missing extension is added, and an ending that is
// not exactly ".htm" or ".html" counts as missing.
TEST(SaveAsName, FollowsTheNameRule) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  // The expected names fit a search for the first ".htm" that must reach the end of the name, with
  // one "l" allowed. In "x.html.htm" the first match is followed by "l.htm", so another ".htm" is
  // added. In "sale-2.0 (new)" the blank and both brackets each become one underscore, giving
  // "sale-2.0__new_".
  const Case cases[] = {
      {"blank becomes underscore", "my page", "my_page.htm"},
      {"punctuation becomes underscore", "a+b.htm", "a_b.htm"},
      {"html kept", "x.html", "x.html"},
      {"extension test is case sensitive", "page.HTM", "page.HTM.htm"},
      {"html not at the end", "a.html.old", "a.html.old.htm"},
      {"first html decides", "x.html.htm", "x.html.htm.htm"},
      {"folder untouched, trailing blanks trimmed", "/my docs/a b  ", "/my docs/a_b.htm"},
      {"dots and dashes kept", "/d/sale-2.0 (new)", "/d/sale-2.0__new_.htm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeSaveAsName(c.input), c.expected) << c.name;
}

TEST(FileIoCopy, ReplacesTheTargetAndKeepsTheSourceTime) {
  TestEnvironment env;
  fs::path from = env.Root() / "a.jpg";
  fs::path to = env.Root() / "b.jpg";
  TestEnvironment::WriteFile(from, "new picture");
  TestEnvironment::WriteFile(to, "old picture");
  // Moved five hours back, because two files written moments apart could show equal times even if
  // the copy did not carry the time over.
  fs::last_write_time(from, fs::last_write_time(from) - std::chrono::hours(5));
  ASSERT_TRUE(CopyFileAtomically(from, to));
  EXPECT_EQ(TestEnvironment::ReadFile(to), "new picture");
  EXPECT_EQ(fs::last_write_time(to), fs::last_write_time(from));
  // A copy that cannot be made leaves the old file and no temporary beside it.
  EXPECT_FALSE(CopyFileAtomically(env.Root() / "missing.jpg", to));
  EXPECT_EQ(TestEnvironment::ReadFile(to), "new picture");
  // Any temporary left behind by either copy, hidden or not, would make this five.
  EXPECT_EQ(std::distance(fs::directory_iterator(env.Root()), fs::directory_iterator()), 4); // a, b, home, install
}

TEST_F(DocumentTest, WorkingCopiesMadeAtOnceGetDifferentFolders) {
  Open(docs / "mine.htm");
  // There is no earlier working copy yet, so no snapshot comes of this call.
  ASSERT_TRUE(doc.NewWorkingCopy(false));
  std::string first = doc.WorkFolder();
  // Passing true keeps the folder in use until now as the snapshot, which PrevFolder then names.
  ASSERT_TRUE(doc.NewWorkingCopy(true));
  EXPECT_NE(doc.WorkFolder(), first);
  EXPECT_EQ(doc.PrevFolder(), first);
  // The names are unique, not taken from the clock: many made at once all differ.
  const std::regex name(R"(work_[A-Za-z0-9]{6})");
  EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(), name)) << first;
  EXPECT_TRUE(std::regex_match(fs::path(doc.WorkFolder()).filename().string(), name)) << doc.WorkFolder();
  // Names are remembered even if their folders go away, so a name used a second time fails as well
  // as two folders that exist together.
  std::set<std::string> made{first, doc.WorkFolder()};
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(doc.NewWorkingCopy(false));
    EXPECT_TRUE(made.insert(doc.WorkFolder()).second) << doc.WorkFolder();
  }
  EXPECT_EQ(doc.WorkPage(), (fs::path(doc.WorkFolder()) / "mine.htm").string());
  EXPECT_TRUE(fs::is_directory(fs::path(doc.WorkFolder()) / "mine"));
  // Taken before the discard, which empties WorkFolder().
  std::string second = doc.WorkFolder();
  doc.DiscardWorkingCopy();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(first)) << "the snapshot is not the current copy";
  EXPECT_TRUE(doc.WorkFolder().empty());
}

// One writer per page: the document holds the lock of the page file it shows, moves
// it with a Save As and lets it go for a new page; a page another writer holds is not
// opened, with the program's message, and the page shown before stays.
TEST_F(DocumentTest, TheShownPageIsLockedAgainstOtherWriters) {
  const fs::path mine = docs / "mine.htm";
  const fs::path other = docs / "other.htm";
  // The lock is a temporary that is released at the end of the expression, so asking does not
  // itself keep the page locked. The zero wait makes it answer at once, and the document's own
  // lock counts as taken although it is held in the same process.
  auto free = [](const fs::path& page) { return PageLock::Acquire(page, std::chrono::milliseconds(0)).has_value(); };
  Open(mine);
  EXPECT_FALSE(free(mine));
  // The saved page is now the one shown, so its lock replaces the first page's.
  ASSERT_TRUE(doc.DoSave(other.string()));
  EXPECT_TRUE(free(mine));
  EXPECT_FALSE(free(other));
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(free(other));
  EXPECT_TRUE(free(templates / "default.htm")) << "a template is never written";

  Open(mine);
  // Plays the other writer. It must be held in a variable, as the lock lasts only as long as this
  // object.
  std::optional<PageLock> held = PageLock::Acquire(other, std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  EXPECT_FALSE(doc.OnOpenDocument(other.string()));
  EXPECT_TRUE(Shown("The page " + other.string() + " is being changed by another Brimfold window or command."));
  // The refusal comes before anything of the shown page is given up: its location and its lock are
  // both still there.
  EXPECT_EQ(host.Location(), Url(mine));
  EXPECT_FALSE(free(mine));
  held.reset();
  EXPECT_TRUE(doc.OnOpenDocument(other.string()));
  EXPECT_TRUE(free(mine));
}

// One try for a page's lock never waits and says what it found.
TEST_F(DocumentTest, ALockTryTellsTakenBusyOrWhyItCannotBeHad) {
  const fs::path page = docs / "mine.htm";
  // Kept alive on purpose, since the second try is to find the page taken by this one.
  LockAttempt first = PageLock::Try(page);
  EXPECT_EQ(first.outcome, LockOutcome::Taken);
  EXPECT_TRUE(first.lock);
  LockAttempt second = PageLock::Try(page);
  EXPECT_EQ(second.outcome, LockOutcome::Busy);
  EXPECT_FALSE(second.lock);
  // Releases the lock while the attempt object lives on, so the next try succeeds.
  first.lock.reset();
  EXPECT_EQ(PageLock::Try(page).outcome, LockOutcome::Taken);
  // Something else in the lock file's place: the lock file and the system's word for
  // what went wrong.
  fs::create_directories(PageLock::FileOf(page));
  // A folder now stands where the lock file would be opened, which no waiting can cure. That is
  // why the outcome differs from Busy.
  const LockAttempt blocked = PageLock::Try(page);
  EXPECT_EQ(blocked.outcome, LockOutcome::CannotBeHad);
  const std::string file = PageLock::FileOf(page).string() + ": ";
  EXPECT_TRUE(blocked.reason.starts_with(file)) << blocked.reason;
  // The reason must hold something after the file name, or the user would see a path without a
  // cause.
  EXPECT_GT(blocked.reason.size(), file.size());
  // The window is refused at once, with the reason, and goes on without the page.
  std::vector<fs::path> waited;
  // Would note a wait if one were begun. The list staying empty shows that only a busy page is
  // waited for.
  doc.SetPageLockWait([&](const fs::path& wanted) -> std::optional<LockAttempt> {
    waited.push_back(wanted);
    return PageLock::Try(wanted);
  });
  EXPECT_FALSE(doc.OnOpenDocument(page.string()));
  EXPECT_TRUE(waited.empty());
  EXPECT_TRUE(Shown(PageLockFailedMessage(page, blocked.reason)));
  // Takes the folder away again, so the lock file's place is free.
  fs::remove(PageLock::FileOf(page));
}

// The wait for a page another writer holds is the front end's (the window retries on
// a timer and offers Cancel): what ended the wait decides, and giving up says nothing.
TEST_F(DocumentTest, TheWaitForAHeldPageIsTheFrontEndsAndCanBeGivenUp) {
  const fs::path mine = docs / "mine.htm";
  const fs::path other = docs / "other.htm";
  WriteImagePage(other, "other");
  Open(mine);
  std::optional<PageLock> held = PageLock::Acquire(other, std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  std::vector<fs::path> waited;
  // Returning nullopt means the user gave up, while a returned attempt is judged by its outcome.
  doc.SetPageLockWait([&](const fs::path& page) -> std::optional<LockAttempt> {
    waited.push_back(page);
    return std::nullopt;
  });
  EXPECT_FALSE(doc.OnOpenDocument(other.string()));
  // Asked once and for the page wanted, not for the one shown.
  EXPECT_EQ(waited, std::vector<fs::path>{other});
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(host.Location(), Url(mine));

  // The other writer lets go while the window waits: the page opens, locked.
  doc.SetPageLockWait([&](const fs::path& page) -> std::optional<LockAttempt> {
    // Released before the try, as the lock would otherwise still be found busy. The attempt
    // returned holds the lock the document then keeps.
    held.reset();
    return PageLock::Try(page);
  });
  EXPECT_TRUE(doc.OnOpenDocument(other.string()));
  EXPECT_EQ(host.Location(), Url(other));
  // Busy, because the document holds the lock it was handed by the wait.
  EXPECT_EQ(PageLock::Try(other).outcome, LockOutcome::Busy);

  // Still held when the wait ends: the busy message.
  held = PageLock::Acquire(mine, std::chrono::milliseconds(0));
  // Possible since the document moved to the other page and let this one go.
  ASSERT_TRUE(held);
  // A wait that ends with the page still busy hands back that attempt, which is a refusal with a
  // message, unlike nullopt.
  doc.SetPageLockWait([](const fs::path& page) -> std::optional<LockAttempt> { return PageLock::Try(page); });
  EXPECT_FALSE(doc.DoSave(mine.string()));
  EXPECT_EQ(doc.LastSave().result, CShowloomDoc::SaveReport::Result::Refused);
  EXPECT_TRUE(Shown("The page " + mine.string() + " is being changed by another Brimfold window or command."));
  // A Save As onto it given up is a cancelled save, not a refusal.
  prompter.shown.clear();
  doc.SetPageLockWait([](const fs::path&) -> std::optional<LockAttempt> { return std::nullopt; });
  EXPECT_FALSE(doc.DoSave(mine.string()));
  EXPECT_EQ(doc.LastSave().result, CShowloomDoc::SaveReport::Result::Cancelled);
  EXPECT_TRUE(prompter.shown.empty());
}

// Lock files live in the user's runtime folder, so a page whose name leaves no room
// beside it for anything longer still opens and is locked; its save fails with the
// save's own reason, never as a page another window keeps.
TEST_F(DocumentTest, APageWithTheLongestNameIsLockedAndNeverCalledBusy) {
  // 250 letters and ".htm" make 254 bytes. Where names may have 255, as on the usual Linux file
  // systems, a longer name for a lock or staging file beside the page cannot be made.
  const fs::path longName = docs / (std::string(250, 'p') + ".htm");
  fs::copy_file(docs / "mine.htm", longName);
  Open(longName);
  EXPECT_EQ(host.Location(), Url(longName));
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_FALSE(PageLock::Acquire(longName, std::chrono::milliseconds(0)));
  // A lock file beside the page would be hidden, so no name in the folder may begin with a dot.
  for (const fs::directory_entry& entry : fs::directory_iterator(docs))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  MakeDirty();
  EXPECT_FALSE(doc.DoSave(longName.string()));
  // One message and no more: the busy text must not appear beside the save's own.
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_TRUE(prompter.shown[0].text.starts_with("Unable to save document to ")) << prompter.shown[0].text;
}

// A file that cannot be opened as a page changes nothing: the page shown, its name,
// its changes in the working copy and its lock stay, and the user is told why.
TEST_F(DocumentTest, AFailedOpenKeepsThePageShownAndItsName) {
  const fs::path mine = docs / "mine.htm";
  Open(mine);
  MakeDirty();
  // Gives the failed opens something to lose: an open that cleaned up too early would drop this
  // folder and the changes with it.
  ASSERT_TRUE(doc.TakeWorkingCopy());
  const std::string work = doc.WorkPage();
  const fs::path picture = docs / "photo.htm";
  // A picture under a page's name, so the content and not the extension has to decide.
  WriteBytes(picture, JpegBytes(PatternImage(8, 8)));
  struct Case {
    fs::path path;
    std::string message;
  };
  // A missing file, a folder, and a file that is no page; the third has its own message because it
  // can be read.
  for (const Case& refused : {Case{docs / "no such page.htm", "Error: Unable to open : " + (docs / "no such page.htm").string()},
                              Case{docs, "Error: Unable to open : " + docs.string()},
                              Case{picture, "Error: The file is not an HTML page : " + picture.string()}}) {
    prompter.shown.clear();
    // Taken anew for each case, to show that not even a failed load was started.
    const int loads = Loads();
    EXPECT_FALSE(doc.OnOpenDocument(refused.path.string())) << refused.path;
    ASSERT_EQ(prompter.shown.size(), 1u) << refused.path;
    EXPECT_EQ(prompter.shown[0].text, refused.message);
    EXPECT_EQ(Loads(), loads) << "nothing was loaded";
    EXPECT_EQ(doc.PathName(), mine.string());
    EXPECT_EQ(doc.Title(), "mine.htm");
    EXPECT_EQ(doc.WorkPage(), work);
    EXPECT_TRUE(host.IsDirty());
    EXPECT_FALSE(PageLock::Acquire(mine, std::chrono::milliseconds(0))) << "the page stays locked";
  }
}

// A save that stops at a file it cannot write, whether the user ends it there or goes
// on, leaves the folder as it was: no page, no picture folder, no staging folder.
TEST_F(DocumentTest, AFailedSaveLeavesNothingBesideThePage) {
  Open(docs / "mine.htm");
  // An edit begun and accepted without a change is the short way to a working copy that the page
  // is shown from.
  ASSERT_TRUE(doc.BeginImageEdit(false));
  ASSERT_TRUE(doc.EndImageEdit(true));
  ASSERT_TRUE(doc.HasWorkingCopy());
  // The page still names this picture, so the save stops when it comes to it.
  fs::remove(fs::path(doc.WorkImages()) / "lamp.jpg");
  // Lists hidden entries too, so a leftover staging folder would show.
  const auto names = [&] {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(docs))
      found.insert(entry.path().filename().string());
    return found;
  };
  const std::set<std::string> before = names();
  // Going on past the missing picture does not rescue the save: both answers end in failure with
  // the folder untouched.
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    SCOPED_TRACE(answer == Answer::No ? "ended" : "gone on");
    prompter.shown.clear();
    prompter.script = {answer};
    EXPECT_FALSE(doc.DoSave((docs / "copy.htm").string()));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.front().text, "Error: Unable to save file : lamp.jpg.\nContinue with Save?");
    EXPECT_EQ(names(), before);
  }
}

TEST_F(DocumentTest, NewDocumentShowsTheTemplateUntitled) {
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(host.Location(), Url(templates / "default.htm"));
  // An untitled page has no path to save to, yet GetPagePath still tells where the shown content
  // came from.
  EXPECT_TRUE(doc.PathName().empty());
  EXPECT_EQ(doc.Title(), "Untitled");
  EXPECT_EQ(doc.GetPagePath(), (templates / "default.htm").string());
  EXPECT_FALSE(doc.HasWorkingCopy());
}

TEST_F(DocumentTest, MissingDefaultTemplateRevertsToTheFactoryOne) {
  // Storing a path that does not exist is accepted; the check comes when a new document needs the
  // file.
  ASSERT_TRUE(settings.SetDefaultTemplate((docs / "gone.htm").string()));
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(Shown("Error: The default template : " + (docs / "gone.htm").string() +
                    "\ncould not be found.\nBrimfold is reverting to the factory default template."));
  // The setting itself is rewritten, so the message does not return with the next new document.
  EXPECT_EQ(settings.GetDefaultTemplate(), settings.GetInternalDefaultTemplate());
  EXPECT_EQ(host.Location(), Url(settings.GetInternalDefaultTemplate()));
}

TEST_F(DocumentTest, TemplatesStayUntitledAndOutOfRecentFiles) {
  // The helper sets the path name as for any page; the document recognises the template and keeps
  // it as the source, not as its name.
  Open(templates / "default.htm");
  EXPECT_TRUE(doc.PathName().empty());
  EXPECT_EQ(doc.Title(), "Untitled");
  EXPECT_EQ(doc.SourceTemplate(), (templates / "default.htm").string());
  EXPECT_TRUE(recent.empty());
  Open(docs / "mine.htm");
  EXPECT_EQ(doc.PathName(), (docs / "mine.htm").string());
  EXPECT_EQ(doc.Title(), "mine.htm");
  // One entry: opening the template before added none.
  EXPECT_EQ(recent, std::vector<std::string>{(docs / "mine.htm").string()});
}

TEST_F(DocumentTest, SaveCopiesPageImagesAndSidecarAndReloadsFromThere) {
  Open(docs / "mine.htm");
  // Scroll and selection are set before the save, which reloads the page from its new place and
  // would lose them unless they were carried over.
  host.SetScrollTop(120);
  host.SelectImageByName("lamp.jpg");
  int loads = Loads();
  fs::path target = docs / "sub" / "copy.htm";
  fs::create_directories(target.parent_path());
  ASSERT_TRUE(doc.DoSave(target.string()));
  EXPECT_EQ(doc.PathName(), target.string());
  std::string saved = TestEnvironment::ReadFile(target);
  // The picture folder takes the new page's name, so the link changes from "./mine/" to "./copy/".
  EXPECT_NE(saved.find("src=\"./copy/lamp.jpg\""), std::string::npos);
  EXPECT_NE(saved.find("<title>Vintage lamp</title>"), std::string::npos);
  EXPECT_EQ(ReadBytes(target.parent_path() / "copy" / "lamp.jpg"), ReadBytes(docs / "mine" / "lamp.jpg"));
  EXPECT_TRUE(fs::exists(target.parent_path() / "copy.inf"));
  // Saved elsewhere: shown from there now, scroll and selection kept.
  EXPECT_EQ(Loads(), loads + 1);
  EXPECT_EQ(host.Location(), Url(target));
  EXPECT_EQ(host.GetScrollTop(), 120);
  EXPECT_EQ(host.GetSelectedImage(), "lamp.jpg");
  // Saving to the file shown does not reload it.
  ASSERT_TRUE(doc.DoFileSave());
  // Still one load more than before the first save, so the second added none.
  EXPECT_EQ(Loads(), loads + 1);
}

TEST_F(DocumentTest, SidecarTravelsWithThePageAndIsReadOnLoad) {
  Open(docs / "mine.htm");
  ImageRecord record;
  // The comma in the path is deliberate: it is also the separator in the sidecar, and the path
  // must come back whole.
  record.sourcePath = (env.Root() / "photos" / "lamp, big.jpg").string();
  record.sizeFactor = 0.5f;
  record.quality = 80;
  record.rotation = 90;
  record.outWidth = 32;
  record.outHeight = 24;
  images.SetRecord("lamp.jpg", record);
  ASSERT_TRUE(doc.DoSave((docs / "kept.htm").string()));
  auto lines = page::ReadImageSidecar(docs / "kept.inf");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  // 0.5 is written as 0.50, and the 1.00 and the 0 come from fields the test leaves at their
  // defaults.
  EXPECT_EQ(page::FormatSidecarLine(lines->front()), "lamp.jpg," + record.sourcePath + ",1.00,0.50,80,90,0,32,24\n");
  // The records are dropped first, so the values found after the open can only come from kept.inf.
  images.ClearImages();
  Open(docs / "kept.htm");
  ASSERT_NE(images.Find("lamp.jpg"), nullptr);
  EXPECT_EQ(images.Find("lamp.jpg")->quality, 80u);
  // The output path follows the page it was loaded with and is not taken from the line compared
  // above.
  EXPECT_EQ(images.Find("lamp.jpg")->outputPath, (docs / "kept" / "lamp.jpg").string());
}

TEST_F(DocumentTest, FailedCopyLeavesTheSavedPageAsItWas) {
  Open(docs / "mine.htm");
  TestEnvironment::WriteFile(docs / "old.htm", "the user's page");
  // Removed after the page was opened, so the page still lists a picture that can no longer be
  // copied.
  fs::remove(docs / "mine" / "lamp.jpg");
  EXPECT_FALSE(doc.DoSave((docs / "old.htm").string()));
  EXPECT_TRUE(Shown("Error: Unable to save file : lamp.jpg.\nContinue with Save?"));
  EXPECT_TRUE(Shown("Unable to save document to " + (docs / "old.htm").string() +
                    ". Please try file \"Save As\" to a different location."));
  // The old page was not replaced by a half-finished one, and the document keeps its former name
  // below.
  EXPECT_EQ(TestEnvironment::ReadFile(docs / "old.htm"), "the user's page");
  EXPECT_EQ(doc.PathName(), (docs / "mine.htm").string());
}

// The folder is made although nothing goes into it, so it exists beside the saved page whether or
// not that page has pictures.
TEST_F(DocumentTest, PageWithoutImagesStillGetsItsImageFolder) {
  TestEnvironment::WriteFile(docs / "plain.htm", "<html><body><p>Just text</p></body></html>");
  Open(docs / "plain.htm");
  ASSERT_TRUE(doc.DoSave((docs / "other.htm").string()));
  EXPECT_TRUE(fs::is_directory(docs / "other"));
  EXPECT_TRUE(fs::is_empty(docs / "other"));
}

TEST_F(DocumentTest, SavingOverUnchangedImagesCopiesNoneAgain) {
  // Counts progress lines that contain "Saving", which appear once for each picture copied: one
  // after the first save, still one after the second, two once the picture has changed.
  auto copies = [&] {
    return std::count_if(progress.calls.begin(), progress.calls.end(),
                         [](const std::string& c) { return c.find("Saving") != std::string::npos; });
  };
  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.DoSave((docs / "out.htm").string()));
  EXPECT_EQ(copies(), 1);
  // After a save the document shows the saved page, so the first one must be opened again for the
  // same source and target to meet.
  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.DoSave((docs / "out.htm").string()));
  EXPECT_EQ(copies(), 1);
  // A changed picture is copied again.
  WriteBytes(docs / "mine" / "lamp.jpg", JpegBytes(PatternImage(40, 30)));
  // Set three seconds past the saved copy's time, so the picture is plainly newer even where file
  // times are coarse.
  fs::last_write_time(docs / "mine" / "lamp.jpg", fs::last_write_time(docs / "out" / "lamp.jpg") + std::chrono::seconds(3));
  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.DoSave((docs / "out.htm").string()));
  EXPECT_EQ(copies(), 2);
  EXPECT_EQ(ReadBytes(docs / "out" / "lamp.jpg"), ReadBytes(docs / "mine" / "lamp.jpg"));
}

// A working copy takes the page's files by link; the pages saved from it own theirs:
// saved back, the picture is the page's own file again, and a copy saved under another
// name shares no file with the first page.
TEST_F(DocumentTest, SavedPagesShareNoFileWithEachOther) {
  // The number of names a file has on disk; 0 when it cannot be found, which matches neither
  // expected count.
  auto links = [](const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_nlink : 0;
  };
  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.BeginImageEdit(false));
  ASSERT_TRUE(doc.HasWorkingCopy());
  // Two names for one file: the page's own and the one in the working copy.
  EXPECT_EQ(links(fs::path(doc.WorkImages()) / "lamp.jpg"), 2u) << "the working copy links the page's picture";
  ASSERT_TRUE(doc.EndImageEdit(true));
  ASSERT_TRUE(doc.DoSave((docs / "other.htm").string()));
  EXPECT_FALSE(doc.HasWorkingCopy());
  // The working copy is gone and the other page has its own file, so one name is left on each.
  // With a shared file, overwriting one picture in place would change both pages.
  EXPECT_EQ(links(docs / "mine" / "lamp.jpg"), 1u);
  EXPECT_EQ(links(docs / "other" / "lamp.jpg"), 1u);
  EXPECT_EQ(ReadBytes(docs / "other" / "lamp.jpg"), ReadBytes(docs / "mine" / "lamp.jpg"));

  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.BeginImageEdit(false));
  ASSERT_TRUE(doc.EndImageEdit(true));
  ASSERT_TRUE(doc.DoSave((docs / "mine.htm").string()));
  // Saved over itself, the page must not stay tied to a folder that is thrown away.
  EXPECT_EQ(links(docs / "mine" / "lamp.jpg"), 1u);
}

// A save from a working copy takes the copy's picture folder whole; one that fails
// gives the folder back as it was, so the next save still finds every file there.
TEST_F(DocumentTest, AFailedSaveGivesTheWorkingCopyItsFolderBack) {
  Open(docs / "mine.htm");
  ASSERT_TRUE(doc.BeginImageEdit(false));
  ASSERT_TRUE(doc.EndImageEdit(true));
  // Kept as a path of its own, because the document forgets the folder once the last save
  // succeeds.
  const fs::path work = doc.WorkImages();
  // Read before the removal below, to put the picture back for the second save.
  const std::string bytes = ReadBytes(work / "lamp.jpg");
  auto files = [](const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      found[entry.path().filename().string()] = ReadBytes(entry.path());
    return found;
  };
  // The picture is nowhere to be had: the save stops at it.
  fs::remove(work / "lamp.jpg");
  fs::remove(docs / "mine" / "lamp.jpg");
  // Both folders are noted after the removal, since they must come back as they were when the save
  // began.
  const auto working = files(work);
  const auto saved = files(docs / "mine");
  const std::string page = TestEnvironment::ReadFile(docs / "mine.htm");
  EXPECT_FALSE(doc.DoSave((docs / "mine.htm").string()));
  EXPECT_TRUE(Shown("Error: Unable to save file : lamp.jpg.\nContinue with Save?"));
  // A link at this path would read the same through the file list, so it is ruled out separately:
  // the folder itself must be back.
  EXPECT_FALSE(fs::is_symlink(work));
  EXPECT_EQ(files(work), working);
  EXPECT_EQ(files(docs / "mine"), saved);
  EXPECT_EQ(TestEnvironment::ReadFile(docs / "mine.htm"), page);
  // Staging folders are found by their prefix, as the rest of such a name can vary.
  for (const fs::directory_entry& entry : fs::directory_iterator(docs))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".mine.htm.saving-")) << entry.path();

  // The same document saves again without being reopened, which works only if it still points to
  // the folder it got back.
  WriteBytes(work / "lamp.jpg", bytes);
  ASSERT_TRUE(doc.DoSave((docs / "mine.htm").string()));
  EXPECT_EQ(ReadBytes(docs / "mine" / "lamp.jpg"), bytes);
  EXPECT_FALSE(doc.HasWorkingCopy());
  EXPECT_FALSE(fs::exists(work));
}

TEST_F(DocumentTest, SavingIntoProgramFoldersIsRefused) {
  // The paths come from the settings, so the guard is tested against the folders the program
  // really uses.
  const std::pair<const char*, fs::path> cases[] = {
      {"templates", fs::path(settings.GetTemplateDirectory()) / "mine.htm"},
      {"clip art", fs::path(settings.GetClipArt()) / "mine.htm"},
      {"backgrounds", fs::path(settings.GetBackgroundsDirectory()) / "mine.htm"},
  };
  Open(docs / "mine.htm");
  for (const auto& [name, target] : cases) {
    prompter.shown.clear();
    dialog.asked.clear();
    EXPECT_FALSE(doc.DoSave(target.string())) << name;
    ASSERT_EQ(prompter.shown.size(), 1u) << name;
    EXPECT_EQ(prompter.shown[0].text, "Error: Saving to Brimfold template, background, or clipart folders\n"
                                      "is not allowed. Please save to a different location.");
    // No answer is queued, so the offered dialog is cancelled and the save ends as false after one
    // question.
    EXPECT_EQ(dialog.asked.size(), 1u) << name << ": Save As offered again";
    EXPECT_FALSE(fs::exists(target)) << name;
    EXPECT_EQ(doc.PathName(), (docs / "mine.htm").string()) << name;
  }
}

// The guard compares real folders: a link to the templates is refused, a sibling
// folder whose name only begins like it is allowed.
TEST_F(DocumentTest, ProgramFolderGuardUsesRealPaths) {
  Open(docs / "mine.htm");
  // By its text the target lies in the user's folder; only with the link resolved does it lie
  // among the templates.
  fs::create_directory_symlink(settings.GetTemplateDirectory(), docs / "shortcut");
  EXPECT_FALSE(doc.DoSave((docs / "shortcut" / "linked.htm").string()));
  EXPECT_TRUE(Shown("Error: Saving to Brimfold template, background, or clipart folders\n"
                    "is not allowed. Please save to a different location."));
  EXPECT_FALSE(fs::exists(fs::path(settings.GetTemplateDirectory()) / "linked.htm"));
  prompter.shown.clear();
  // The name is the template folder's with "_mine" after it, so a comparison of path beginnings
  // would refuse it wrongly. The folder does not exist yet, and the save makes it.
  fs::path sibling = fs::path(settings.GetTemplateDirectory()).string() + "_mine";
  EXPECT_TRUE(doc.DoSave((sibling / "ok.htm").string()));
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_TRUE(fs::exists(sibling / "ok.htm"));
}

TEST_F(DocumentTest, ReadOnlyTargetIsRefusedAndSaveAsOfferedAgain) {
  Open(docs / "mine.htm");
  fs::path locked = docs / "locked.htm";
  TestEnvironment::WriteFile(locked, "keep me");
  // No write permission is left for anyone, which is the state the message speaks of.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Without an extension and with a blank, so the answer must pass through the name rule and
  // becomes "free_page.htm".
  dialog.answers.push_back((docs / "free page").string());
  // True, because the save counts as done once the second place works.
  ASSERT_TRUE(doc.DoSave(locked.string()));
  EXPECT_TRUE(Shown("Error: " + locked.string() + " is read only. \n\nPlease save to a different location."));
  EXPECT_EQ(TestEnvironment::ReadFile(locked), "keep me");
  EXPECT_TRUE(fs::exists(docs / "free_page.htm"));
  EXPECT_EQ(doc.PathName(), (docs / "free_page.htm").string());
  // The folder is remembered from the place really saved to.
  EXPECT_EQ(settings.GetLastSaveDir(), docs.string());
}

TEST_F(DocumentTest, CancelledImageEditWithoutWorkingCopyReloadsTheOwnFile) {
  struct Case {
    const char* name;
    bool untitled;
  };
  // Both start without a working copy, but the second has no path name, so the page to return to
  // must come from the template.
  for (Case c : {Case{"user file", false}, Case{"template", true}}) {
    fs::path own = c.untitled ? templates / "default.htm" : docs / "mine.htm";
    if (c.untitled)
      ASSERT_TRUE(doc.OnNewDocument());
    else
      Open(own);
    ASSERT_TRUE(doc.BeginImageEdit(false));
    ASSERT_TRUE(doc.HasWorkingCopy()) << c.name;
    // Noted before the edit ends, when the document no longer knows the folder.
    std::string editFolder = doc.WorkFolder();
    EXPECT_EQ(host.Location(), Url(doc.WorkPage())) << c.name;
    EXPECT_TRUE(fs::exists(fs::path(doc.WorkImages()) / "lamp.jpg")) << c.name;
    // A change to lose: going back must not be stopped by it or ask about it.
    MakeDirty();
    EXPECT_TRUE(doc.EndImageEdit(false));
    EXPECT_EQ(host.Location(), Url(own)) << c.name;
    EXPECT_FALSE(doc.HasWorkingCopy()) << c.name;
    EXPECT_FALSE(fs::exists(editFolder)) << c.name;
  }
}

TEST_F(DocumentTest, ImageEditOkKeepsTheWorkingCopyAndDropsTheSnapshot) {
  Open(docs / "mine.htm");
  // This and the next line put the page into a working copy before the edit, so the edit has an
  // earlier state to keep as its snapshot.
  ASSERT_TRUE(doc.TakeWorkingCopy());
  ASSERT_TRUE(doc.SaveAndReload(false));
  std::string first = doc.WorkFolder();
  ASSERT_TRUE(doc.BeginImageEdit(false));
  // The edit works in a new folder and leaves the earlier one alone, to have something to return
  // to on Cancel.
  EXPECT_EQ(doc.PrevFolder(), first);
  // Shows a separate page with the pictures; the working page stays the one the edit ends on.
  ASSERT_TRUE(doc.ShowLargeImagePage());
  std::string large = TestEnvironment::ReadFile(doc.LargeImagePage());
  EXPECT_NE(large.find("<img BFID=\"UI\" src=\"./mine/lamp.jpg\">"), std::string::npos);
  EXPECT_EQ(host.Location(), Url(doc.LargeImagePage()));
  EXPECT_TRUE(doc.EndImageEdit(true));
  EXPECT_TRUE(doc.LargeImagePage().empty());
  EXPECT_EQ(host.Location(), Url(doc.WorkPage()));
  EXPECT_TRUE(doc.PrevFolder().empty());
  // Once accepted, the edit can no longer be undone from the snapshot, so its folder is removed
  // and the new copy stays.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(doc.WorkPage()));
}

TEST_F(DocumentTest, ImageEditBeforeAnyPageWaitsForTheLoad) {
  // True means accepted, not begun: with no page loaded there is nothing to copy, and the edit is
  // queued as one piece of waiting work.
  ASSERT_TRUE(doc.BeginImageEdit(false));
  EXPECT_FALSE(doc.HasWorkingCopy());
  EXPECT_EQ(doc.WaitingForLoad(), 1u);
  // The load reports back inside this call, the queued edit runs, and it makes the working copy
  // from the page that has just arrived.
  doc.LoadPage((docs / "mine.htm").string(), false);
  EXPECT_TRUE(doc.HasWorkingCopy());
  EXPECT_TRUE(images.InEdit());
  // The edit has moved the view on from the file asked for to the copy made of it.
  EXPECT_EQ(host.Location(), Url(doc.WorkPage()));
}

TEST_F(DocumentTest, PageStepRunsInAWorkingCopyAndLeavesTheUserFile) {
  Open(docs / "mine.htm");
  std::string user = TestEnvironment::ReadFile(docs / "mine.htm");
  fs::path folderSeen;
  {
    // The session lives in its own block, so the checks below see the document after it has ended.
    EditSession edit(doc);
    ASSERT_TRUE(edit.Active());
    // The step gets the page and the picture folder of the working copy, which is where a step
    // that adds files must put them.
    ASSERT_TRUE(edit.Run([&](page::JHtmlPage& page, const fs::path& folder) {
      folderSeen = folder;
      page.Doc().Body()->SetAttribute("bgcolor", "#FFEECC");
      // Marks the changed attribute as something to save. The flag is clear again after Commit.
      page.SetDirty(true);
    }));
    ASSERT_TRUE(edit.Commit());
  }
  ASSERT_TRUE(doc.HasWorkingCopy());
  EXPECT_EQ(folderSeen, fs::path(doc.WorkImages()));
  EXPECT_EQ(host.Location(), Url(doc.WorkPage()));
  EXPECT_NE(TestEnvironment::ReadFile(doc.WorkPage()).find("bgcolor=\"#FFEECC\""), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(doc.WorkImages()) / "lamp.jpg"));
  // Compared with the text read before the step, so any write to the user's file shows.
  EXPECT_EQ(TestEnvironment::ReadFile(docs / "mine.htm"), user);
  EXPECT_FALSE(host.IsDirty());
}

// A page of the user's own names its pictures relative to itself, with or without
// "./": the working copy takes each of them, so the relinked page shows them.
TEST_F(DocumentTest, WorkingCopyTakesPicturesNamedRelativeToThePage) {
  // Three spellings: a subfolder, "./", and a detour through "..". The first and third are the
  // same file, so two pictures are expected and not three.
  TestEnvironment::WriteFile(docs / "plain.htm", "<html><body><img src=\"photos/red.jpg\"><img src=\"./blue.jpg\">"
                                                 "<img src=\"photos/../photos/red.jpg\"></body></html>");
  fs::create_directories(docs / "photos");
  WriteBytes(docs / "photos" / "red.jpg", JpegBytes(PatternImage(32, 24)));
  WriteBytes(docs / "blue.jpg", JpegBytes(PatternImage(24, 32)));
  Open(docs / "plain.htm");
  {
    // No step is run; making the working copy is enough to gather the pictures.
    EditSession edit(doc);
    ASSERT_TRUE(edit.Active());
    ASSERT_TRUE(edit.Commit());
  }
  // They are found by bare name: "photos/red.jpg" lands directly in the picture folder, without
  // its subfolder.
  for (const char* picture : {"red.jpg", "blue.jpg"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(doc.WorkImages()) / picture)) << picture;
  EXPECT_FALSE(Shown("Error: Unable to save file : red.jpg.\nContinue with Save?"));
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DocumentTest, PreviewInBrowserSavesAWorkingCopyAndOpensIt) {
  Open(docs / "mine.htm");
  doc.PreviewInBrowser();
  EXPECT_EQ(opened.back(), (docs / "mine.htm").string()) << "unchanged: the file itself";
  // The file on disk is now behind the page, so opening it would show the old content. A working
  // copy is saved and opened instead.
  MakeDirty();
  doc.PreviewInBrowser();
  ASSERT_TRUE(doc.HasWorkingCopy());
  EXPECT_EQ(opened.back(), doc.WorkPage());
  EXPECT_TRUE(fs::exists(fs::path(doc.WorkImages()) / "lamp.jpg"));
}

TEST_F(DocumentTest, SaveInPreviewWritesTheWorkingCopyAsItIs) {
  ASSERT_TRUE(doc.OnNewDocument());
  MakeDirty();
  doc.PreviewInBrowser();
  std::string workFolder = doc.WorkFolder();
  // Both answers are needed: Yes to the question about saving, then a name, because the page came
  // from a template and has none.
  prompter.script = {Answer::Yes};
  dialog.answers.push_back((docs / "shop.htm").string());
  // The preview has already written the page and its pictures, so the save takes the working
  // copy's files.
  doc.PromptSaveChanges(true);
  EXPECT_NE(TestEnvironment::ReadFile(docs / "shop.htm").find("src=\"./shop/lamp.jpg\""), std::string::npos);
  EXPECT_TRUE(fs::exists(docs / "shop" / "lamp.jpg"));
  EXPECT_TRUE(fs::exists(docs / "shop.inf"));
  EXPECT_FALSE(fs::exists(workFolder));
  // The copy was used up by the save, so there is nothing left to write as it is.
  EXPECT_FALSE(doc.SaveWorkingCopyAsIs());
}

TEST_F(DocumentTest, MakeDefaultPage) {
  ASSERT_TRUE(doc.OnNewDocument());
  doc.MakeDefaultPage();
  EXPECT_EQ(settings.GetDefaultTemplate(), (templates / "default.htm").string());
  // A changed untitled page: Cancel stores and shows nothing more.
  ASSERT_TRUE(settings.SetDefaultTemplate((docs / "mine.htm").string()));
  MakeDirty();
  prompter.shown.clear();
  doc.MakeDefaultPage();
  EXPECT_EQ(settings.GetDefaultTemplate(), (docs / "mine.htm").string());
  // After Cancel neither a second question nor a confirmation follows.
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "File has been modified and must be saved before it becomes the default.");
}

TEST_F(DocumentTest, GuardsAskOnlyWithAnOpenConnectionWhileUploading) {
  FakeFtp ftp;
  FakeTaskPane pane;
  doc.SetFtpState(&ftp);
  doc.SetTaskPane(&pane);
  struct Case {
    const char* name;
    bool uploading;
    FtpState state;
    std::optional<std::string> question;
  };
  // Both conditions must hold before anything is asked, and a busy connection gets the stronger
  // wording.
  const Case cases[] = {
      {"not uploading", false, FtpState::Idle, std::nullopt},
      {"not connected", true, FtpState::NotConnected, std::nullopt},
      {"connected", true, FtpState::Idle, "File operation will cause server to disconnect. Continue?"},
      {"busy", true, FtpState::Busy, "File operation will cause all operations to abort and server to disconnect. Continue?"},
  };
  for (const Case& c : cases) {
    pane.checked = c.uploading ? std::set<TaskButton>{TaskButton::UploadToWeb} : std::set<TaskButton>{};
    ftp.state = c.state;
    prompter.shown.clear();
    // The && calls the guard here only where a question is expected, and the last branch calls it
    // otherwise, so each case asks exactly once. No answer is scripted, and the guard returns
    // false.
    EXPECT_FALSE(c.question && doc.ConfirmFileOperation()) << c.name;
    if (c.question) {
      ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
      EXPECT_EQ(prompter.shown[0].text, *c.question) << c.name;
    } else {
      EXPECT_TRUE(doc.ConfirmFileOperation()) << c.name;
      EXPECT_TRUE(prompter.shown.empty()) << c.name;
    }
  }
  // Yes on Save stops the running operation, then disconnects.
  prompter.script = {Answer::Yes};
  // The state is still Busy from the last case, which is why Stop is expected before Disconnect.
  EXPECT_TRUE(doc.ConfirmSave());
  EXPECT_EQ(ftp.calls, (std::vector<std::string>{"Stop", "Disconnect"}));
  // No on a task button unchecks it.
  pane.checked.insert(TaskButton::AddImages);
  // No answer is left in the script, so this counts as No.
  EXPECT_FALSE(doc.ConfirmServerDisconnect(TaskButton::AddImages));
  EXPECT_FALSE(pane.IsChecked(TaskButton::AddImages));
  // Going to the upload button does not leave the upload, so it needs no question even while busy.
  EXPECT_TRUE(doc.ConfirmServerDisconnect(TaskButton::UploadToWeb));
}

TEST_F(DocumentTest, DecliningTheDisconnectOnOpenLeavesEverything) {
  FakeFtp ftp;
  FakeTaskPane pane;
  doc.SetFtpState(&ftp);
  doc.SetTaskPane(&pane);
  Open(docs / "mine.htm");
  // Taken before the upload button is checked, to have a working copy that a declined open could
  // lose.
  ASSERT_TRUE(doc.TakeWorkingCopy());
  pane.checked = {TaskButton::UploadToWeb};
  ftp.state = FtpState::Idle;
  std::string work = doc.WorkFolder();
  // The question gets no scripted answer and is declined; both calls must stop before they touch
  // the page, its name or its working folder.
  EXPECT_FALSE(doc.OnOpenDocument((templates / "default.htm").string()));
  EXPECT_FALSE(doc.OnNewDocument());
  EXPECT_EQ(doc.PathName(), (docs / "mine.htm").string());
  EXPECT_EQ(doc.WorkFolder(), work);
  EXPECT_EQ(host.Location(), Url(docs / "mine.htm"));
}

TEST_F(DocumentTest, SaveWhileTheServerViewIsShownWaitsForThePage) {
  FakeFtp ftp;
  FakeTaskPane pane;
  doc.SetFtpState(&ftp);
  doc.SetTaskPane(&pane);
  Open(docs / "mine.htm");
  pane.checked = {TaskButton::UploadToWeb};
  // Remembers which page to bring back, as the view goes away in the next line.
  doc.SetUploadPage(doc.PathName(), docs.string());
  doc.SetPageHost(nullptr);
  // What the main frame does on "Choose theme": the view is set first, then the page is loaded
  // into it.
  pane.bringBack = [&] {
    doc.SetPageHost(&host);
    doc.LoadPage(doc.UploadPage(), false);
  };
  fs::path target = docs / "later.htm";
  // With no view the save cannot read the page, so it waits, asks for "Choose theme", and runs
  // when that load reports back. All of it happens inside this call.
  ASSERT_TRUE(doc.OnSaveDocument(target.string()));
  EXPECT_TRUE(pane.IsChecked(TaskButton::ChooseTheme));
  // Zero shows that the save has really run and is not still queued behind a true result.
  EXPECT_EQ(doc.WaitingForLoad(), 0u);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::exists(docs / "later" / "lamp.jpg"));
}

TEST_F(DocumentTest, FileDialogFolderMemory) {
  ASSERT_TRUE(settings.SetLastOpenDir((docs / "opened").string()));
  // Takes precedence over the remembered folder, for one dialog.
  manager.SetInitialFolderOnce("/once");
  dialog.answers = {std::nullopt, (docs / "mine.htm").string()};
  EXPECT_FALSE(manager.DoPromptFileName("", "Open", FileDialogMode::Open));
  // Used up although the dialog was cancelled, so the second dialog falls back to the last open
  // folder.
  EXPECT_TRUE(manager.InitialFolderOnce().empty());
  EXPECT_EQ(manager.DoPromptFileName("", "Open", FileDialogMode::Open), (docs / "mine.htm").string());
  ASSERT_EQ(dialog.asked.size(), 2u);
  EXPECT_EQ(dialog.asked[0].folder, "/once");
  EXPECT_EQ(dialog.asked[1].folder, (docs / "opened").string());
  // The folder of the chosen file is stored, while the cancelled dialog stored nothing.
  EXPECT_EQ(settings.GetLastOpenDir(), docs.string());
}

// A view whose loads finish when the test says: the engine drops a load that a newer
// one replaces and reports only the newest.
class DeferredHost : public CorePageHost {
public:
  using CorePageHost::CorePageHost;
  // Notes the request and reports nothing, so the document goes on waiting.
  void LoadPage(const std::string& path) override { requested.push_back(path); }
  void Finish() {
    // Needs at least one request. The path is copied and the list cleared before the real load,
    // because that load runs the waiting work, which may ask for another page; clearing afterwards
    // would drop that request.
    std::string last = requested.back();
    requested.clear();
    // The base version is named, as a plain call would only note the request again.
    CorePageHost::LoadPage(last);
  }
  std::vector<std::string> requested;
};

TEST_F(DocumentTest, WorkWaitingForASupersededLoadRunsAfterTheNewerOne) {
  DeferredHost deferred{settings, images, prompter, progress};
  deferred.SetLoadedHandler([this] { doc.OnPageLoaded(); });
  doc.SetPageHost(&deferred);
  std::vector<std::string> ran;
  // Neither piece of work may run yet, and the second load must not push out the work of the
  // first.
  doc.LoadPage((templates / "default.htm").string(), false, [&] { ran.push_back("first " + deferred.Location()); });
  doc.LoadPage((docs / "mine.htm").string(), false, [&] { ran.push_back("second " + deferred.Location()); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(doc.WaitingForLoad(), 2u);
  deferred.Finish();
  // Both report the second page: the first one never arrived, but its work still runs, in the
  // order given.
  EXPECT_EQ(ran, (std::vector<std::string>{"first " + Url(docs / "mine.htm"), "second " + Url(docs / "mine.htm")}));
  EXPECT_EQ(doc.WaitingForLoad(), 0u);
  // Work attached while the waiting work runs belongs to the next load.
  doc.LoadPage((docs / "mine.htm").string(), false, [&] {
    // Asked for from inside running work. It must join a fresh list, or it would run at once
    // against a page that is not loaded yet.
    doc.LoadPage((templates / "default.htm").string(), false, [&] { ran.push_back("nested"); });
  });
  deferred.Finish();
  // The outer work has run and noted nothing itself; the nested work waits for the second Finish.
  EXPECT_EQ(ran.size(), 2u);
  deferred.Finish();
  EXPECT_EQ(ran.back(), "nested");
  // The deferred host is local and goes away before the document, so the document is given back
  // the fixture's host.
  doc.SetPageHost(&host);
}

// Work given to a load while no page view is there (the server view is shown) is not
// dropped: it runs after the next load.
TEST_F(DocumentTest, WorkGivenWithoutAPageViewRunsAfterTheNextLoad) {
  doc.SetPageHost(nullptr);
  std::vector<std::string> ran;
  // The work is kept, but the page asked for is not loaded later.
  doc.LoadPage((docs / "mine.htm").string(), true, [&] { ran.push_back("waited " + host.Location()); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(doc.WaitingForLoad(), 1u);
  doc.SetPageHost(&host);
  doc.LoadPage((templates / "default.htm").string(), false);
  // The template is named, so the work ran after the load that really took place and not for the
  // page it was given with.
  EXPECT_EQ(ran, (std::vector<std::string>{"waited " + Url(templates / "default.htm")}));
}

} // namespace
} // namespace brimfold::test
