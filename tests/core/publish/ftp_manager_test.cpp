/*
 * Drives JFtpManager against real FTP, FTPS and SSH servers on this machine and checks four
 * things: what the user is shown, what the browser view is told, what the session log says, and
 * what lies on disk afterwards. A test starts a server, which fixes the port for its bookmark,
 * makes a manager, queues operations and then pumps events with RunUntilIdle until the queue is
 * empty. The fixture holds the bookmarks and the recording prompter, progress and view, which
 * outlive each manager a test makes. Derived fixtures add a page to post, a throttled upload, a
 * certificate or an SSH server.
 */
#include "FtpTestServer.h"
#include "SshTestServer.h"
#include "TestEnvironment.h"

#include "base/Settings.h"
#include "publish/FtpManagerConnection.h"
#include "publish/JFtpManager.h"
#include "publish/WebFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include <arpa/inet.h>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FtpTestServer;
using test::TestEnvironment;

// The manager is given server folders with backslashes, while bookmarks here hold them with
// slashes: "/srv/www" becomes "\srv\www".
std::string Backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// An operation as "<command code> <its first path>" ("6 \\www").
std::string Describe(const FtpOperation& op) {
  // Picks the field that says most about each kind of operation. The last branch takes kinds with
  // a `folder`; a new kind without one stops the build here until it gets its own branch.
  std::string what = std::visit(
      [](const auto& kind) -> std::string {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, ftp::Connect>) return kind.bookmark;
        else if constexpr (std::is_same_v<T, ftp::DeleteFile>) return kind.file;
        else if constexpr (std::is_same_v<T, ftp::Disconnect>) return kind.automatic ? "auto" : "";
        else if constexpr (std::is_same_v<T, ftp::ReceiveFile>) return kind.remote;
        else if constexpr (std::is_same_v<T, ftp::ReceiveFiles>) return kind.mask;
        else if constexpr (std::is_same_v<T, ftp::Rename>) return kind.from;
        else if constexpr (std::is_same_v<T, ftp::SendFile> || std::is_same_v<T, ftp::SendFiles>) return kind.local;
        else return kind.folder;
      },
      op.op);
  // A listing of the root reads "10 \", an automatic disconnect "8 auto".
  return std::to_string(static_cast<int>(op.Command())) + " " + what;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  // The same size and seed give the same bytes every time, so a test can check a file later by
  // making its content again.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Records what the manager tells the browser view.
class RecordingView : public FtpBrowserView {
public:
  void OnConnected(const std::string& bookmark, const std::string& folder) override {
    calls.push_back("connected " + bookmark + " " + folder);
  }
  void OnDisconnected() override { calls.push_back("disconnected"); }
  void OnFolderListed(const std::string& folder) override { calls.push_back("listed " + folder); }
  void OnFilesReceived(bool folder) override { calls.push_back(folder ? "received folder" : "received file"); }
  // Clearing is not recorded, so rows pile up over several listings.
  void ClearRemoteFiles() override {}
  // One row per file as "folder|name|type|size", for example "\www|index.htm|0|5"; type 0 is a
  // file and 1 a folder. The unnamed text is left out of the row.
  void AddRemoteFile(const std::string& name, int type, const std::string&, std::int64_t size,
                     const std::string& folder) override {
    rows.push_back(folder + "|" + name + "|" + std::to_string(type) + "|" + std::to_string(size));
  }
  void SelectRemoteFolder(const std::string& folder) override { calls.push_back("select " + folder); }
  void MergeSubFolders(const std::string& folder, const std::vector<std::string>& names) override {
    calls.push_back("merge " + folder + " " + std::to_string(names.size()));
  }
  void AppendLogLine(const std::string& line) override { log.push_back(line); }
  std::string PagePath() const override { return pagePath; }
  std::string PageFolder() const override { return pageFolder; }

  // Lines sent start with "> " and replies with "< ". The match is on the beginning, so "> LIST
  // /www" would also find the listing of a folder below it.
  bool Logged(const std::string& prefix) const {
    for (const auto& line : log)
      if (line.starts_with(prefix))
        return true;
    return false;
  }

  std::vector<std::string> calls, rows, log;
  // What the view answers when asked about the open page; empty unless a test sets it.
  std::string pagePath, pageFolder;
};

class FtpManagerTest : public ::testing::Test {
protected:
  // Most bookmarks point at /www, so the folder has to be there before a test connects.
  FtpManagerTest() { fs::create_directories(Root() / "www"); }

  // The server sees a subfolder alone, which leaves room beside it for upload sources, downloads
  // and key files that must not be served.
  fs::path Root() const { return env.Root() / "served"; }

  // The stored password is given in clear: these tests decipher with the identity.
  void StartServer(long throttle = 0, fs::path certificate = {}, bool listOnly = false) {
    // The values follow the order of the fields in Options; the last one is the folder that may
    // not be changed, here none.
    server = std::make_unique<FtpTestServer>(FtpTestServer::Options{Root(), "seller", "s3cret-Pass", throttle,
                                                                    std::move(certificate), listOnly, {}});
    AddBookmark("shop", "127.0.0.1", server->Port(), "/www");
  }

  // Needs the port, which is known once the server runs, so servers are started before their
  // bookmarks are added. A name used twice replaces the earlier bookmark.
  void AddBookmark(const std::string& name, const std::string& host, int port, const std::string& folder,
                   const std::string& password = "s3cret-Pass") {
    ServerBookmark b;
    b.name = name;
    b.server = host;
    b.port = port;
    b.login = "seller";
    b.password = password;
    b.serverFolder = folder;
    b.webFolder = "http://example.com/~seller";
    b.order = static_cast<int>(bookmarks.size());
    bookmarks[name] = b;
  }

  void MakeManager(FtpComponent::Options options = {}) {
    // These two replace whatever the caller passed. Both are shorter than PumpUntil's 15 seconds,
    // so a server that does not answer is reported by the manager before the test gives up.
    options.connectTimeout = 5s;
    options.responseTimeout = 10s;
    // The manager asks the fixture's map each time it needs a bookmark, so one changed after this
    // call still counts.
    manager = std::make_unique<JFtpManager>(
        JSettings(), prompter, progress,
        [this](const std::string& name) -> std::optional<ServerBookmark> {
          auto found = bookmarks.find(name);
          return found == bookmarks.end() ? std::nullopt : std::optional<ServerBookmark>(found->second);
        },
        [](const std::string& hex) -> std::optional<std::string> { return hex; },
        std::make_unique<FtpComponent>(options));
    // The view belongs to the fixture, so what it recorded stays when a test makes a second
    // manager.
    manager->SetView(&view);
  }

  FtpState State() { return manager->Component()->State(); }

  // Drains events until `done` holds; fails the test after `limit`.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Tested before the first round, so a condition that already holds returns without handling
    // any events.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "timed out waiting for the FTP manager";
        return false;
      }
      manager->ProcessEvents(50ms);
    }
    return true;
  }
  bool RunUntilIdle() {
    // An empty queue is not enough, as the component may still be at work on the last command. A
    // failed connection also ends the wait with true, so tests look at State() afterwards.
    return PumpUntil([this] { return manager->Queue().empty() && (State() == FtpState::NotConnected || State() == FtpState::Idle); });
  }

  // Connects to `bookmark` twice, asked about trusting the server: No, then Yes.
  // Each time the question names `fingerprint`; "Yes" connects.
  void TrustWhenAsked(const std::string& bookmark, const std::string& fingerprint,
                      const std::function<void()>& makeManager) {
    // No comes first: were it Yes, the server would already be remembered and the second round
    // would not ask.
    for (Answer answer : {Answer::No, Answer::Yes}) {
      // A new manager for each answer, so the second round starts unconnected and has to read what
      // was remembered.
      makeManager();
      manager->SetAskToTrustHosts(true);
      prompter.shown.clear();
      prompter.script = {answer};
      manager->Connect(bookmark, "");
      ASSERT_TRUE(RunUntilIdle());
      // After No a further message may follow the question, so the count is open and the first
      // text is the one checked.
      ASSERT_GE(Shown().size(), 1u);
      EXPECT_TRUE(prompter.shown[0].question);
      EXPECT_NE(Shown()[0].find(fingerprint), std::string::npos) << Shown()[0];
      EXPECT_EQ(State(), answer == Answer::Yes ? FtpState::Idle : FtpState::NotConnected);
    }
  }

  bool ConnectAndWait(const std::string& bookmark = "shop") {
    manager->Connect(bookmark, "");
    // False for a wait that timed out as well as for a connection that was refused.
    return RunUntilIdle() && State() == FtpState::Idle;
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& s : prompter.shown)
      texts.push_back(s.text);
    return texts;
  }

  // Members go in reverse order: the manager first, while the server, the view and the prompter it
  // uses still exist, and the environment with its folder last.
  TestEnvironment env;
  test::RecordingPrompter prompter;
  test::RecordingProgress progress;
  RecordingView view;
  std::map<std::string, ServerBookmark> bookmarks;
  std::unique_ptr<FtpTestServer> server;
  std::unique_ptr<JFtpManager> manager;
};

TEST_F(FtpManagerTest, ConnectListsTheBookmarkFolder) {
  TestEnvironment::WriteFile(Root() / "www" / "index.htm", "hello");
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  EXPECT_EQ(manager->CurrentBookmark(), "shop");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"connected shop \\www", "listed \\www"}));
  // The bookmark's "/www" reaches the view as "\www", and the size is the 5 bytes of "hello".
  EXPECT_EQ(view.rows, (std::vector<std::string>{"\\www|index.htm|0|5"}));
}

TEST_F(FtpManagerTest, ListsWithListWhenTheServerHasNoMlsd) {
  TestEnvironment::WriteFile(Root() / "www" / "my photo.jpg", "12345678");
  fs::create_directories(Root() / "www" / "shop");
  // The third argument takes MLSD and MLST away from the server, so names and sizes have to be
  // read from LIST lines. The space in "my photo.jpg" must not cut the name short there.
  StartServer(0, {}, true);
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  EXPECT_TRUE(view.Logged("> LIST /www"));
  // The server may list in any order, so the rows are sorted before they are compared.
  std::sort(view.rows.begin(), view.rows.end());
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0], "\\www|my photo.jpg|0|8");
  EXPECT_TRUE(view.rows[1].starts_with("\\www|shop|1|")) << view.rows[1]; // a folder's size is the file system's
}

TEST_F(FtpManagerTest, AskingUploadDecidesEachExistingNameBeforeSending) {
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  fs::create_directories(env.Root() / "up" / "pics");
  TestEnvironment::WriteFile(env.Root() / "up" / "pics" / "a.jpg", "new picture");
  TestEnvironment::WriteFile(env.Root() / "up" / "page.htm", "new page");
  TestEnvironment::WriteFile(env.Root() / "up" / "fresh.txt", "fresh");
  // The folder "pics" and the file "page.htm" are there already; "fresh.txt" is not.
  fs::create_directories(Root() / "www" / "pics");
  TestEnvironment::WriteFile(Root() / "www" / "pics" / "a.jpg", "old picture");
  TestEnvironment::WriteFile(Root() / "www" / "page.htm", "old page");
  std::vector<std::string> asked;
  // One answer for each expected question. A third question would make at() throw and so fail the
  // test.
  std::vector<OverwriteChoice> answers = {{OverwriteAnswer::Rename, false}, {OverwriteAnswer::Skip, false}};
  // Records the new name offered with each question, which counts up before the extension: "page
  // (2).htm".
  manager->SetOverwriteQuestion([&](const std::string&, const std::string& renamed) {
    asked.push_back(renamed);
    return answers.at(asked.size() - 1);
  });
  const std::string up = (env.Root() / "up").string();
  manager->QueueUpload({up + "/pics", up + "/page.htm", up + "/fresh.txt"}, "\\www", "\\www",
                       JFtpManager::Existing::Ask);
  ASSERT_TRUE(RunUntilIdle());
  // The text behind << is evaluated when the check fails, that is, when there is at least one
  // message to show.
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // Asked about the two that exist, in order; the new name goes without a question.
  EXPECT_EQ(asked, (std::vector<std::string>{"pics (2)", "page (2).htm"}));
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "pics (2)" / "a.jpg"), "new picture");
  // Renaming the folder sends all of it under the new name, so the picture of the same name in the
  // old folder stays as it was.
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "pics" / "a.jpg"), "old picture");
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "page.htm"), "old page");
  EXPECT_FALSE(fs::exists(Root() / "www" / "page (2).htm"));
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "fresh.txt"), "fresh");

  // When the folder cannot be listed, nothing goes unchecked.
  asked.clear();
  // "\gone" does not exist, so the listing that would tell which names are taken fails. One error
  // is shown, no question is put, and neither file nor folder is made.
  manager->QueueUpload({up + "/fresh.txt"}, "\\gone", "\\www", JFtpManager::Existing::Ask);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_FALSE(fs::exists(Root() / "gone"));
}

TEST_F(FtpManagerTest, SessionLogMasksThePassword) {
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  EXPECT_TRUE(view.Logged("> USER seller"));
  EXPECT_TRUE(view.Logged("> PASS ********"));
  // The server's 230 shows that the login went through, so the real password was sent and just the
  // log has the stars.
  EXPECT_TRUE(view.Logged("< 230"));
  for (const auto& line : view.log)
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(FtpManagerTest, WrongPasswordIsReportedAndDropsTheQueue) {
  StartServer();
  AddBookmark("wrong", "127.0.0.1", server->Port(), "/www", "not-the-password");
  MakeManager();
  // The sub folder puts more work behind the connect, which must not be left in the queue after
  // the refused login.
  manager->Connect("wrong", "my shop");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  EXPECT_TRUE(manager->Queue().empty());
  ASSERT_EQ(Shown().size(), 1u);
  const std::string text = Shown()[0];
  EXPECT_TRUE(text.starts_with("Error: ")) << text;
  EXPECT_NE(text.find("530 Authentication failed."), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;
  EXPECT_EQ(text.find("not-the-password"), std::string::npos);
  // The server was reached and answered, so the hint about a missing connection would mislead and
  // must not appear.
  EXPECT_EQ(text.find("Possible causes"), std::string::npos);
}

TEST_F(FtpManagerTest, ClosedPortNamesPossibleCauses) {
  // No server is started here; the port was free a moment ago and nothing listens on it.
  AddBookmark("closed", "127.0.0.1", FtpTestServer::ClosedPort(), "/www");
  MakeManager();
  manager->Connect("closed", "");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].starts_with("Error: ")) << Shown()[0];
  EXPECT_TRUE(Shown()[0].ends_with("\nPossible causes: No Internet connection or Bookmark mistake."))
      << Shown()[0];
}

TEST_F(FtpManagerTest, UnknownHostIsNotLocated) {
  // Names ending in ".invalid" are reserved and never resolve.
  AddBookmark("nowhere", "no-such-host.invalid", 21, "/www");
  MakeManager();
  manager->Connect("nowhere", "");
  // The name is looked up on the component's worker, never on the caller's thread.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error: Unable to locate FTP server. Possible causes:\nComputer not "
                                               "connected to Internet or typo in FTP server name"}));
}

TEST_F(FtpManagerTest, ExistingFolderWithSuppressErrorGivesNoPrompt) {
  fs::create_directories(Root() / "www" / "existing");
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  // The flag makes "already there" no error, which lets a folder be asked for without looking
  // first. The same call without it, below, shows the server's 550. The session stays open both
  // times.
  manager->QueueCreateFolder("\\www\\existing", true);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty());
  manager->QueueCreateFolder("\\www\\existing", false);
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].starts_with("Error: ")) << Shown()[0];
  EXPECT_NE(Shown()[0].find("550"), std::string::npos) << Shown()[0];
  EXPECT_EQ(State(), FtpState::Idle);
}

// Nothing is connected here, so the queued operations stay where they are and can be read.
TEST_F(FtpManagerTest, QueueCreateFoldersQueuesEveryLevel) {
  MakeManager();
  struct Case {
    std::string root, sub;
    std::vector<std::string> queued;
  };
  // Every level gets its own operation, from the top down: "/www/" with "a/b" gives \www, \www\a
  // and \www\a\b. Slashes turn into backslashes, a trailing one goes, and a space becomes "_". The
  // root "\" itself is not created, and a root without a leading separator is not queued by
  // itself.
  for (const Case& c : {Case{"\\www", "my shop", {"\\www", "\\www\\my_shop"}},
                        Case{"/www/", "a/b", {"\\www", "\\www\\a", "\\www\\a\\b"}},
                        Case{"\\", "shop", {"\\shop"}},
                        Case{"www", "a", {"www\\a"}},
                        Case{"", "", {}}}) {
    // Empties the queue, so that each case sees its own operations alone.
    manager->Abort(true);
    int count = manager->QueueCreateFolders(c.root, c.sub, true);
    std::vector<std::string> targets;
    for (const auto& op : manager->Queue()) {
      ASSERT_TRUE(op->As<ftp::CreateFolder>());
      EXPECT_TRUE(op->As<ftp::CreateFolder>()->suppressError);
      targets.push_back(op->As<ftp::CreateFolder>()->folder);
    }
    EXPECT_EQ(targets, c.queued) << c.root << " + " << c.sub;
    EXPECT_EQ(count, static_cast<int>(c.queued.size()));
  }
}

// Adds a page with three pictures of 20000 bytes each and the list of its files. The tests change
// that list, the files or the page between posts and look at what is sent.
class QuickPostTest : public FtpManagerTest {
protected:
  QuickPostTest() {
    pageFolder = env.Root() / "pages";
    page = pageFolder / "lamp.htm";
    // The page names "lamp/a.jpg", which is not in the list: what gets sent follows from `files`,
    // not from the HTML.
    TestEnvironment::WriteFile(page, "<html><body><img src=\"lamp/a.jpg\"></body></html>");
    for (int i = 0; i < 3; ++i) {
      fs::path image = pageFolder / "lamp" / ("photo" + std::to_string(i) + ".jpg");
      TestEnvironment::WriteFile(image, RandomBytes(20000, static_cast<unsigned>(i)));
      // The key is the bare file name and the value the full path on this machine.
      files.files.SetAt(image.filename().string(), image.string());
    }
  }

  void Post(const std::string& typed) {
    // The folder is cleaned as typed input first: "my shop/2004" is stored as "my_shop\2004".
    ASSERT_EQ(manager->QuickPost(page.string(), &files, "shop", CleanTypedSubFolder(typed)),
              JFtpManager::QuickPostResult::Queued);
    ASSERT_TRUE(RunUntilIdle());
  }

  std::string UploadList() { return TestEnvironment::ReadFile(JSettings().GetUploadList()); }

  fs::path pageFolder, page;
  PageFiles files;
};

TEST_F(QuickPostTest, PostsThePageAndItsFilesAndRecordsTheAddress) {
  StartServer();
  MakeManager();
  // Posting must work with no browser view attached.
  manager->SetView(nullptr);
  // Queued directly and not through Post, because the operations are inspected before the first
  // events are handled.
  ASSERT_EQ(manager->QuickPost(page.string(), &files, "shop", CleanTypedSubFolder("my shop/2004")),
            JFtpManager::QuickPostResult::Queued);
  std::vector<std::string> head;
  for (std::size_t i = 0; i < 10; ++i)
    head.push_back(Describe(*manager->Queue()[i]));
  // Connect, then create the bookmark's folder and both levels below it, then go down level by
  // level, and at last create the picture folder "lamp".
  EXPECT_EQ(head, (std::vector<std::string>{"1 shop", "6 \\www", "6 \\www\\my_shop", "6 \\www\\my_shop\\2004",
                                            "10 \\www", "3 \\www\\my_shop", "10 \\www\\my_shop",
                                            "3 \\www\\my_shop\\2004", "10 \\www\\my_shop\\2004",
                                            "6 \\www\\my_shop\\2004\\lamp"}));
  // The post opened the connection itself, so it also closes it at the end; compare the test that
  // posts while already connected.
  EXPECT_EQ(Describe(*manager->Queue().back()), "8 auto");
  ASSERT_TRUE(RunUntilIdle());

  EXPECT_EQ(Shown(), (std::vector<std::string>{"Your web page has been posted to the Internet!"}));
  EXPECT_EQ(State(), FtpState::NotConnected);
  EXPECT_EQ(manager->CurrentBookmark(), "");
  fs::path target = Root() / "www" / "my_shop" / "2004";
  EXPECT_EQ(TestEnvironment::ReadFile(target / "lamp.htm"), TestEnvironment::ReadFile(page));
  // Compared with == inside EXPECT_TRUE, so a failure prints the path and not 20000 random bytes.
  for (const auto& [key, path] : files.files)
    EXPECT_TRUE(TestEnvironment::ReadFile(target / "lamp" / fs::path(path).filename()) ==
                TestEnvironment::ReadFile(path))
        << path;
  EXPECT_EQ(JSettings().GetDefaultUploadFolder(), "my_shop\\2004");

  // One line per post: the page's path and its web address, each in quotes. The address is the
  // bookmark's web folder with the sub folder appended, with slashes.
  std::string first = "\"" + page.string() + "\" \"http://example.com/~seller/my_shop/2004\"\n";
  EXPECT_EQ(UploadList(), first);
  EXPECT_EQ(manager->GetUploadAddress(page.string()), "http://example.com/~seller/my_shop/2004");

  prompter.shown.clear();
  Post("my shop/2004");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Your web page has been posted to the Internet!"}));
  // Posting to the same place again adds no second line.
  EXPECT_EQ(UploadList(), first);

  Post("sale");
  EXPECT_TRUE(fs::exists(Root() / "www" / "sale" / "lamp" / "photo2.jpg"));
  // A new address goes in front of the older one, which is kept.
  EXPECT_EQ(UploadList(), "\"" + page.string() + "\" \"http://example.com/~seller/sale\"\n" + first);
}

// What the server was asked to store and delete, as "STOR /path" and "DELE /path":
// the pictures (in the map's order, sorted here) before the page, deletions last.
std::vector<std::string> Stored(const RecordingView& view) {
  std::vector<std::string> stored;
  for (const auto& line : view.log)
    if (line.starts_with("> STOR ") || line.starts_with("> DELE "))
      stored.push_back(line.substr(2));
  // The sort stops at the first entry that is not a stored picture. The page's place is therefore
  // still checked: if it were sent before a picture, that picture would stay behind it and the
  // comparison would fail.
  auto pictures = std::find_if(stored.begin(), stored.end(), [](const std::string& s) { return s.find("/lamp/") == std::string::npos || !s.starts_with("STOR"); });
  std::sort(stored.begin(), pictures);
  return stored;
}

TEST_F(QuickPostTest, FolderTheServerWillNotWriteIsNotPosted) {
  fs::create_directories(Root() / "www" / "locked");
  // The folder exists and can be listed, but the server refuses every change in it with 550.
  server = std::make_unique<FtpTestServer>(FtpTestServer::Options{Root(), "seller", "s3cret-Pass", 0, {}, false,
                                                                  Root() / "www" / "locked"});
  AddBookmark("shop", "127.0.0.1", server->Port(), "/www");
  // Whatever is answered to the questions, the outcome is the same.
  for (Answer answer : {Answer::Ok, Answer::Cancel}) {
    // A new manager for each answer, so the second round takes nothing over from the first.
    MakeManager();
    prompter.shown.clear();
    // Ten equal answers, so however many questions came up, each would get the same one.
    prompter.script = std::vector<Answer>(10, answer);
    Post("locked");
    ASSERT_TRUE(manager->LastPost());
    EXPECT_EQ(manager->LastPost()->status, PostStatus::Incomplete);
    EXPECT_EQ(manager->LastPost()->sent, 0u);
    ASSERT_EQ(Shown().size(), 1u) << Shown()[1];
    const std::string text = Shown()[0];
    EXPECT_TRUE(text.starts_with("Error: The web page was not posted completely.")) << text;
    EXPECT_NE(text.find("lamp/photo0.jpg: 550 Not enough privileges."), std::string::npos) << text;
    // The page is not put up over pictures that did not arrive.
    EXPECT_NE(text.find("lamp.htm: not sent"), std::string::npos) << text;
    EXPECT_EQ(text.find("posted to the Internet"), std::string::npos) << text;
    // An address is recorded for a post that arrived. After this one there is no upload list, and
    // the page has no address.
    EXPECT_FALSE(fs::exists(JSettings().GetUploadList()));
    EXPECT_FALSE(manager->GetUploadAddress(page.string()));
    EXPECT_TRUE(fs::is_empty(Root() / "www" / "locked"));
    EXPECT_EQ(State(), FtpState::NotConnected);
  }
}

TEST_F(QuickPostTest, RepublishSendsOnlyWhatChangedPicturesFirst) {
  StartServer();
  MakeManager();
  Post("sale");
  ASSERT_EQ(manager->LastPost()->status, PostStatus::Complete);
  // Three pictures and the page.
  EXPECT_EQ(manager->LastPost()->sent, 4u);
  EXPECT_EQ(Stored(view), (std::vector<std::string>{"STOR /www/sale/lamp/photo0.jpg", "STOR /www/sale/lamp/photo1.jpg",
                                                    "STOR /www/sale/lamp/photo2.jpg", "STOR /www/sale/lamp.htm"}));

  // One picture changed, one is no longer used, one is new.
  TestEnvironment::WriteFile(*files.files.Lookup("photo1.jpg"), RandomBytes(20000, 99));
  // The picture leaves the list while its file stays on disk; the list decides what belongs to the
  // page.
  files.files.RemoveKey("photo2.jpg");
  fs::path added = pageFolder / "lamp" / "photo3.jpg";
  TestEnvironment::WriteFile(added, RandomBytes(1000, 3));
  files.files.SetAt("photo3.jpg", added.string());
  TestEnvironment::WriteFile(page, "<html><body><img src=\"lamp/photo3.jpg\"></body></html>");
  view.log.clear();
  prompter.shown.clear();
  // Answers the question whether the picture no longer used may be deleted from the server.
  prompter.script = {Answer::Yes};
  Post("sale");
  ASSERT_EQ(manager->LastPost()->status, PostStatus::Complete);
  // Sent are photo1, photo3 and the page; photo0 is the one left unchanged.
  EXPECT_EQ(manager->LastPost()->sent, 3u);
  EXPECT_EQ(manager->LastPost()->unchanged, 1u);
  EXPECT_EQ(Stored(view), (std::vector<std::string>{"STOR /www/sale/lamp/photo1.jpg", "STOR /www/sale/lamp/photo3.jpg",
                                                    "STOR /www/sale/lamp.htm", "DELE /www/sale/lamp/photo2.jpg"}));
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_NE(Shown()[0].find("\n  photo2.jpg\n"), std::string::npos) << Shown()[0];
  EXPECT_EQ(Shown()[1], "Your web page has been posted to the Internet!");
  EXPECT_FALSE(fs::exists(Root() / "www" / "sale" / "lamp" / "photo2.jpg"));
  EXPECT_TRUE(TestEnvironment::ReadFile(Root() / "www" / "sale" / "lamp" / "photo1.jpg") == RandomBytes(20000, 99));

  // Nothing changed: nothing is sent; everything: all of it again.
  view.log.clear();
  Post("sale");
  EXPECT_TRUE(Stored(view).empty());
  EXPECT_EQ(manager->LastPost()->status, PostStatus::Complete);
  view.log.clear();
  // The option sends everything whether changed or not: photo0, photo1, photo3 and the page make
  // 4.
  ASSERT_EQ(manager->QuickPost(page.string(), &files, "shop", "sale", PostOptions{true}),
            JFtpManager::QuickPostResult::Queued);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Stored(view).size(), 4u);
}

TEST_F(QuickPostTest, ProgressCountsTheBytesOfThePost) {
  // Larger than the loopback socket buffers can hold, and four times the throttle's
  // allowance: the server lets its first allowance through at once and pauses only
  // after later ones, so the upload takes seconds however fast the machine is.
  constexpr std::int64_t kPhotoBytes = 16 << 20;
  // The server is held to 4 MiB per second, a quarter of the photo's size.
  StartServer(4 << 20);
  MakeManager();
  TestEnvironment::WriteFile(pageFolder / "lamp" / "photo0.jpg", RandomBytes(static_cast<std::size_t>(kPhotoBytes), 5));
  Post("");
  ASSERT_EQ(manager->LastPost()->status, PostStatus::Complete);
  const auto& transfers = progress.transfers;
  ASSERT_GE(transfers.size(), 4u);
  // The large photo, the other two of 20000 bytes each, and the page as it is on disk.
  const std::int64_t total = kPhotoBytes + 2 * 20000 + static_cast<std::int64_t>(fs::file_size(page));
  // Starts at the second report, since each is compared with the one before it: the total is fixed
  // from there on and the bytes done never go down.
  for (std::size_t i = 1; i < transfers.size(); ++i) {
    EXPECT_EQ(transfers[i].allTotal, total);
    EXPECT_GE(transfers[i].allDone, transfers[i - 1].allDone);
  }
  EXPECT_EQ(transfers.back().allDone, total);
  // Speed and time left cannot be known in every report, so one with both during the large photo
  // is enough.
  EXPECT_TRUE(std::any_of(transfers.begin(), transfers.end(), [](const TransferStatus& t) {
    return t.bytesPerSecond > 0 && t.secondsLeft > 0 && t.fileName == "photo0.jpg";
  }));
}

TEST_F(QuickPostTest, WhileConnectedStaysConnectedWithoutPrompt) {
  StartServer();
  MakeManager();
  // The view has the posted page open, as it would when the user posts from the browser.
  view.pagePath = page.string();
  ASSERT_TRUE(ConnectAndWait());
  // With no sub folder typed, the page goes straight into /www and its address is the bookmark's
  // web folder alone.
  Post("");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(State(), FtpState::Idle);
  EXPECT_TRUE(fs::exists(Root() / "www" / "lamp.htm"));
  EXPECT_TRUE(fs::exists(Root() / "www" / "lamp" / "photo0.jpg"));
  EXPECT_EQ(manager->GetUploadAddress(page.string()), "http://example.com/~seller");
}

TEST_F(QuickPostTest, RefusesWithoutFilesOrOnAnotherServer) {
  StartServer();
  // Same host and port as "shop" under another name and folder, so the refusal below cannot come
  // from comparing addresses.
  AddBookmark("other", "127.0.0.1", server->Port(), "/");
  MakeManager();
  // Refused before anything is queued, so the next step can still connect.
  EXPECT_EQ(manager->QuickPost(page.string(), nullptr, "shop", ""), JFtpManager::QuickPostResult::NoPageFiles);
  ASSERT_TRUE(ConnectAndWait("other"));
  EXPECT_EQ(manager->QuickPost(page.string(), &files, "shop", ""), JFtpManager::QuickPostResult::OtherServer);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Error: There are no current project files unable to send.",
                         "Error: you are currently connected to a different FTP server.\nPlease disconnect and "
                         "try again."}));
}

TEST_F(FtpManagerTest, DeletesNestedFolderDepthFirst) {
  fs::path del = Root() / "www" / "old";
  TestEnvironment::WriteFile(del / "a.txt", "a");
  TestEnvironment::WriteFile(del / "sub" / "b.txt", "b");
  TestEnvironment::WriteFile(del / "sub" / "deep" / "c.txt", "c");
  fs::create_directories(del / "empty");
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  view.calls.clear();
  // FTP removes empty folders alone, so the manager has to list the tree and remove the contents
  // of a folder before the folder itself.
  manager->QueueDeleteFolders({"\\www\\old"});
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(fs::exists(del));
  EXPECT_TRUE(fs::exists(Root() / "www"));
  std::vector<std::string> removed;
  for (const auto& line : view.log)
    if (line.starts_with("> RMD ") || line.starts_with("> DELE "))
      removed.push_back(line.substr(2));
  // Position of a command in the log; one that was never sent gets the position past the end, so
  // it cannot pass as coming before another.
  auto at = [&removed](const std::string& what) {
    return std::find(removed.begin(), removed.end(), what) - removed.begin();
  };
  // Three files and four folders: "old", "sub", "deep" and "empty".
  EXPECT_EQ(removed.size(), 7u);
  EXPECT_LT(at("DELE /www/old/sub/deep/c.txt"), at("RMD /www/old/sub/deep"));
  EXPECT_LT(at("RMD /www/old/sub/deep"), at("RMD /www/old/sub"));
  EXPECT_EQ(removed.back(), "RMD /www/old");
  // The view hears of the parent's new listing alone, not of the listings made on the way through
  // the tree.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"listed \\www"}));
}

TEST_F(FtpManagerTest, DownloadsFoldersAndFiles) {
  TestEnvironment::WriteFile(Root() / "www" / "album" / "x.jpg", RandomBytes(5000, 1));
  TestEnvironment::WriteFile(Root() / "www" / "album" / "inner" / "y.jpg", RandomBytes(7000, 2));
  TestEnvironment::WriteFile(Root() / "www" / "top.txt", "top");
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  fs::path dest = env.Root() / "downloads";
  fs::create_directories(dest);
  // Folders come first and single files second. A folder is made again by its own name inside the
  // destination, with its subfolders.
  manager->QueueDownload({"\\www\\album"}, {"\\www\\top.txt"}, dest.string());
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(TestEnvironment::ReadFile(dest / "album" / "x.jpg") == RandomBytes(5000, 1));
  EXPECT_TRUE(TestEnvironment::ReadFile(dest / "album" / "inner" / "y.jpg") == RandomBytes(7000, 2));
  EXPECT_EQ(TestEnvironment::ReadFile(dest / "top.txt"), "top");
  EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "received folder"), view.calls.end());
  EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "received file"), view.calls.end());
}

TEST_F(FtpManagerTest, FailedDownloadKeepsTheLocalFile) {
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  fs::path dest = env.Root() / "downloads";
  // A local file of the same name, whose content has to survive when the server has no such file.
  TestEnvironment::WriteFile(dest / "gone.txt", "mine");
  manager->QueueDownload({}, {"\\www\\gone.txt"}, dest.string());
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("550"), std::string::npos) << Shown()[0];
  EXPECT_EQ(TestEnvironment::ReadFile(dest / "gone.txt"), "mine");
  // One entry in the folder means that no half-received file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
}

TEST_F(FtpManagerTest, UnsafeServerNamesAreNotDownloaded) {
  TestEnvironment::WriteFile(Root() / "www" / "evil" / "good.txt", "good");
  // On Linux a backslash is an ordinary character, so the server really can hold a file of this
  // name. To the manager it separates folders, and the name would lead out of the destination.
  TestEnvironment::WriteFile(Root() / "www" / "evil" / "..\\..\\escape.txt", "bad");
  StartServer();
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  fs::path dest = env.Root() / "downloads";
  fs::create_directories(dest);
  // The name arrives in two ways, through the folder's listing and as a file asked for by itself,
  // hence two messages.
  manager->QueueDownload({"\\www\\evil"}, {"\\www\\evil\\..\\..\\escape.txt"}, dest.string());
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(Shown().size(), 2u);
  for (const auto& text : Shown())
    EXPECT_NE(text.find("is not a safe local file name; it was not received."), std::string::npos) << text;
  // The file on the server does not match, as its whole name is "..\..\escape.txt"; a plain
  // "escape.txt" would mean that the name had been followed.
  for (const auto& entry : fs::recursive_directory_iterator(env.Root()))
    EXPECT_NE(entry.path().filename(), "escape.txt") << entry.path();
  // Refusing a name leaves the session open.
  EXPECT_EQ(State(), FtpState::Idle);
}

TEST_F(FtpManagerTest, EmptyFolderListingDoesNotStallTheQueue) {
  StartServer();
  // Without a folder in the bookmark there is no path to list, and the queue must still run to its
  // end.
  AddBookmark("bare", "127.0.0.1", server->Port(), "");
  MakeManager();
  manager->Connect("bare", "");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::Idle);
  EXPECT_TRUE(manager->Queue().empty());
  EXPECT_EQ(manager->CurrentBookmark(), "bare");
}

TEST_F(FtpManagerTest, QueueEdgeCases) {
  StartServer();
  AddBookmark("root", "127.0.0.1", server->Port(), "/");
  MakeManager();
  manager->Connect("root", "");
  // Connect changes the state before it returns, so a second call at once already finds it
  // connecting.
  ASSERT_EQ(State(), FtpState::Connecting);
  std::size_t queued = manager->Queue().size();
  manager->Connect("root", ""); // still connecting: nothing happens
  EXPECT_EQ(manager->Queue().size(), queued);
  // Reports are given by hand here, to test how they are matched with the head of the queue, which
  // is the connect at this point.
  manager->OnCommandCompleted(FtpCommand::ListFolder, FtpResult::Ok); // not the head's code: ignored
  EXPECT_EQ(manager->Queue().size(), queued);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty());

  // On an open connection with the root "/" only the listing of "\" is queued; it waits.
  manager->QueueConnectFolders("root", "");
  ASSERT_EQ(manager->Queue().size(), 1u);
  EXPECT_EQ(Describe(*manager->Queue()[0]), "10 \\");
  EXPECT_EQ(manager->Queue()[0]->startCount, 0);
  // A failure reported for the unstarted head belongs to an earlier command: the head starts.
  manager->OnCommandCompleted(FtpCommand::ListFolder, FtpResult::ConnectionLost);
  EXPECT_EQ(manager->Queue()[0]->startCount, 1);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty());

  manager->Connect("root", "");
  // Refused even for the bookmark already connected.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Error: Currently connected to a server. Please disconnect before "
                                               "connecting to a different server."}));
  manager->Disconnect();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  // With nothing connected this gives a message and queues nothing to wait for.
  manager->Disconnect();
  EXPECT_EQ(Shown().back(), "Error: Not currently connected to server.");
}

TEST_F(FtpManagerTest, SessionEndedByTheServerIsOpenedAgainOnce) {
  const fs::path drop = env.Root() / "drop-sessions";
  // The last field names a trigger file. When it appears, the server ends all open sessions the
  // way its idle timeout does.
  server = std::make_unique<FtpTestServer>(FtpTestServer::Options{Root(), "seller", "s3cret-Pass", 0, {}, false, {}, drop});
  AddBookmark("shop", "127.0.0.1", server->Port(), "/www");
  MakeManager();
  ASSERT_TRUE(ConnectAndWait());
  auto endSessions = [&] {
    TestEnvironment::WriteFile(drop, "");
    // The server deletes the trigger after ending the sessions, so its disappearance tells that
    // they are over.
    return PumpUntil([&] { return !fs::exists(drop); });
  };
  // A refresh after the server's idle timeout, and an upload after another.
  ASSERT_TRUE(endSessions());
  view.calls.clear();
  manager->QueueChangeFolder("\\www", ftp::FolderSource::List);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // The session was opened again without telling the view: there is no "disconnected" or
  // "connected" among the calls.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"select \\www", "listed \\www"}));
  EXPECT_TRUE(view.Logged("< 421 Control connection timed out."));
  ASSERT_TRUE(endSessions());
  TestEnvironment::WriteFile(env.Root() / "note.txt", "after the timeout");
  manager->QueueUpload({(env.Root() / "note.txt").string()}, "\\www", "\\www");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "after the timeout");
  EXPECT_EQ(State(), FtpState::Idle);
  EXPECT_EQ(manager->CurrentBookmark(), "shop");

  // A keep-alive is said to an idle session, and is no operation of the queue.
  manager->KeepAlive();
  // Checked before any events are handled, while the keep-alive is still under way.
  EXPECT_TRUE(manager->Queue().empty());
  ASSERT_TRUE(PumpUntil([&] { return view.Logged("> NOOP") && State() == FtpState::Idle; }));
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
}

// Starts an upload that is slow enough for a test to step in while it runs.
class SlowTransferTest : public FtpManagerTest {
protected:
  void StartUpload() {
    // At 256 KiB per second the 8 MiB take about 32 seconds, far longer than the tests need to
    // interrupt them.
    StartServer(256 * 1024);
    MakeManager();
    ASSERT_TRUE(ConnectAndWait());
    big = env.Root() / "big.bin";
    TestEnvironment::WriteFile(big, RandomBytes(8 * 1024 * 1024, 7));
    manager->QueueUpload({big.string()}, "\\www", "\\www");
    // The command must have gone out first; the 200 ms after it let some of the data across, so
    // that a partial file exists.
    ASSERT_TRUE(PumpUntil([this] { return view.Logged("> STOR "); }));
    manager->ProcessEvents(200ms);
  }
  fs::path big;
};

TEST_F(SlowTransferTest, StopIsNoErrorAndRemovesThePartialFile) {
  StartUpload();
  auto started = std::chrono::steady_clock::now();
  manager->Abort(false);
  ASSERT_TRUE(RunUntilIdle());
  // Far below the 32 seconds of the full upload, so the transfer was cut off and did not run to
  // its end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(view.log.back(), "Stopped");
  EXPECT_TRUE(view.Logged("> DELE /www/big.bin"));
  EXPECT_FALSE(fs::exists(Root() / "www" / "big.bin"));
  EXPECT_EQ(State(), FtpState::Idle);
  // The stop must leave a session that still works, so a listing follows. With this source the
  // folder is listed without being selected in the view.
  view.calls.clear();
  manager->QueueChangeFolder("\\www", ftp::FolderSource::Other);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"listed \\www"}));
}

TEST_F(SlowTransferTest, DisconnectWhileBusyAbortsThenDisconnects) {
  StartUpload();
  // Answers the one expected question with OK, which aborts the upload.
  prompter.script = {Answer::Ok};
  manager->Disconnect();
  // The upload under way stays at the head until it has stopped; the disconnect waits behind it.
  ASSERT_EQ(manager->Queue().size(), 2u);
  EXPECT_TRUE(manager->Queue()[1]->As<ftp::Disconnect>());
  ASSERT_TRUE(RunUntilIdle());
  // The stopped transfer is no error: the disconnect follows without a question.
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Warning: There are still pending server operations.\n Press OK to abort pending "
                         "operations and disconnect immediately,\n Press Cancel to stay connected."}));
  EXPECT_EQ(State(), FtpState::NotConnected);
  EXPECT_EQ(view.calls.back(), "disconnected");
  EXPECT_EQ(manager->CurrentBookmark(), "");
}

TEST_F(SlowTransferTest, ServerDroppingTheConnectionEndsTheSession) {
  StartUpload();
  // The server process dies during the transfer, so no reply of any kind follows.
  server->Kill();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  // One lost connection gives one message, although the upload and the session both end with it.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].starts_with("Error: ")) << Shown()[0];
  EXPECT_EQ(view.calls.back(), "disconnected");
  EXPECT_EQ(manager->CurrentBookmark(), "");
  EXPECT_TRUE(manager->Queue().empty());
}

class FtpsTest : public FtpManagerTest {
protected:
  void SetUp() override {
    certificate = env.Root() / "server.pem";
    // Makes a self-signed certificate for "localhost", valid for a day. The key goes to one file
    // and the certificate to another with ".crt" added.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                          "-addext subjectAltName=DNS:localhost -keyout '" +
                          certificate.string() + "' -out '" + certificate.string() + ".crt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The server wants both in one file, so the certificate is appended to the key. The ".crt"
    // file stays as it is, for clients that check against it.
    TestEnvironment::WriteFile(certificate, TestEnvironment::ReadFile(certificate) +
                                                TestEnvironment::ReadFile(certificate.string() + ".crt"));
    StartServer(0, certificate);
    AddBookmark("secure", "ftps://localhost", server->Port(), "/www");
  }
  fs::path certificate;
};

TEST_F(FtpsTest, SendsOverTlsWithAVerifiedCertificate) {
  FtpComponent::Options options;
  // A self-signed certificate is its own authority, so naming it as the CA file makes the check
  // succeed without a question.
  options.caFile = certificate.string() + ".crt";
  MakeManager(options);
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(State(), FtpState::Idle) << (Shown().empty() ? "" : Shown()[0]);
  EXPECT_TRUE(view.Logged("> AUTH TLS"));
  TestEnvironment::WriteFile(env.Root() / "note.txt", "over tls");
  manager->QueueUpload({(env.Root() / "note.txt").string()}, "\\www", "\\www");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "over tls");
}

// The certificate's SHA-256 fingerprint as openssl prints it ("AB:CD:...").
std::string OpensslFingerprint(const fs::path& certificate) {
  std::string out;
  FILE* pipe = popen(("openssl x509 -noout -fingerprint -sha256 -in '" + certificate.string() + "'").c_str(), "r");
  char buffer[256];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  pclose(pipe);
  // openssl prints the name of the digest, "=" and the pairs; what follows the "=" up to the
  // line's end is kept.
  out = out.substr(out.find('=') + 1);
  return out.substr(0, out.find('\n'));
}

TEST_F(FtpsTest, UnknownCertificateIsRefusedWithItsFingerprintAndHowToTrustIt) {
  MakeManager();
  // Yes lies ready on purpose: if a question did come up, the connection would be made and the
  // test would fail.
  prompter.script = {Answer::Yes, Answer::Yes};
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  ASSERT_EQ(Shown().size(), 1u);
  const std::string text = Shown()[0];
  EXPECT_FALSE(prompter.shown[0].question) << "never trusted without asking: " << text;
  const std::string fingerprint = "SHA256:" + OpensslFingerprint(certificate.string() + ".crt");
  EXPECT_NE(text.find("SHA-256 fingerprint: " + fingerprint), std::string::npos) << text << "\n" << fingerprint;
  EXPECT_NE(text.find("Subject: CN=localhost"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Valid from \\d{4}-\\d\\d-\\d\\d to \\d{4}-\\d\\d-\\d\\d")))
      << text;
  // The message gives the complete option to type, with the very fingerprint it has just shown.
  EXPECT_NE(text.find("--trust-certificate " + fingerprint), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(TrustedCertificates::DefaultFile()));
}

TEST_F(FtpsTest, CertificateTrustedWhenAskedIsRememberedAndAChangeIsTold) {
  const std::string fingerprint = "SHA256:" + OpensslFingerprint(certificate.string() + ".crt");
  TrustWhenAsked("secure", fingerprint, [this] { MakeManager(); });
  // Remembered: no question the next time, and files go over the trusted session.
  MakeManager();
  manager->SetAskToTrustHosts(true);
  prompter.shown.clear();
  ASSERT_TRUE(ConnectAndWait("secure"));
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  TestEnvironment::WriteFile(env.Root() / "note.txt", "over trusted tls");
  manager->QueueUpload({(env.Root() / "note.txt").string()}, "\\www", "\\www");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "over trusted tls");

  // Another certificate there now: told, and refused until it is trusted in turn.
  FtpCertificate other;
  // Overwrites what was remembered for this host and port, so the real certificate now looks like
  // a changed one.
  other.server = "localhost:" + std::to_string(server->Port());
  // 95 characters is the length of a printed SHA-256 fingerprint: 32 pairs and 31 colons.
  other.fingerprint = "SHA256:" + std::string(95, 'A');
  ASSERT_TRUE(TrustedCertificates(TrustedCertificates::DefaultFile()).Trust(other));
  // A changed certificate is told either way. With asking on, the text is a question and can be
  // answered; with it off, it is a plain refusal.
  for (bool ask : {false, true}) {
    MakeManager();
    manager->SetAskToTrustHosts(ask);
    prompter.shown.clear();
    prompter.script = {Answer::No};
    manager->Connect("secure", "");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(State(), FtpState::NotConnected);
    ASSERT_GE(Shown().size(), 1u);
    EXPECT_EQ(prompter.shown[0].question, ask);
    EXPECT_NE(Shown()[0].find("is not the one you trusted before"), std::string::npos) << Shown()[0];
    EXPECT_NE(Shown()[0].find(fingerprint), std::string::npos) << Shown()[0];
  }
}

TEST_F(FtpsTest, FingerprintVouchedForBeforehandIsTrustedAndRemembered) {
  FtpComponent::Options options;
  // The form without "SHA256:" in front, as openssl gives it, has to be accepted too.
  options.trustFingerprint = OpensslFingerprint(certificate.string() + ".crt"); // as openssl prints it
  MakeManager(options);
  ASSERT_TRUE(ConnectAndWait("secure"));
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // This manager is not given the fingerprint, so it connects by what the first one remembered.
  MakeManager();
  ASSERT_TRUE(ConnectAndWait("secure"));
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // A fingerprint of another certificate vouches for nothing.
  fs::remove(TrustedCertificates::DefaultFile());
  options.trustFingerprint = "SHA256:" + std::string(95, 'B');
  MakeManager(options);
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
}

class SftpTest : public FtpManagerTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(test::SshTestServer::Available()) << "openssh-server is not installed (scripts/setup.sh)";
    ssh = std::make_unique<test::SshTestServer>(env.Root() / "sshd");
    knownHosts = env.Root() / "known_hosts";
    ServerBookmark b;
    b.name = "secure";
    b.server = "sftp://127.0.0.1";
    b.port = ssh->Port();
    b.login = ssh->User();
    // The login goes by the key file, so the bookmark has no password.
    b.password = kNoPassword;
    b.keyFile = ssh->UserKey().string();
    // sshd shows the real file system and not a root of its own, so the folder is a full path,
    // unlike "/www" for the FTP server.
    b.serverFolder = (Root() / "www").string();
    b.webFolder = "https://example.com/~seller";
    bookmarks[b.name] = b;
  }
  void MakeSftpManager() {
    FtpComponent::Options options;
    // Keeps the tests away from the known_hosts file of whoever runs them.
    options.knownHostsFile = knownHosts.string();
    MakeManager(options);
  }
  std::unique_ptr<test::SshTestServer> ssh;
  fs::path knownHosts;
};

TEST_F(SftpTest, KeyLoginSendsToAKnownHost) {
  // The host key is written down beforehand, so connecting needs no question.
  TestEnvironment::WriteFile(knownHosts, ssh->KnownHostsLine());
  MakeSftpManager();
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(State(), FtpState::Idle) << (Shown().empty() ? "" : Shown()[0]);
  TestEnvironment::WriteFile(env.Root() / "note.txt", "over ssh");
  manager->QueueUpload({(env.Root() / "note.txt").string()}, Backslashes(bookmarks["secure"].serverFolder),
                       Backslashes(bookmarks["secure"].serverFolder));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "over ssh");
  // The session log shows the SFTP session too, with the results.
  EXPECT_TRUE(view.Logged("> connect " + ssh->User() + "@127.0.0.1:" + std::to_string(ssh->Port())));
  EXPECT_TRUE(view.Logged("> put " + (env.Root() / "note.txt").string() + " " + Root().string() + "/www/note.txt"));
  EXPECT_TRUE(view.Logged("< OK"));
}

TEST_F(SftpTest, KeyWithAPassphraseLogsInWithThePassphraseAsked) {
  TestEnvironment::WriteFile(knownHosts, ssh->KnownHostsLine());
  bookmarks["secure"].keyFile = ssh->LockedUserKey("open sesame").string();
  const std::string www = Backslashes(bookmarks["secure"].serverFolder);
  TestEnvironment::WriteFile(env.Root() / "note.txt", "with a locked key");
  struct Case {
    const char* name;
    std::optional<std::string> typed; // nothing: no way to ask
    bool connects;
  } cases[] = {{"nobody to ask", std::nullopt, false}, {"wrong passphrase", "open sesame!", false},
               {"right passphrase", "open sesame", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSftpManager();
    prompter.shown.clear();
    std::vector<std::string> asked;
    // Without a typed answer no question function is set at all, which is the case of nobody being
    // there to ask.
    if (c.typed)
      manager->SetSecretQuestion([&](const std::string& prompt) {
        asked.push_back(prompt);
        return c.typed;
      });
    manager->Connect("secure", "");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(State(), c.connects ? FtpState::Idle : FtpState::NotConnected);
    if (c.typed) {
      // One question even for the wrong passphrase: it is not asked for again.
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_NE(asked[0].find(bookmarks["secure"].keyFile + " is protected by a passphrase"), std::string::npos)
          << asked[0];
    } else {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_NE(Shown()[0].find("is protected by a passphrase, and none was given"), std::string::npos) << Shown()[0];
    }
    // The two failing cases have no session to send over.
    if (!c.connects)
      continue;
    manager->QueueUpload({(env.Root() / "note.txt").string()}, www, www);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "with a locked key");
  }
}

TEST_F(SftpTest, AgentLogsIn) {
  test::SshAgent agent(env.Root() / "agent");
  ASSERT_TRUE(agent.Add(ssh->UserKey()));
  // Points the SSH client at the agent started here, which holds the user key.
  env.Env().Set("SSH_AUTH_SOCK", agent.Socket().string());
  TestEnvironment::WriteFile(knownHosts, ssh->KnownHostsLine());
  // Replaces the path of the key file, so the login can come from nowhere but the agent.
  bookmarks["secure"].keyFile = kAgentKey;
  MakeSftpManager();
  ASSERT_TRUE(ConnectAndWait("secure"));
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  const std::string www = Backslashes(bookmarks["secure"].serverFolder);
  TestEnvironment::WriteFile(env.Root() / "note.txt", "through the agent");
  manager->QueueUpload({(env.Root() / "note.txt").string()}, www, www);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "through the agent");
}

TEST_F(SftpTest, NewFolderRenameAndOverwriteQuestionOverSsh) {
  TestEnvironment::WriteFile(knownHosts, ssh->KnownHostsLine());
  MakeSftpManager();
  ASSERT_TRUE(ConnectAndWait("secure"));
  const std::string www = Backslashes(bookmarks["secure"].serverFolder);
  TestEnvironment::WriteFile(Root() / "www" / "note.txt", "old");
  TestEnvironment::WriteFile(env.Root() / "note.txt", "new");
  std::vector<std::string> asked;
  manager->SetOverwriteQuestion([&](const std::string&, const std::string& renamed) {
    asked.push_back(renamed);
    return OverwriteChoice{OverwriteAnswer::Rename, false};
  });
  manager->QueueUpload({(env.Root() / "note.txt").string()}, www, www, JFtpManager::Existing::Ask);
  ASSERT_TRUE(RunUntilIdle());
  // The number goes before the extension, as in uploads over FTP.
  EXPECT_EQ(asked, std::vector<std::string>{"note (2).txt"});
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note (2).txt"), "new");
  // The old file stays beside the new one and serves as the source of the rename below.
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note.txt"), "old");

  ASSERT_TRUE(manager->QueueNewFolder(www, "made"));
  ASSERT_TRUE(manager->QueueRename(www, "note.txt", "renamed.txt"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_TRUE(fs::is_directory(Root() / "www" / "made"));
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "renamed.txt"), "old");
  // SFTP servers replace on rename: a taken name is refused before it gets there.
  ASSERT_TRUE(manager->QueueRename(www, "renamed.txt", "note (2).txt"));
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("\"note (2).txt\" already exists"), std::string::npos) << Shown()[0];
  // The refusal has to leave the file under the taken name with its own content.
  EXPECT_EQ(TestEnvironment::ReadFile(Root() / "www" / "note (2).txt"), "new");
}

TEST_F(SftpTest, UnknownHostIsRefusedWithItsFingerprintAndHowToTrustIt) {
  MakeSftpManager();
  // A Yes lies ready but must not be used, since asking was not switched on for this manager.
  prompter.script = {Answer::Yes};
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  ASSERT_EQ(Shown().size(), 1u);
  const std::string text = Shown()[0];
  EXPECT_FALSE(prompter.shown[0].question) << "never trusted without asking: " << text;
  EXPECT_NE(text.find(ssh->Fingerprint()), std::string::npos) << text << "\n" << ssh->Fingerprint();
  // The message names the command that fetches the host key, with the port of this server filled
  // in.
  EXPECT_NE(text.find("ssh-keyscan -p " + std::to_string(ssh->Port()) + " -t ed25519 127.0.0.1"), std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(knownHosts));
}

TEST_F(SftpTest, UnknownHostIsTrustedWhenTheUserSaysSo) {
  TrustWhenAsked("secure", ssh->Fingerprint(), [this] { MakeSftpManager(); });
  // The file did not exist before, so the answer Yes has to create it with exactly this one line,
  // and the answer No before it must have added nothing.
  EXPECT_EQ(TestEnvironment::ReadFile(knownHosts), ssh->KnownHostsLine());
  // Known now: no question the next time.
  MakeSftpManager();
  prompter.shown.clear();
  ASSERT_TRUE(ConnectAndWait("secure"));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(SftpTest, ChangedHostKeyIsRefused) {
  // Another key of the same type for the same host and port, as if the server had been exchanged.
  TestEnvironment::WriteFile(knownHosts, "[127.0.0.1]:" + std::to_string(ssh->Port()) +
                                             " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n");
  MakeSftpManager();
  // Even with asking switched on there is no question. A changed host key is refused outright,
  // unlike a changed certificate, which can be trusted when asked.
  manager->SetAskToTrustHosts(true);
  manager->Connect("secure", "");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(State(), FtpState::NotConnected);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_FALSE(prompter.shown[0].question);
  EXPECT_NE(Shown()[0].find("differs"), std::string::npos) << Shown()[0];
}

// A server that takes the connection and then never answers.
class SilentServer {
public:
  SilentServer() {
    // The socket listens but accept is never called. The system completes the connection by
    // itself, so a client gets through and then waits for a greeting that does not come.
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_fd, 4);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(m_fd); }
  int Port() const { return m_port; }

private:
  int m_fd = -1;
  int m_port = 0;
};

TEST_F(FtpManagerTest, DroppingTheManagerDoesNotWaitForADeadServer) {
  SilentServer silent;
  AddBookmark("silent", "127.0.0.1", silent.Port(), "/www");
  MakeManager(); // waits 10 s for a reply by itself
  manager->Connect("silent", "");
  // Time enough to get connected; the state stays Connecting because the server has sent no
  // greeting.
  manager->ProcessEvents(300ms);
  ASSERT_EQ(State(), FtpState::Connecting);
  auto started = std::chrono::steady_clock::now();
  // The manager goes while its worker is still waiting for a reply, and that wait has to be broken
  // off.
  manager.reset();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("destroy_ms", static_cast<int>(took.count()));
  // A hang guard, well below the reply timeout; the figure itself is in the test's output.
  EXPECT_LT(took, 5s) << took.count() << " ms";
  std::cout << "[ figure   ] dropping the manager with a silent server took " << took.count() << " ms\n";
}

TEST_F(FtpManagerTest, DocumentGuardsReadTheManagersConnection) {
  StartServer();
  MakeManager();
  // Holds no state of its own that the test could see: it reports what the manager's component
  // says, before and after connecting.
  FtpManagerConnection connection(*manager);
  EXPECT_TRUE(connection.HasComponent());
  EXPECT_EQ(connection.ConnectionState(), FtpState::NotConnected);
  ASSERT_TRUE(ConnectAndWait());
  EXPECT_EQ(connection.ConnectionState(), FtpState::Idle);
  // Nothing is running, so the stop has nothing to end, and neither call may bring up a message.
  connection.StopCurrentOperation();
  connection.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return connection.ConnectionState() == FtpState::NotConnected; }));
  EXPECT_TRUE(Shown().empty());
}

} // namespace
} // namespace brimfold
