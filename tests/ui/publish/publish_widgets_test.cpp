/*
 * Drives the publishing windows (bookmark wizard and editor, FTP view, prompts, menus and bars)
 * through their own widgets and checks both what they show and what ends up on disk. The transfer
 * tests build a Session: a local FTP server over a scratch folder, a JFtpManager that finds its
 * bookmark through callbacks, and a JFtpView on that manager. Clicks and synthetic drops put work
 * in the manager's queue, so a test has to let the event loop run until the queue is empty before
 * it compares files or rows. The prompter records messages, so an empty record at the end of a
 * test means that nothing was reported to the user.
 */
#include "FtpTestServer.h"
#include "TestEnvironment.h"

#include "publish/FtpEventPump.h"
#include "publish/HttpsWarning.h"
#include "publish/JAuctionWindow.h"
#include "publish/JBMWizSuccess.h"
#include "publish/JBMWizard.h"
#include "publish/JBookMarkMenu.h"
#include "publish/JEditBookMarkDlg.h"
#include "publish/JFtpLists.h"
#include "publish/JFtpTree.h"
#include "publish/JFtpPrompt.h"
#include "publish/JFtpView.h"
#include "publish/JLocationDlg.h"
#include "publish/JManageConnectDlg.h"
#include "publish/JShareBar.h"
#include "publish/JUploadBar.h"
#include "publish/SessionLog.h"

#include "base/Settings.h"
#include "publish/BookmarkTable.h"
#include "publish/JFtpManager.h"
#include "publish/StringCipher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QFileSystemModel>
#include <QSplitter>
#include <QCheckBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace brimfold;
using namespace brimfold::ui;
namespace fs = std::filesystem;

namespace {

// With BRIMFOLD_UI_SHOTS set to a folder, the tests leave pictures of what they built there.
void Shoot(QWidget& widget, const char* name) {
  // The variable is read at each call, and without it the widget is left alone. A test that needs
  // its window visible must therefore call show() itself and not count on the picture having done
  // it.
  const QByteArray folder = qgetenv("BRIMFOLD_UI_SHOTS");
  if (folder.isEmpty())
    return;
  // The events are processed before the grab so that the window is laid out at its shown size. The
  // widget stays shown afterwards.
  widget.show();
  QApplication::processEvents();
  widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Reads a stored password back with the cipher built from the same settings that enciphered it. A
// failure gives a marker text instead of an exception, so the comparison in the test fails with a
// readable value.
std::string Decipher(const JSettings& settings, const std::string& hex) {
  CipherResult plain = JStringCipher::FromSettings(settings).DecipherPassword(hex);
  return plain ? Trim(*plain.text) : std::string("<undecipherable>");
}

// Looks only at top-level rows whose first column is exactly the name, and gives null when there
// is none, which lets callers poll it until a listing arrives. The list owns the row, so look it
// up again after the folder was read anew instead of keeping the pointer.
QTreeWidgetItem* Row(QTreeWidget& list, const QString& name) {
  const QList<QTreeWidgetItem*> found = list.findItems(name, Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.first();
}

// Drags local paths over the server list and drops them at a point, as a drag from the local list would.
void DropOnServerList(JRemoteFtpList& list, const std::vector<std::string>& paths, QPoint at) {
  // The events carry only a plain pointer to the data, so it must live until the drop was
  // delivered; the unique_ptr frees it after that.
  std::unique_ptr<QMimeData> data(JFtpListControl::MakeMimeData(paths));
  // Enter, move and drop are sent in the order of a real drag, to the viewport, because item views
  // take their drag events there and the point is in viewport coordinates. sendEvent returns after
  // the handler ran, so the whole drag is over when this function returns.
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  // QDropEvent takes a QPointF where the enter and move events take a QPoint, hence the
  // conversion.
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
}

// Drags the server list's selection over the local list and drops it at a point.
void DropOnLocalList(JFtpListControl& list, QPoint at) {
  // Data on the stack is enough here: each sendEvent below is finished before it returns.
  QMimeData data;
  // Only the presence of the format marks the drag as coming from the server list; the payload is
  // empty and names no files. Callers must select the wanted rows in the server list before they
  // drop.
  data.setData(JRemoteFtpList::kMimeFormat, QByteArray());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
}

// A pyftpdlib server on loopback with a bookmark "shop" for its root, and the
// FTP view on a manager that reaches it.
struct Session {
  // Lays out the served and the local folder, starts the server on the first, and then builds
  // bookmark, manager and view in that order, since each needs the one before it. The throttle
  // goes to the server as bytes per second; the stop test uses it to make an upload slow.
  explicit Session(long throttle = 0) {
    env.UseBuiltInstall();
    fs::create_directories(Served() / "pics" / "sub");
    test::TestEnvironment::WriteFile(Served() / "index.html", "<html></html>");
    test::TestEnvironment::WriteFile(Served() / "pics" / "a.jpg", "jpeg");
    test::TestEnvironment::WriteFile(Served() / "pics" / "sub" / "b.jpg", "jpeg");
    // The size of 3000 bytes is what the upload tests look for on the server side.
    test::TestEnvironment::WriteFile(Local() / "photo.jpg", std::string(3000, 'x'));
    test::FtpTestServer::Options options;
    options.root = Served();
    options.throttleBytesPerSecond = throttle;
    // The server has to run before the bookmark is filled in, because its port and its login are
    // read from it below.
    server = std::make_unique<test::FtpTestServer>(options);

    ServerBookmark shop;
    shop.name = "shop";
    shop.server = "127.0.0.1";
    shop.port = server->Port();
    shop.login = server->Settings().user;
    // Enciphered with the cipher of these settings, since the manager gets the password back
    // through the deciphering callback below, which builds its cipher from the same settings.
    shop.password = *JStringCipher::FromSettings(settings).EncipherPassword(server->Settings().password).text;
    shop.serverFolder = "/";
    shop.webFolder = "http://www.example.org";
    table.Add(shop);

    // The manager holds no bookmarks of its own here: it asks the first callback for a bookmark by
    // name and the second for the plain password. Both capture this Session, which must therefore
    // outlive the manager.
    manager = std::make_unique<JFtpManager>(
        settings, prompter, progress,
        [this](const std::string& name) -> std::optional<ServerBookmark> {
          // The table hands out a pointer to its own record; the callback returns a copy, or
          // nothing for an unknown name.
          const ServerBookmark* found = table.FindBookmark(name);
          return found ? std::optional<ServerBookmark>(*found) : std::nullopt;
        },
        [this](const std::string& hex) -> std::optional<std::string> {
          // A password that cannot be deciphered comes back as an empty optional, not as an empty
          // string.
          CipherResult plain = JStringCipher::FromSettings(settings).DecipherPassword(hex);
          return plain.text;
        },
        std::make_unique<FtpComponent>());
    // Stands in for the overwrite prompt. The question is recorded before the script is looked at,
    // so overwriteAsked also counts questions that were answered by the default.
    manager->SetOverwriteQuestion([this](const std::string& text, const std::string& renamed) {
      overwriteAsked.push_back(text + " [" + renamed + "]");
      if (overwriteScript.empty())
        return OverwriteChoice{};
      // Copied before the erase, which would otherwise change the element under a reference.
      // Answers are used up from the front, one for each question.
      const OverwriteChoice choice = overwriteScript.front();
      overwriteScript.erase(overwriteScript.begin());
      return choice;
    });
    pump = std::make_unique<FtpEventPump>(*manager);
    view = std::make_unique<JFtpView>(*manager, prompter);
    view->resize(900, 640);
    // The first argument is the page's folder, which the local tree and the local list then show;
    // the tests find photo.jpg there without choosing a folder first.
    view->SetPage(Local().string(), (Local() / "page.html").string(), std::nullopt, {});
    view->show();
  }
  // The view is built on the manager, so it goes first. The manager follows while the server, the
  // table and the recorders, which are members declared before it, still exist.
  ~Session() {
    view.reset();
    manager.reset();
  }

  // The root of the server on disk: the server path "\pics" is Served() / "pics". Tests look here
  // to see what a transfer or a deletion really did.
  fs::path Served() const { return env.Root() / "served"; }
  fs::path Local() const { return env.Root() / "local"; }
  // The whole log as text with a line feed between its lines; the deletion test relies on that to
  // tell where a command ends.
  QString LogText() const { return view->Log()->toPlainText(); }

  // Connects and waits until the root folder is listed.
  bool Connect() {
    // Waits for both the empty queue and the "pics" row, as an empty queue alone says nothing
    // about what the list shows. A test that takes "pics" away before connecting would run into
    // the 20 second limit and get false.
    manager->Connect("shop", "");
    return QTest::qWaitFor([this] { return Idle() && Row(*view->RemoteList(), QStringLiteral("pics")); }, 20000);
  }
  // The job under way stays in the queue until it ends, so this is false during a transfer as well
  // as before it; the stop test checks exactly that.
  bool Idle() const { return manager->Queue().empty(); }

  // Members are destroyed in reverse order, so the environment, declared first, outlives the
  // server and the view that work in its folders. Keep it first, and keep what the manager refers
  // to above the manager.
  test::TestEnvironment env;
  JSettings settings;
  // Keeps the messages in shown and takes its answers from script, so a test must put an answer
  // there before the action that asks.
  test::RecordingPrompter prompter;
  test::RecordingProgress progress;
  // The overwrite questions asked (text, then the proposed new name in brackets)
  // and the answers to give (Skip when it runs out).
  std::vector<std::string> overwriteAsked;
  std::vector<OverwriteChoice> overwriteScript;
  std::unique_ptr<test::FtpTestServer> server;
  // Read by the manager through the lookup callback, so it must stay alive as long as the manager.
  BookmarkTable table;
  std::unique_ptr<JFtpManager> manager;
  std::unique_ptr<FtpEventPump> pump;
  std::unique_ptr<JFtpView> view;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row. The class has no data members, so the tests do
// not depend on each other or on their order.
class PublishWidgetsTest : public QObject {
  Q_OBJECT

private slots:
  void wizardManualPathCreatesBookmark_data();
  void wizardManualPathCreatesBookmark();
  void wizardPortAndProtocolMakeAWorkingBookmark_data();
  void wizardPortAndProtocolMakeAWorkingBookmark();
  void wizardRefusesDifferingPasswords();
  void editorKeepsTheProtocol();
  void editorAndWizardOfferKeyLoginsForSftp();
  void locationDialogShowsTheTarget_data();
  void locationDialogShowsTheTarget();
  void connectFillsServerTreeAndList();
  void droppingLocalFileUploadsIt();
  void dropOnEmptyListAreaGoesIntoTheListFolder();
  void transferButtonsAskBeforeOverwriting();
  void overwritePromptAnswers();
  void newFolderRenameAndRefresh();
  void logPaneCanBeResized();
  void localTreeShowsThePageFolder();
  void httpsWarningBesideSharing();
  void stopEndsARunningTransfer();
  void droppingServerFileDownloadsIt();
  void deletingTreeFolderChangesToParentFirst();
  void logDialogShowsSnapshot();
  void promptShowsSessionLog();
  void managerReordersAndRemoves();
  void managerSetsTheDefaultAndRenames();
  void bookmarkMenuChecksDefault();
  void successDialogForManualPreset();
  void uploadBarButtons();
};

// A protocol of -1 leaves the box as it opens, which shows that FTP is preselected; 2 picks SFTP.
// The server column is the address expected in the bookmark, not the text typed: both rows type
// the bare host, and SFTP puts its scheme in front of it and changes the port from 21 to 22.
void PublishWidgetsTest::wizardManualPathCreatesBookmark_data() {
  QTest::addColumn<int>("protocol");
  QTest::addColumn<QString>("server");
  QTest::addColumn<int>("port");
  QTest::newRow("FTP is the default") << -1 << QStringLiteral("ftp.example.org") << 21;
  QTest::newRow("SFTP chosen") << 2 << QStringLiteral("sftp://ftp.example.org") << 22;
}

// Walks the manual path page by page: preset list, introduction, name, server, login, password,
// connection type, server folder, web address. The Current... accessors answer for the page now
// shown, so they must be called again after each click on Next.
void PublishWidgetsTest::wizardManualPathCreatesBookmark() {
  QFETCH(int, protocol);
  QFETCH(QString, server);
  QFETCH(int, port);
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });

  Shoot(wizard, "wizard-intro");
  // OK stays disabled until the last page, where it changes places with Next; the end of the walk
  // checks the other half of this.
  QVERIFY(!wizard.OkButton()->isEnabled());
  QCOMPARE(wizard.PresetList()->item(0)->text(), QStringLiteral("Other"));
  wizard.PresetList()->setCurrentRow(0);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton); // the "Other" introduction
  // The introduction has no entry field, for which CurrentEntry() gives null.
  QVERIFY(!wizard.CurrentEntry());
  // Leaves the present page and then types into the one it reaches. The typed text is therefore
  // only taken when the following step clicks Next again.
  const auto next = [&](const QString& text) {
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    QVERIFY(wizard.CurrentEntry());
    wizard.CurrentEntry()->setText(text);
  };
  // The blanks around the name are there on purpose: the bookmark must come out as "My shop", with
  // the inner space kept.
  next(QStringLiteral("  My shop "));
  // A plain click instead of next(), because the server page's protocol has to be checked and
  // chosen before the address is typed.
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QVERIFY(wizard.CurrentProtocolBox());
  QCOMPARE(wizard.CurrentProtocolBox()->currentText(), QStringLiteral("FTP"));
  if (protocol >= 0)
    wizard.CurrentProtocolBox()->setCurrentIndex(protocol);
  wizard.CurrentEntry()->setText(QStringLiteral("ftp.example.org"));
  next(QStringLiteral("seller"));
  next(QStringLiteral("pass word"));
  wizard.CurrentConfirmation()->setText(QStringLiteral("pass word"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  // The normal connection is preselected; leaving it so gives normalLogin 1 in the bookmark.
  QVERIFY(wizard.CurrentNormalButton() && wizard.CurrentNormalButton()->isChecked());
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  // The folder page works with backslashes while the bookmark stores slashes: "\www" typed here
  // becomes "/www" in the result.
  QCOMPARE(wizard.CurrentEntry()->text(), QStringLiteral("\\"));
  wizard.CurrentEntry()->setText(QStringLiteral("\\www"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.CurrentEntry()->text(), QStringLiteral("https://"));
  wizard.CurrentEntry()->setText(QStringLiteral("http://www.example.org/shop/"));
  Shoot(wizard, "wizard-web-address");
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QVERIFY(wizard.OkButton()->isEnabled());
  QVERIFY(!wizard.NextButton()->isEnabled());
  QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);

  // Read after OK was clicked. The record then holds the cleaned-up values, with the password
  // enciphered, which is why it is compared through Decipher().
  QCOMPARE(wizard.result(), int(QDialog::Accepted));
  QVERIFY(prompter.shown.empty());
  const ServerBookmark& made = wizard.Result();
  QCOMPARE(made.name, std::string("My shop"));
  QCOMPARE(made.provider, std::string("USER_DEFINED_BOOKMARK"));
  QCOMPARE(QString::fromStdString(made.server), server);
  QCOMPARE(made.login, std::string("seller"));
  QCOMPARE(Decipher(settings, made.password), std::string("pass word"));
  QCOMPARE(made.serverFolder, std::string("/www"));
  QCOMPARE(made.webFolder, std::string("http://www.example.org/shop"));
  QCOMPARE(made.port, port);
  QCOMPARE(made.normalLogin, 1);
  QCOMPARE(made.needsManualEdit, 0);
}

// Both rows use the port the test server happens to listen on, so a bookmark that fell back to the
// protocol's usual port would not reach it.
void PublishWidgetsTest::wizardPortAndProtocolMakeAWorkingBookmark_data() {
  QTest::addColumn<bool>("secure");
  QTest::newRow("FTP on its own port") << false;
  QTest::newRow("FTPS on its own port") << true;
}

// Goes from the wizard's pages to a file on the server: the bookmark made by clicking is given to
// a manager, which must be able to log in and upload with it and nothing else.
void PublishWidgetsTest::wizardPortAndProtocolMakeAWorkingBookmark() {
  QFETCH(bool, secure);
  test::TestEnvironment env;
  env.UseBuiltInstall();
  fs::create_directories(env.Root() / "served" / "www");
  test::FtpTestServer::Options options;
  options.root = env.Root() / "served";
  FtpComponent::Options componentOptions;
  // FTPS needs a certificate that the client accepts, so one is made for this run. The server gets
  // the key and the certificate, the client only the certificate as its authority.
  if (secure) {
    const fs::path pem = env.Root() / "server.pem";
    // A self-signed certificate for the name localhost, valid for one day, with the key in one
    // file and the certificate in another. It needs the openssl program on the path; without it
    // the exit status is not 0 and the row fails at once.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                                "-addext subjectAltName=DNS:localhost -keyout '" +
                                pem.string() + "' -out '" + pem.string() + ".crt' >/dev/null 2>&1";
    QCOMPARE(std::system(command.c_str()), 0);
    // Joins the key and the certificate in one file, key first, since the server option takes a
    // single path. The separate .crt file stays as it is for the client.
    test::TestEnvironment::WriteFile(pem, test::TestEnvironment::ReadFile(pem) +
                                              test::TestEnvironment::ReadFile(pem.string() + ".crt"));
    options.certificate = pem;
    componentOptions.caFile = pem.string() + ".crt";
  }
  test::FtpTestServer server(options);
  JSettings settings;
  test::RecordingPrompter prompter;
  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });
  wizard.PresetList()->setCurrentRow(0);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("Mine"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);

  // The server page: protocol, address and port; the port follows the protocol
  // until the user types his own.
  QLineEdit* port = wizard.CurrentPortEdit();
  QVERIFY(port && wizard.CurrentProtocolBox());
  QCOMPARE(port->text(), QStringLiteral("21"));
  // Passing through SFTP makes the change visible: 21, then 22, then 21 again. FTP and FTPS share
  // 21, so switching between those two alone would not show whether the port follows.
  wizard.CurrentProtocolBox()->setCurrentIndex(2);
  QCOMPARE(port->text(), QStringLiteral("22"));
  wizard.CurrentProtocolBox()->setCurrentIndex(secure ? 1 : 0);
  QCOMPARE(port->text(), QStringLiteral("21"));
  // The secure row must use the name the certificate was made for; a numeric address would not
  // match it.
  wizard.CurrentEntry()->setText(secure ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"));
  port->clear();
  // Typed key by key as a user does, because QLineEdit does not report setText() as an edit by the
  // user. It comes after the choice of protocol, which would still replace an untouched port.
  QTest::keyClicks(port, QString::number(server.Port()));
  Shoot(wizard, "wizard-server");
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QString::fromStdString(server.Settings().user));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QString::fromStdString(server.Settings().password));
  wizard.CurrentConfirmation()->setText(QString::fromStdString(server.Settings().password));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  // The first of these two clicks leaves the password page, this one the connection type, which is
  // kept as it opens.
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("\\www"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  // The web address page starts with https:// and says why.
  QCOMPARE(wizard.CurrentEntry()->text(), QStringLiteral("https://"));
  QVERIFY(wizard.CurrentText()->toPlainText().contains(QStringLiteral("https://")));
  wizard.CurrentEntry()->setText(QStringLiteral("https://www.example.org/mine"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);
  // On failure the last recorded message becomes the test's message. The check for an empty record
  // is needed, as back() on an empty vector is undefined.
  QVERIFY2(wizard.result() == QDialog::Accepted,
           prompter.shown.empty() ? "" : prompter.shown.back().text.c_str());
  const ServerBookmark made = wizard.Result();
  // FTPS is kept as a scheme in front of the host, while plain FTP has none.
  QCOMPARE(made.server, std::string(secure ? "ftps://localhost" : "127.0.0.1"));
  QCOMPARE(made.port, server.Port());
  QCOMPARE(made.webFolder, std::string("https://www.example.org/mine"));

  // The bookmark works: a file goes into its server folder.
  BookmarkTable table;
  table.Add(made);
  test::RecordingProgress progress;
  // Built like the one in Session, but around a component that knows the certificate file; without
  // that the secure row could not verify the server.
  JFtpManager manager(
      settings, prompter, progress,
      [&table](const std::string& name) -> std::optional<ServerBookmark> {
        const ServerBookmark* found = table.FindBookmark(name);
        return found ? std::optional<ServerBookmark>(*found) : std::nullopt;
      },
      [&settings](const std::string& hex) { return JStringCipher::FromSettings(settings).DecipherPassword(hex).text; },
      std::make_unique<FtpComponent>(componentOptions));
  FtpEventPump pump(manager);
  test::TestEnvironment::WriteFile(env.Root() / "note.txt", "hello");
  manager.Connect("Mine", "");
  // The upload is queued right behind the connection without waiting for it. The single wait below
  // covers both, as the queue is empty only when the two are done.
  manager.QueueUpload({(env.Root() / "note.txt").string()}, "\\www", "\\www");
  QTRY_VERIFY_WITH_TIMEOUT(manager.Queue().empty(), 20000);
  QVERIFY2(prompter.shown.empty(), prompter.shown.empty() ? "" : prompter.shown.back().text.c_str());
  // Comparing the content, not just the name, shows that the file arrived whole and in the
  // bookmark's folder.
  QCOMPARE(test::TestEnvironment::ReadFile(env.Root() / "served" / "www" / "note.txt"), std::string("hello"));
  QCOMPARE(manager.CurrentBookmark(), std::string("Mine"));
}

// Passwords that differ keep the user on the password page with one message, and nothing of the
// walk so far is lost.
void PublishWidgetsTest::wizardRefusesDifferingPasswords() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });
  wizard.PresetList()->setCurrentRow(0);
  // Five clicks lead from the preset list (step 0) over introduction, name, server and login to
  // the password page (step 5). The pages on the way can be left with nothing typed.
  for (int i = 0; i < 5; ++i)
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.Logic().Step(), 5);
  wizard.CurrentEntry()->setText(QStringLiteral("secret"));
  // The two texts differ only by a blank at the end, so this also shows that the comparison is
  // made without trimming.
  wizard.CurrentConfirmation()->setText(QStringLiteral("secret "));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.Logic().Step(), 5);
  QCOMPARE(prompter.shown.size(), std::size_t(1));
  QCOMPARE(prompter.shown[0].text, std::string("Error: Passwords do not match, please re-type."));
}

void PublishWidgetsTest::editorKeepsTheProtocol() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  const JStringCipher cipher = JStringCipher::FromSettings(settings);
  ServerBookmark stored;
  stored.name = "shop";
  stored.server = "ftps://ftp.example.org";
  stored.login = "seller";
  // Enciphered with the very cipher the editor gets, so that the editor can show the plain text in
  // its password field.
  stored.password = *cipher.EncipherPassword("secret").text;
  stored.serverFolder = "/www";
  stored.webFolder = "http://www.example.org";
  JEditBookMarkDlg editor(BookmarkEditor(stored, BookmarkEditor::Mode::Existing, cipher),
                          [](const std::string&) { return false; }, prompter);
  Shoot(editor, "edit-bookmark");
  // An existing bookmark cannot be renamed in the editor; the manager dialog has its own way to do
  // that.
  QVERIFY(!editor.NameEdit()->isEnabled());
  QCOMPARE(editor.ProtocolBox()->currentText(), QStringLiteral("FTPS"));
  QCOMPARE(editor.ServerEdit()->text(), QStringLiteral("ftp.example.org"));
  QCOMPARE(editor.PasswordEdit()->text(), QStringLiteral("secret"));
  QCOMPARE(editor.PasswordEdit()->echoMode(), QLineEdit::Password);
  editor.ProtocolBox()->setCurrentIndex(0);
  editor.accept();
  QCOMPARE(editor.result(), int(QDialog::Accepted));
  QCOMPARE(editor.Result().server, std::string("ftp.example.org"));
  // The stored record was given no provider in this test; the accepted one is marked as made by
  // the user.
  QCOMPARE(editor.Result().provider, std::string("USER_DEFINED_BOOKMARK"));
}

// The editor and the wizard's manual path offer a key file or the SSH agent in
// place of a password, only for SFTP.
void PublishWidgetsTest::editorAndWizardOfferKeyLoginsForSftp() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  const JStringCipher cipher = JStringCipher::FromSettings(settings);
  const fs::path key = env.Root() / "id_ed25519";
  // The content is no real key, and the editor accepts the bookmark all the same, so at this stage
  // the file is not read as a key.
  test::TestEnvironment::WriteFile(key, "a key");

  JEditBookMarkDlg editor(BookmarkEditor::ForNewBookmark(cipher), [](const std::string&) { return false; }, prompter);
  editor.NameEdit()->setText(QStringLiteral("ssh"));
  editor.ServerEdit()->setText(QStringLiteral("ssh.example.org"));
  editor.LoginEdit()->setText(QStringLiteral("seller"));
  editor.ServerFolderEdit()->setText(QStringLiteral("/www"));
  editor.WebFolderEdit()->setText(QStringLiteral("https://www.example.org"));
  LoginChoice& login = editor.Login();
  QVERIFY(!login.Button(LoginMethod::KeyFile)->isEnabled()); // FTP: the password only
  // Index 2 is SFTP, the protocol that enables the key logins. Choosing the key file then swaps
  // the fields: the path can be typed and the password cannot.
  editor.ProtocolBox()->setCurrentIndex(2);
  QVERIFY(login.Button(LoginMethod::KeyFile)->isEnabled());
  QTest::mouseClick(login.Button(LoginMethod::KeyFile), Qt::LeftButton);
  QVERIFY(!editor.PasswordEdit()->isEnabled());
  QVERIFY(login.KeyFileEdit()->isEnabled());
  QTest::keyClicks(login.KeyFileEdit(), QString::fromStdString(key.string()));
  Shoot(editor, "edit-bookmark-key");
  editor.accept();
  QVERIFY2(editor.result() == QDialog::Accepted, prompter.shown.empty() ? "" : prompter.shown.back().text.c_str());
  QCOMPARE(editor.Result().keyFile, key.string());
  // The password field of the record is not left blank but holds the constant for "no password",
  // next to the path of the key.
  QCOMPARE(editor.Result().password, std::string(kNoPassword));
  // Nobody typed a port; 22 came with the choice of SFTP.
  QCOMPARE(editor.Result().port, 22);
  // Back to FTP: the key logins go and the password is asked for again.
  JEditBookMarkDlg again(BookmarkEditor(editor.Result(), BookmarkEditor::Mode::Existing, cipher),
                         [](const std::string&) { return false; }, prompter);
  // The reopened editor works out the kind of login from the stored record. Going back to FTP must
  // not leave a choice selected that FTP does not offer, so it falls back to the password.
  QVERIFY(again.Login().Button(LoginMethod::KeyFile)->isChecked());
  again.ProtocolBox()->setCurrentIndex(0);
  QVERIFY(again.Login().Button(LoginMethod::Password)->isChecked());
  QVERIFY(again.PasswordEdit()->isEnabled());

  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });
  wizard.PresetList()->setCurrentRow(0);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("agent"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentProtocolBox()->setCurrentIndex(2);
  wizard.CurrentEntry()->setText(QStringLiteral("ssh.example.org"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("seller"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QVERIFY(wizard.CurrentLoginChoice());
  // With the agent chosen there is nothing to type, so both password fields are disabled, and the
  // page can be left although they are empty: step 5 becomes step 6 below.
  QTest::mouseClick(wizard.CurrentLoginChoice()->Button(LoginMethod::Agent), Qt::LeftButton);
  QVERIFY(!wizard.CurrentEntry()->isEnabled());
  QVERIFY(!wizard.CurrentConfirmation()->isEnabled());
  Shoot(wizard, "wizard-agent");
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton); // no password to confirm
  QCOMPARE(wizard.Logic().Step(), 6);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("/www"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  wizard.CurrentEntry()->setText(QStringLiteral("https://www.example.org"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);
  QVERIFY2(wizard.result() == QDialog::Accepted, prompter.shown.empty() ? "" : prompter.shown.back().text.c_str());
  // The same field holds either the path of a key file or this constant for the agent, so code
  // that reads keyFile must tell the two apart before it opens a file.
  QCOMPARE(wizard.Result().keyFile, std::string(kAgentKey));
  QCOMPARE(wizard.Result().server, std::string("sftp://ssh.example.org"));
  QCOMPARE(wizard.Result().password, std::string(kNoPassword));
}

// Traced through the first row: "/www/" loses its last slash, "my shop/2004" has its blank
// replaced by "_" and is split at the slash, which gives "\www\my_shop\2004" as target and
// "my_shop\2004" as subfolder. The second row guards against "\\shop" when the root is only a
// slash.
void PublishWidgetsTest::locationDialogShowsTheTarget_data() {
  QTest::addColumn<QString>("root");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("sub");
  QTest::newRow("levels sanitized") << "/www/" << "my shop/2004" << "\\www\\my_shop\\2004" << "my_shop\\2004";
  QTest::newRow("root has no doubled separator") << "/" << "shop" << "\\shop" << "shop";
  QTest::newRow("blank means the root") << "/www" << "" << "\\www" << "";
}

// The target and the subfolder are computed from the text as it stands, so no accept is needed
// before they are read.
void PublishWidgetsTest::locationDialogShowsTheTarget() {
  QFETCH(QString, root);
  QFETCH(QString, typed);
  QFETCH(QString, target);
  QFETCH(QString, sub);
  JLocationDlg dialog(root.toStdString(), "old");
  QCOMPARE(dialog.Edit()->text(), QStringLiteral("old"));
  // The dialog opens with the folder given to it, here "old"; without clearing it the keys would
  // be added to that text.
  dialog.Edit()->clear();
  QTest::keyClicks(dialog.Edit(), typed);
  Shoot(dialog, "location");
  QCOMPARE(QString::fromStdString(dialog.Target()), target);
  QCOMPARE(QString::fromStdString(dialog.SubFolder()), sub);
  // Shown with "/" between the levels, as on the web.
  QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("target"))->text(), QString(target).replace('\\', '/'));
  // Only what the server lacks is sent, unless the user asks for everything.
  QVERIFY(!dialog.SendEverything());
  QTest::mouseClick(dialog.EverythingBox(), Qt::LeftButton);
  QVERIFY(dialog.SendEverything());
}

// One connection must fill the tree and the list together, enable the transfer button and leave a
// readable log. Opening a folder in the list must then carry the tree along.
void PublishWidgetsTest::connectFillsServerTreeAndList() {
  Session session;
  QVERIFY(!session.view->TransferButton()->isEnabled());
  QVERIFY(session.Connect());

  JFtpTree& tree = *session.view->RemoteTree();
  QVERIFY(tree.RootItem());
  // The label of the root is the bookmark's name, two blanks and the server folder.
  QCOMPARE(tree.RootItem()->text(0), QStringLiteral("shop  /"));
  // Folders alone go into the tree, so there is one child, while the list below has two rows:
  // "pics" and index.html.
  QCOMPARE(tree.RootItem()->childCount(), 1);
  QCOMPARE(tree.RootItem()->child(0)->text(0), QStringLiteral("pics"));
  QCOMPARE(tree.GetItemPath(tree.RootItem()->child(0)), std::string("\\pics"));
  JRemoteFtpList& list = *session.view->RemoteList();
  QCOMPARE(list.topLevelItemCount(), 2);
  QVERIFY(list.IsFolderRow(Row(list, QStringLiteral("pics"))));
  QCOMPARE(Row(list, QStringLiteral("pics"))->text(JFtpBasicList::kType), QStringLiteral("File Folder"));
  QVERIFY(!list.IsFolderRow(Row(list, QStringLiteral("index.html"))));
  QVERIFY(session.view->TransferButton()->isEnabled());
  Shoot(*session.view, "ftp-view");

  // The log shows that the password command was sent, but not the password itself.
  QVERIFY(session.LogText().contains(QStringLiteral("PASS")));
  QVERIFY(!session.LogText().contains(QString::fromStdString(session.server->Settings().password)));

  // A double click on a folder at the root opens "\pics", not "\\pics".
  QTreeWidgetItem* pics = Row(list, QStringLiteral("pics"));
  list.setCurrentItem(pics);
  const QPoint at = list.visualItemRect(pics).center();
  // A real double click begins with an ordinary click, so that is sent first; the second event
  // alone would skip the selection that goes with it.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  // The folder and its rows are awaited one after the other, because the path alone does not tell
  // that the listing is on show.
  QTRY_COMPARE_WITH_TIMEOUT(list.CurrentFolder(), std::string("\\pics"), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(Row(list, QStringLiteral("a.jpg")), 20000);
  QCOMPARE(tree.SelectedPath(), std::string("\\pics"));
  QVERIFY(session.prompter.shown.empty());
}

// The row under the pointer decides where a drop goes: on a file row the upload lands in the
// folder being listed, on a folder row inside that folder.
void PublishWidgetsTest::droppingLocalFileUploadsIt() {
  Session session;
  QVERIFY(session.Connect());
  JRemoteFtpList& list = *session.view->RemoteList();
  const std::string photo = (session.Local() / "photo.jpg").string();

  DropOnServerList(list, {photo}, list.visualItemRect(Row(list, QStringLiteral("index.html"))).center());
  // The file may exist as soon as the transfer starts, so the queue must be empty as well before
  // its size is compared.
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "photo.jpg") && session.Idle(), 20000);
  QCOMPARE(fs::file_size(session.Served() / "photo.jpg"), std::uintmax_t(3000));
  QTRY_VERIFY_WITH_TIMEOUT(Row(list, QStringLiteral("photo.jpg")), 20000);

  // Onto a folder row at the root: into "\pics".
  DropOnServerList(list, {photo}, list.visualItemRect(Row(list, QStringLiteral("pics"))).center());
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "pics" / "photo.jpg") && session.Idle(), 20000);
  QVERIFY(session.prompter.shown.empty());
}

// An empty list has no row to aim at, so the drop has to count for the listed folder itself. Both
// directions are tried with the same photo: up into "empty", then down into "in".
void PublishWidgetsTest::dropOnEmptyListAreaGoesIntoTheListFolder() {
  Session session;
  // Made before connecting, so that the server's folder listing already contains it.
  fs::create_directories(session.Served() / "empty");
  fs::create_directories(session.Local() / "in");
  QVERIFY(session.Connect());
  JRemoteFtpList& remote = *session.view->RemoteList();
  // Queued directly, as if the change had been asked for in the list; this saves looking for the
  // row and double-clicking it.
  session.manager->QueueChangeFolder("\\empty", ftp::FolderSource::List);
  QTRY_VERIFY_WITH_TIMEOUT(remote.CurrentFolder() == "\\empty" && session.Idle(), 20000);
  QCOMPARE(remote.topLevelItemCount(), 0);

  // An empty server folder is filled by a drop anywhere on its list.
  DropOnServerList(remote, {(session.Local() / "photo.jpg").string()}, QPoint(20, 20));
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "empty" / "photo.jpg") && session.Idle(), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("photo.jpg")), 20000);

  // And an empty local folder by a drop on its list.
  JFtpListControl& local = *session.view->LocalList();
  local.ListFolder((session.Local() / "in").string(), true);
  QCOMPARE(local.topLevelItemCount(), 0);
  // The download takes its files from this selection, as the dropped data is empty.
  Row(remote, QStringLiteral("photo.jpg"))->setSelected(true);
  DropOnLocalList(local, QPoint(20, 20));
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Local() / "in" / "photo.jpg") && session.Idle(), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(Row(local, QStringLiteral("photo.jpg")), 20000);
  QVERIFY(session.prompter.shown.empty());
}

// Overwriting is asked about in both directions. The test runs through Rename, Skip and Overwrite,
// and also checks that an answer for all files lasts for one batch only.
void PublishWidgetsTest::transferButtonsAskBeforeOverwriting() {
  Session session;
  QVERIFY(session.Connect());
  JRemoteFtpList& remote = *session.view->RemoteList();
  JFtpListControl& local = *session.view->LocalList();
  std::vector<std::string>& asked = session.overwriteAsked;
  std::vector<OverwriteChoice>& script = session.overwriteScript;
  // Selects exactly the named files, clicks Upload and waits. Each name must already have a row in
  // the local list, since a missing row is null; files written later need ListFolder() first.
  const auto upload = [&](std::initializer_list<const char*> names) {
    local.clearSelection();
    for (const char* name : names)
      Row(local, QString::fromLatin1(name))->setSelected(true);
    QTest::mouseClick(session.view->UploadButton(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return session.Idle(); }, 20000);
  };

  // A new name goes up without a question.
  QVERIFY(upload({"photo.jpg"}));
  QCOMPARE(fs::file_size(session.Served() / "photo.jpg"), std::uintmax_t(3000));
  QVERIFY(asked.empty());
  // The same again is asked about; Rename keeps both.
  script = {{OverwriteAnswer::Rename, false}};
  // The name proposed with the question gets its number before the extension: "photo.jpg" becomes
  // "photo (2).jpg", and the file already there keeps its name.
  QVERIFY(upload({"photo.jpg"}));
  QCOMPARE(asked.size(), std::size_t(1));
  QCOMPARE(asked[0],
           std::string("The file \"photo.jpg\" already exists in / on the server. [photo (2).jpg]"));
  QCOMPARE(fs::file_size(session.Served() / "photo (2).jpg"), std::uintmax_t(3000));
  QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("photo (2).jpg")), 20000);

  // Two that exist: one answer for all, asked once.
  test::TestEnvironment::WriteFile(session.Local() / "a.txt", "new a");
  test::TestEnvironment::WriteFile(session.Local() / "b.txt", "new b");
  // The old and new contents differ, so that reading the file afterwards tells whether it was
  // replaced.
  test::TestEnvironment::WriteFile(session.Served() / "a.txt", "old a");
  test::TestEnvironment::WriteFile(session.Served() / "b.txt", "old b");
  // Reads the folder again; without this the two new files have no rows for upload() to select.
  local.ListFolder(session.Local().string(), true);
  asked.clear();
  script = {{OverwriteAnswer::Skip, true}};
  QVERIFY(upload({"a.txt", "b.txt"}));
  // One question for two files: the scripted answer was given for all of them, and the second file
  // was skipped without asking.
  QCOMPARE(asked.size(), std::size_t(1));
  QCOMPARE(test::TestEnvironment::ReadFile(session.Served() / "a.txt"), std::string("old a"));
  QCOMPARE(test::TestEnvironment::ReadFile(session.Served() / "b.txt"), std::string("old b"));
  script = {{OverwriteAnswer::Overwrite, true}};
  QVERIFY(upload({"a.txt", "b.txt"}));
  // The list of questions was not cleared, so 2 means one more than before: the "for all" of the
  // previous batch did not carry over into this one.
  QCOMPARE(asked.size(), std::size_t(2));
  QCOMPARE(test::TestEnvironment::ReadFile(session.Served() / "a.txt"), std::string("new a"));
  QCOMPARE(test::TestEnvironment::ReadFile(session.Served() / "b.txt"), std::string("new b"));

  // Downloads ask the same on this computer.
  test::TestEnvironment::WriteFile(session.Local() / "index.html", "mine");
  local.ListFolder(session.Local().string(), true);
  // Waits for the row and looks it up afresh each time, as the list may be read again after a
  // transfer. The answer given holds for a single file.
  const auto download = [&](OverwriteAnswer answer) {
    script = {{answer, false}};
    QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("index.html")), 20000);
    remote.clearSelection();
    Row(remote, QStringLiteral("index.html"))->setSelected(true);
    QTest::mouseClick(session.view->TransferButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(session.Idle(), 20000);
  };
  asked.clear();
  download(OverwriteAnswer::Rename);
  QCOMPARE(test::TestEnvironment::ReadFile(session.Local() / "index (2).html"), std::string("<html></html>"));
  QCOMPARE(test::TestEnvironment::ReadFile(session.Local() / "index.html"), std::string("mine"));
  QCOMPARE(asked.size(), std::size_t(1));
  // The question about a download names the local folder, where the one about an upload names the
  // server's.
  QCOMPARE(asked[0], "The file \"index.html\" already exists in " + session.Local().string() +
                                       ". [index (2).html]");
  download(OverwriteAnswer::Skip);
  QCOMPARE(test::TestEnvironment::ReadFile(session.Local() / "index.html"), std::string("mine"));
  download(OverwriteAnswer::Overwrite);
  QCOMPARE(test::TestEnvironment::ReadFile(session.Local() / "index.html"), std::string("<html></html>"));
  // Rename, Skip and Overwrite each asked once, since none of them was given for all files.
  QCOMPARE(asked.size(), std::size_t(3));
  QVERIFY(session.prompter.shown.empty());
}

// The prompt opens with the choice that changes nothing: Skip is the default button and "for all"
// is off. A click on an answer closes it as accepted.
void PublishWidgetsTest::overwritePromptAnswers() {
  JOverwritePrompt prompt(QStringLiteral("The file \"a.jpg\" already exists in /pics on the server."),
                          QStringLiteral("a (2).jpg"));
  prompt.show();
  Shoot(prompt, "overwrite-prompt");
  QVERIFY(prompt.Button(OverwriteAnswer::Skip)->isDefault());
  QVERIFY(!prompt.ForAll()->isChecked());
  // Set before the answer is clicked, because that click closes the prompt.
  prompt.ForAll()->setChecked(true);
  QTest::mouseClick(prompt.Button(OverwriteAnswer::Rename), Qt::LeftButton);
  QCOMPARE(prompt.result(), int(QDialog::Accepted));
  QCOMPARE(prompt.Choice().answer, OverwriteAnswer::Rename);
  QVERIFY(prompt.Choice().forAll);

  JOverwritePrompt closed(QStringLiteral("exists"), QStringLiteral("x (2)"));
  closed.show();
  closed.reject(); // closing the window replaces nothing
  QCOMPARE(closed.Choice().answer, OverwriteAnswer::Skip);
  QVERIFY(!closed.Choice().forAll);
}

// Each action goes through the view and is checked on the server's disk as well as in the list.
// Refusals are checked for their message and for leaving the files as they were.
void PublishWidgetsTest::newFolderRenameAndRefresh() {
  Session session;
  QVERIFY(session.Connect());
  JRemoteFtpList& remote = *session.view->RemoteList();
  test::RecordingPrompter& prompter = session.prompter;

  session.view->NewFolder(std::string("fresh"));
  QTRY_VERIFY_WITH_TIMEOUT(fs::is_directory(session.Served() / "fresh") && session.Idle(), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("fresh")), 20000);
  QVERIFY(remote.IsFolderRow(Row(remote, QStringLiteral("fresh"))));
  JFtpTree& tree = *session.view->RemoteTree();
  QStringList children;
  // The names are collected and searched, so the test does not depend on where the tree puts the
  // new folder.
  for (int i = 0; i < tree.RootItem()->childCount(); ++i)
    children << tree.RootItem()->child(i)->text(0);
  QVERIFY2(children.contains(QStringLiteral("fresh")), qPrintable(children.join(u',')));
  QVERIFY(prompter.shown.empty());

  session.view->NewFolder(std::string("a/b"));
  QCOMPARE(prompter.shown.back().text, std::string("Error: A name cannot contain / or \\."));
  // Checked without waiting: a name with a separator is refused before anything is queued.
  QVERIFY(session.Idle());

  // Renaming wants exactly one selected row, so an earlier selection is taken away first; the same
  // call with nothing selected is refused further down.
  remote.clearSelection();
  Row(remote, QStringLiteral("index.html"))->setSelected(true);
  session.view->RenameSelected(std::string("home.html"));
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "home.html") && session.Idle(), 20000);
  QVERIFY(!fs::exists(session.Served() / "index.html"));
  QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("home.html")), 20000);
  QVERIFY(!Row(remote, QStringLiteral("index.html")));

  // A name that is taken is refused: nothing on the server is replaced.
  Row(remote, QStringLiteral("home.html"))->setSelected(true);
  session.view->RenameSelected(std::string("pics"));
  // This refusal, unlike the one for "a/b", is looked for only after the queue has emptied. Both
  // the file and the folder must still be there under their names.
  QTRY_VERIFY_WITH_TIMEOUT(session.Idle(), 20000);
  QCOMPARE(prompter.shown.back().text, std::string("Error: \"pics\" already exists in /; nothing was renamed."));
  QVERIFY(fs::exists(session.Served() / "home.html") && fs::is_directory(session.Served() / "pics"));

  remote.clearSelection();
  session.view->RenameSelected(std::string("x"));
  QCOMPARE(prompter.shown.back().text, std::string("Error: Please select one file or folder on the server to rename."));

  // Refresh reads both sides again.
  test::TestEnvironment::WriteFile(session.Served() / "later.txt", "made elsewhere");
  test::TestEnvironment::WriteFile(session.Local() / "later.jpg", "made elsewhere");
  QTest::mouseClick(session.view->RefreshButton(), Qt::LeftButton);
  // The local folder is read during the click, so its row is expected at once; the server's
  // listing has to be awaited.
  QVERIFY(Row(*session.view->LocalList(), QStringLiteral("later.jpg")));
  QTRY_VERIFY_WITH_TIMEOUT(Row(remote, QStringLiteral("later.txt")) && session.Idle(), 20000);
  Shoot(*session.view, "ftp-view-buttons");
}

// The log is the third pane of a splitter, so moving the boundary above it must make it taller.
void PublishWidgetsTest::logPaneCanBeResized() {
  Session session;
  // Gives the layout a chance to settle; heights read before that would not be those on screen.
  QApplication::processEvents();
  QSplitter& panes = *session.view->Panes();
  QCOMPARE(panes.count(), 3);
  QVERIFY(panes.widget(2)->isAncestorOf(session.view->Log()));
  const int before = session.view->Log()->height();
  QList<int> sizes = panes.sizes();
  // What the log gains is taken from the pane above, so the total is unchanged and the splitter
  // has no need to scale the sizes.
  sizes[2] += 150;
  sizes[1] -= 150;
  panes.setSizes(sizes);
  QApplication::processEvents();
  // Asks for 100 of the 150 pixels, which leaves room for the size limits of the panes.
  QVERIFY2(session.view->Log()->height() >= before + 100,
           qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(session.view->Log()->height())));
}

// It is not enough that the page's folder is the current index: its parents must be open and the
// tree scrolled so that the row is inside the viewport.
void PublishWidgetsTest::localTreeShowsThePageFolder() {
  Session session;
  QTreeView& tree = *session.view->LocalTree();
  const auto shown = [&tree] {
    // The rectangle is invalid when there is no current row or it lies in a closed branch, which
    // counts as not shown.
    const QRect row = tree.visualRect(tree.currentIndex());
    return row.isValid() && tree.viewport()->rect().contains(row);
  };
  // QFileSystemModel reads folders in the background, so the row can turn up, and move, some time
  // after the view was shown.
  QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
  // The cast is unchecked and holds only while the tree is set directly on a QFileSystemModel;
  // with a proxy model in between the index would have to be mapped first.
  const auto* model = static_cast<const QFileSystemModel*>(tree.model());
  QCOMPARE(fs::path(model->filePath(tree.currentIndex()).toStdString()), session.Local());
  Shoot(*session.view, "ftp-view-page-folder");
}

// The warning follows the scheme of the page's address: on for plain http, off for https. The bar
// asks for the address through its callback, while the window is told by Open().
void PublishWidgetsTest::httpsWarningBesideSharing() {
  test::RecordingPrompter prompter;
  std::optional<std::string> address = "http://www.example.org/shop";
  const QString warning = QStringLiteral(
      "Warning: the page's web address is plain http://; online marketplaces accept only https pictures.");
  // The callback reads the local variable by reference, so changing that variable is enough to
  // change what the bar learns the next time it asks.
  JShareBar bar(prompter, [&] {
    JAuctionWindow::Target target;
    target.uploadAddress = address;
    return target;
  });
  bar.resize(760, 48);
  bar.show();
  QVERIFY(!bar.Warning()->isHidden());
  QCOMPARE(bar.Warning()->Text(), warning);
  Shoot(bar, "share-bar-https-warning");
  address = "https://www.example.org/shop";
  // Hiding and showing again makes the bar ask for the address anew; the change of the variable
  // alone does not reach it.
  bar.hide();
  bar.show();
  QVERIFY(bar.Warning()->isHidden());

  JAuctionWindow window(prompter);
  JAuctionWindow::Target target;
  target.uploadAddress = "http://www.example.org/shop";
  window.Open(target);
  window.show();
  QVERIFY(!window.Warning()->isHidden());
  QCOMPARE(window.Warning()->Text(), warning);
  Shoot(window, "auction-https-warning");
  window.hide();
  target.uploadAddress = "https://www.example.org/shop";
  window.Open(target);
  // isHidden() tells the warning's own state, so the answer does not depend on whether the window
  // around it is on screen.
  QVERIFY(window.Warning()->isHidden());
}

// The counterpart of the upload by drop: one selection in the server list is dropped twice, first
// on a folder row and then on a file row. Neither target has an index.html yet, so no overwrite
// question gets in the way.
void PublishWidgetsTest::droppingServerFileDownloadsIt() {
  Session session;
  fs::create_directories(session.Local() / "saved");
  // The folder "saved" was made after the view had been given its page, so the list is read again
  // to get a row for it.
  session.view->LocalList()->ListFolder(session.Local().string(), true);
  QVERIFY(session.Connect());
  JRemoteFtpList& remote = *session.view->RemoteList();
  JFtpListControl& local = *session.view->LocalList();
  Row(remote, QStringLiteral("index.html"))->setSelected(true);

  // Onto a folder row: into that folder; the list is read again afterwards.
  DropOnLocalList(local, local.visualItemRect(Row(local, QStringLiteral("saved"))).center());
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Local() / "saved" / "index.html") && session.Idle(), 20000);
  // Onto a file row: into the current folder.
  DropOnLocalList(local, local.visualItemRect(Row(local, QStringLiteral("photo.jpg"))).center());
  QTRY_VERIFY_WITH_TIMEOUT(Row(local, QStringLiteral("index.html")), 20000);
  QCOMPARE(test::TestEnvironment::ReadFile(session.Local() / "index.html"), std::string("<html></html>"));
  QVERIFY(session.prompter.shown.empty());
}

// The upload would take far longer than the test waits: 4 << 20 bytes are 4194304, and at 65536
// bytes a second that is 64 seconds. A queue that empties within 10 seconds of the stop therefore
// did not simply finish.
void PublishWidgetsTest::stopEndsARunningTransfer() {
  Session session(64 * 1024);
  test::TestEnvironment::WriteFile(session.Local() / "big.bin", std::string(4 << 20, 'b'));
  QVERIFY(session.Connect());
  JRemoteFtpList& list = *session.view->RemoteList();
  DropOnServerList(list, {(session.Local() / "big.bin").string()},
                   list.visualItemRect(Row(list, QStringLiteral("index.html"))).center());
  // The log follows the transfer while it runs: the window is not waiting for the server.
  QTRY_VERIFY_WITH_TIMEOUT(session.LogText().contains(QStringLiteral("STOR /big.bin")), 20000);
  QVERIFY(!session.Idle());

  // An answer is put ready before the stop, in case stopping brings up a message.
  session.prompter.script = {Answer::Ok};
  session.manager->Abort(false); // what Stop does
  QTRY_VERIFY_WITH_TIMEOUT(session.Idle(), 10000);
  // Either nothing is left on the server or only a part; a file of full size would mean that the
  // transfer ran to its end.
  QVERIFY(!fs::exists(session.Served() / "big.bin") || fs::file_size(session.Served() / "big.bin") < (4u << 20));
}

// Deleting the folder one is in works only in a certain order: go to the parent, delete the files,
// then remove the folders from the inside out. The order is read from the commands in the session
// log.
void PublishWidgetsTest::deletingTreeFolderChangesToParentFirst() {
  Session session;
  QVERIFY(session.Connect());
  JFtpTree& tree = *session.view->RemoteTree();
  tree.setCurrentItem(tree.RootItem()->child(0)); // the user picks "pics": it is listed
  QTRY_VERIFY_WITH_TIMEOUT(session.view->RemoteList()->CurrentFolder() == "\\pics" && session.Idle(), 20000);

  // Marks the end of the log so far. Only what follows is searched, as connecting and opening
  // "pics" left commands of the same kind.
  const qsizetype before = session.LogText().size();
  // The question comes up during the click itself, so the answer has to be there beforehand.
  session.prompter.script = {Answer::Yes};
  QTest::mouseClick(session.view->DeleteButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(session.Served() / "pics") && session.Idle(), 20000);
  QCOMPARE(session.prompter.shown.size(), std::size_t(1));
  QCOMPARE(session.prompter.shown[0].text,
           std::string("These will be removed from the server:\n  /pics  (folder, with everything in it)\n"
                       "Continue?"));

  const QString log = session.LogText().mid(before);
  // The line feed is part of the search: without it "CWD /" would also match a change into
  // "/pics", and "RMD /pics" below would match the line for "/pics/sub".
  const qsizetype toParent = log.indexOf(QStringLiteral("CWD /\n"));
  const qsizetype file = log.indexOf(QStringLiteral("DELE /pics/sub/b.jpg"));
  const qsizetype sub = log.indexOf(QStringLiteral("RMD /pics/sub"));
  const qsizetype pics = log.indexOf(QStringLiteral("RMD /pics\n"));
  // A command that is missing gives -1, and the chain of comparisons then fails too, so one
  // condition checks presence and order. The whole log excerpt is printed on failure.
  QVERIFY2(toParent >= 0 && file > toParent && sub > file && pics > sub, qPrintable(log));
  QTRY_VERIFY_WITH_TIMEOUT(!Row(*session.view->RemoteList(), QStringLiteral("pics")), 20000);
}

// The log dialog copies the text at the moment it is opened; lines added later go to the pane and
// leave the dialog as it was.
void PublishWidgetsTest::logDialogShowsSnapshot() {
  Session session;
  // The Session is not connected here, so the log holds just the two lines added by hand and can
  // be compared as a whole.
  session.view->AppendLogLine("220 ready");
  session.view->AppendLogLine("USER seller");
  session.view->ShowLog(session.view.get());
  QVERIFY(session.view->LogDialog());
  QCOMPARE(session.view->LogDialog()->Edit()->toPlainText(), QStringLiteral("220 ready\nUSER seller"));
  session.view->AppendLogLine("later");
  QCOMPARE(session.view->LogDialog()->Edit()->toPlainText(), QStringLiteral("220 ready\nUSER seller"));
  Shoot(*session.view->LogDialog(), "session-log");
}

void PublishWidgetsTest::promptShowsSessionLog() {
  Session session;
  session.view->AppendLogLine("550 No such file");
  // The last argument is what the log button runs. It gets the prompt as parent, so that the log
  // belongs to the prompt and not to the view behind it.
  JFtpPrompt prompt(QStringLiteral("Error"), QStringLiteral("Abort"), QStringLiteral("Error: failed"),
                    [&](QWidget* parent) { session.view->ShowLog(parent); });
  prompt.show();
  Shoot(prompt, "ftp-prompt");
  QCOMPARE(prompt.FirstButton()->text(), QStringLiteral("Abort"));
  QTest::mouseClick(prompt.LogButton(), Qt::LeftButton);
  QVERIFY(session.view->LogDialog() && session.view->LogDialog()->isVisible());
  QCOMPARE(session.view->LogDialog()->Edit()->toPlainText(), QStringLiteral("550 No such file"));
  // Looking at the log must not answer the prompt: it stays open until its own button is clicked.
  QVERIFY(prompt.isVisible());
  QTest::mouseClick(prompt.FirstButton(), Qt::LeftButton);
  QCOMPARE(prompt.result(), int(QDialog::Accepted));

  // A failure of 152 files: the list scrolls, the window fits the screen.
  QString many = QStringLiteral("Error: The web page was not posted completely. These files were not sent:");
  // With the heading this makes 153 lines, more than a usual screen can show at once.
  for (int i = 0; i < 152; ++i)
    many += QStringLiteral("\n  shop/photo%1.jpg: 553 Could not create file.").arg(i);
  JFtpPrompt list(QStringLiteral("Error"), QStringLiteral("OK"), many, {});
  list.show();
  // The size is final only once the window is on screen, so it is measured after that.
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  Shoot(list, "ftp-prompt-long");
  const QRect screen = list.screen()->availableGeometry();
  QVERIFY2(list.height() <= screen.height() && list.width() <= screen.width(),
           qPrintable(QStringLiteral("%1 x %2").arg(list.width()).arg(list.height())));
  // Found by its object name, which must stay as it is for this test. A maximum above 0 means that
  // the text is taller than the area, and the button outside it remains in reach.
  auto* scroll = list.findChild<QScrollArea*>(QStringLiteral("messageScroll"));
  QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
  QVERIFY(list.FirstButton()->isVisible());
}

namespace {
// Records with a name only, in the order alpha, beta, gamma, for the tests of the manager dialog
// and the menu.
BookmarkTable ThreeBookmarks() {
  std::vector<ServerBookmark> records(3);
  records[0].name = "alpha";
  records[1].name = "beta";
  records[2].name = "gamma";
  return BookmarkTable::FromList(records);
}
// Reads the names in the table's own order, so one comparison covers both what is left and how it
// is sorted.
std::vector<std::string> Names(const BookmarkTable& table) {
  std::vector<std::string> names;
  for (const ServerBookmark& record : table.InOrder())
    names.push_back(record.name);
  return names;
}
} // namespace

// Traced: Up on the first row does nothing; gamma moves up and gives alpha, gamma, beta with the
// selection going along; removing alpha leaves gamma, beta. The dialog works on the table handed
// to it, and Result() gives the changed one.
void PublishWidgetsTest::managerReordersAndRemoves() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JManageConnectDlg dialog(ThreeBookmarks(), PublishServices{settings, prompter});
  Shoot(dialog, "manage-bookmarks");
  QCOMPARE(dialog.List()->count(), 3);
  QCOMPARE(dialog.List()->currentRow(), 0);
  QTest::mouseClick(dialog.UpButton(), Qt::LeftButton); // nothing above the first
  dialog.List()->setCurrentRow(2);
  QTest::mouseClick(dialog.UpButton(), Qt::LeftButton);
  QCOMPARE(dialog.List()->currentRow(), 1);
  QCOMPARE(dialog.List()->item(1)->text(), QStringLiteral("gamma"));
  dialog.List()->setCurrentRow(0);
  QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
  QCOMPARE(Names(dialog.Result()), (std::vector<std::string>{"gamma", "beta"}));
  // The positions are numbered again after the removal: beta was at 2 and is now at 1, without a
  // gap.
  QCOMPARE(dialog.Result().FindBookmark("beta")->order, 1);

  // Row -1 takes the selection away. Both buttons then only give their message, and the list keeps
  // its two rows.
  dialog.List()->setCurrentRow(-1);
  QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
  QTest::mouseClick(dialog.EditButton(), Qt::LeftButton);
  QCOMPARE(prompter.shown.size(), std::size_t(2));
  QCOMPARE(prompter.shown[0].text, std::string("Please select a bookmark to remove."));
  QCOMPARE(prompter.shown[1].text, std::string("Please select a bookmark to edit."));
  QCOMPARE(dialog.List()->count(), 2);
}

// The default is kept in the settings by name, so renaming that bookmark has to change the
// settings as well, or the default would point at a name that is gone.
void PublishWidgetsTest::managerSetsTheDefaultAndRenames() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JManageConnectDlg dialog(ThreeBookmarks(), PublishServices{settings, prompter});
  // The test set no default, and the first bookmark is marked as such.
  QCOMPARE(dialog.List()->item(0)->text(), QStringLiteral("alpha  (default)"));
  dialog.List()->setCurrentRow(2);
  QTest::mouseClick(dialog.DefaultButton(), Qt::LeftButton);
  // Written to the settings by the click, without waiting for the dialog to be accepted.
  QCOMPARE(settings.GetDefaultBookMark().value_or(""), std::string("gamma"));
  QCOMPARE(dialog.List()->item(0)->text(), QStringLiteral("alpha"));
  QCOMPARE(dialog.List()->item(2)->text(), QStringLiteral("gamma  (default)"));
  Shoot(dialog, "manage-bookmarks-default");

  // A name with quotation marks is refused with a message, and the bookmark stays as it was.
  dialog.RenameSelected(std::string("my \"gamma\""));
  QCOMPARE(prompter.shown.back().text, std::string(kNameNotStorable));
  dialog.RenameSelected(std::string("delta"));
  QCOMPARE(dialog.List()->item(2)->text(), QStringLiteral("delta  (default)"));
  QCOMPARE(settings.GetDefaultBookMark().value_or(""), std::string("delta"));
  // Only the rename that went through is recorded, as a pair of old and new name; the refused one
  // left no entry.
  QCOMPARE(dialog.Manager().Renames(), (std::vector<std::pair<std::string, std::string>>{{"gamma", "delta"}}));
}

// The number given to the menu is the command of its first bookmark and the others count up from
// it: beta is second, so 2178 + 1 = 2179. The five actions are three bookmarks, a separator and
// the manage entry.
void PublishWidgetsTest::bookmarkMenuChecksDefault() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  // Set before the menu is built, so that the check mark can be placed on it.
  settings.SetDefaultBookMark("beta");
  JBookMarkMenu menu(ThreeBookmarks(), settings, 2178);
  const QList<QAction*> actions = menu.actions();
  QCOMPARE(actions.size(), 5);
  QCOMPARE(actions[1]->text(), QStringLiteral("beta"));
  QCOMPARE(actions[1]->data().toInt(), 2179);
  QVERIFY(actions[1]->isChecked());
  QVERIFY(!actions[0]->isChecked());
  QVERIFY(actions[3]->isSeparator());
  QCOMPARE(actions[4]->text(), QStringLiteral("Manage bookmarks..."));
  QSignalSpy chosen(&menu, &JBookMarkMenu::CommandChosen);
  actions[4]->trigger();
  QCOMPARE(chosen.size(), 1);
  // The manage entry sends a fixed command that does not depend on the first number given to the
  // menu.
  QCOMPARE(chosen[0][0].toInt(), 2137);
}

// The same record is shown twice: once asking for a manual edit and with extra information, once
// without either. The two extra buttons belong to the first case only.
void PublishWidgetsTest::successDialogForManualPreset() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  ServerBookmark record;
  record.name = "shop";
  record.needsManualEdit = 1;
  record.extraInfo = "Switch on your web space first.";
  JBMWizSuccess dialog(record, PublishServices{settings, prompter}, nullptr);
  // isVisible() is true only for widgets in a shown window, so the dialogs are shown before their
  // buttons are checked.
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Bookmark creation successful"));
  Shoot(dialog, "bookmark-created");
  QVERIFY(dialog.SupportButton()->isVisible());
  QVERIFY(dialog.ManualEditButton()->isVisible());
  const QString text = dialog.Text()->toPlainText();
  QVERIFY(text.contains(QStringLiteral("Switch on your web space first.")));
  QVERIFY(!text.contains(QStringLiteral("No Information")));

  record.needsManualEdit = 0;
  record.extraInfo.clear();
  JBMWizSuccess done(record, PublishServices{settings, prompter}, nullptr);
  done.show();
  QVERIFY(!done.SupportButton()->isVisible());
  QVERIFY(!done.ManualEditButton()->isVisible());
  // Even without extra information the dialog must say something.
  QVERIFY(!done.Text()->toPlainText().isEmpty());
}

// Each button has its own condition, and EnableAll() lies over them: it can switch them off
// together, and switching on again brings back what the conditions allow.
void PublishWidgetsTest::uploadBarButtons() {
  JUploadBar bar;
  bar.show();
  Shoot(bar, "upload-bar");
  QVERIFY(bar.ConnectButton()->isEnabled());
  QVERIFY(!bar.StopButton()->isEnabled());
  QVERIFY(!bar.DisconnectButton()->isEnabled());
  int posts = 0;
  bar.SetQuickPostAction([&] { ++posts; });
  QTest::mouseClick(bar.QuickPostButton(), Qt::LeftButton);
  QCOMPARE(posts, 1);
  // Both arrows send the same signal; the number in it tells which menu is wanted, 2036 for
  // connecting and 2178 for the quick post.
  QSignalSpy menus(&bar, &JUploadBar::BookmarkMenuRequested);
  QTest::mouseClick(bar.ConnectArrow(), Qt::LeftButton);
  QTest::mouseClick(bar.QuickPostArrow(), Qt::LeftButton);
  QCOMPARE(menus.size(), 2);
  QCOMPARE(menus[0][0].toInt(), 2036);
  QCOMPARE(menus[1][0].toInt(), 2178);
  // Disconnect follows the connection, Stop the work under way.
  bar.EnableRemoteControls(true);
  QVERIFY(!bar.StopButton()->isEnabled() && bar.DisconnectButton()->isEnabled());
  bar.SetBusy(true);
  QVERIFY(bar.StopButton()->isEnabled());
  // The bar is connected and busy at this point, and both buttons go off nevertheless. Since both
  // come back below, the bar must remember these two states meanwhile.
  bar.EnableAll(false);
  QVERIFY(!bar.StopButton()->isEnabled() && !bar.DisconnectButton()->isEnabled());
  bar.EnableAll(true);
  QVERIFY(bar.StopButton()->isEnabled() && bar.DisconnectButton()->isEnabled());
  bar.SetBusy(false);
  QVERIFY(!bar.StopButton()->isEnabled());
}

// Provides main() with the application object the widgets need. The .moc file is included after it
// because a class with Q_OBJECT that is declared in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(PublishWidgetsTest)
#include "publish_widgets_test.moc"
