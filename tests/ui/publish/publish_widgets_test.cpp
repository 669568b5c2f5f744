#include "FtpTestServer.h"
#include "TestEnvironment.h"

#include "publish/FtpEventPump.h"
#include "publish/JBMWizard.h"
#include "publish/JEditBookMarkDlg.h"
#include "publish/JFtpLists.h"
#include "publish/JFtpTree.h"
#include "publish/JFtpView.h"
#include "publish/JLocationDlg.h"
#include "publish/SessionLog.h"

#include "app/Settings.h"
#include "publish/BookmarkTable.h"
#include "publish/JFtpManager.h"
#include "publish/StringCipher.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace brimfold;
using namespace brimfold::ui;
namespace fs = std::filesystem;

namespace {

// With BRIMFOLD_UI_SHOTS set to a folder, the tests leave pictures of what they built there.
void Shoot(QWidget& widget, const char* name) {
  const QByteArray folder = qgetenv("BRIMFOLD_UI_SHOTS");
  if (folder.isEmpty())
    return;
  widget.show();
  QApplication::processEvents();
  widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

std::string Decipher(const JSettings& settings, const std::string& hex) {
  CipherResult plain = JStringCipher::FromSettings(settings).DecipherPassword(hex);
  return plain ? Trim(*plain.text) : std::string("<undecipherable>");
}

QTreeWidgetItem* Row(QTreeWidget& list, const QString& name) {
  const QList<QTreeWidgetItem*> found = list.findItems(name, Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.first();
}

// Drags local paths over the server list and drops them at a point, as a drag from the local list would.
void DropOnServerList(JRemoteFtpList& list, const std::vector<std::string>& paths, QPoint at) {
  std::unique_ptr<QMimeData> data(JFtpListControl::MakeMimeData(paths));
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
}

// A pyftpdlib server on loopback with a bookmark "shop" for its root, and the
// FTP view on a manager that reaches it.
struct Session {
  Session() {
    env.UseBuiltInstall();
    fs::create_directories(Served() / "pics" / "sub");
    test::TestEnvironment::WriteFile(Served() / "index.html", "<html></html>");
    test::TestEnvironment::WriteFile(Served() / "pics" / "a.jpg", "jpeg");
    test::TestEnvironment::WriteFile(Served() / "pics" / "sub" / "b.jpg", "jpeg");
    test::TestEnvironment::WriteFile(Local() / "photo.jpg", std::string(3000, 'x'));
    test::FtpTestServer::Options options;
    options.root = Served();
    server = std::make_unique<test::FtpTestServer>(options);

    ServerBookmark shop;
    shop.name = "shop";
    shop.server = "127.0.0.1";
    shop.port = server->Port();
    shop.login = server->Settings().user;
    shop.password = *JStringCipher::FromSettings(settings).EncipherPassword(server->Settings().password).text;
    shop.serverFolder = "/";
    shop.webFolder = "http://www.example.org";
    table.Add(shop);

    manager = std::make_unique<JFtpManager>(
        settings, prompter, progress,
        [this](const std::string& name) -> std::optional<ServerBookmark> {
          const ServerBookmark* found = table.FindBookmark(name);
          return found ? std::optional<ServerBookmark>(*found) : std::nullopt;
        },
        [this](const std::string& hex) -> std::optional<std::string> {
          CipherResult plain = JStringCipher::FromSettings(settings).DecipherPassword(hex);
          return plain.text;
        },
        std::make_unique<FtpComponent>());
    pump = std::make_unique<FtpEventPump>(*manager);
    view = std::make_unique<JFtpView>(*manager, prompter);
    view->resize(900, 640);
    view->SetPage(Local().string(), (Local() / "page.html").string(), std::nullopt, {});
    view->show();
  }
  ~Session() {
    view.reset();
    manager.reset();
  }

  fs::path Served() const { return env.Root() / "served"; }
  fs::path Local() const { return env.Root() / "local"; }
  QString LogText() const { return view->Log()->toPlainText(); }

  // Connects and waits until the root folder is listed.
  bool Connect() {
    manager->Connect("shop", "");
    return QTest::qWaitFor([this] { return Idle() && Row(*view->RemoteList(), QStringLiteral("pics")); }, 20000);
  }
  bool Idle() const { return manager->Queue().empty(); }

  test::TestEnvironment env;
  JSettings settings;
  test::RecordingPrompter prompter;
  test::RecordingProgress progress;
  std::unique_ptr<test::FtpTestServer> server;
  BookmarkTable table;
  std::unique_ptr<JFtpManager> manager;
  std::unique_ptr<FtpEventPump> pump;
  std::unique_ptr<JFtpView> view;
};

} // namespace

class PublishWidgetsTest : public QObject {
  Q_OBJECT

private slots:
  void wizardManualPathCreatesBookmark_data();
  void wizardManualPathCreatesBookmark();
  void wizardRefusesDifferingPasswords();
  void editorKeepsTheProtocol();
  void locationDialogShowsTheTarget_data();
  void locationDialogShowsTheTarget();
  void connectFillsServerTreeAndList();
  void droppingLocalFileUploadsIt();
  void deletingTreeFolderChangesToParentFirst();
  void logDialogShowsSnapshot();
};

void PublishWidgetsTest::wizardManualPathCreatesBookmark_data() {
  QTest::addColumn<int>("protocol");
  QTest::addColumn<QString>("server");
  QTest::newRow("FTP is the default") << -1 << QStringLiteral("ftp.example.org");
  QTest::newRow("SFTP chosen") << 2 << QStringLiteral("sftp://ftp.example.org");
}

void PublishWidgetsTest::wizardManualPathCreatesBookmark() {
  QFETCH(int, protocol);
  QFETCH(QString, server);
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });

  QVERIFY(!wizard.OkButton()->isEnabled());
  QCOMPARE(wizard.PresetList()->item(0)->text(), QStringLiteral("Other"));
  wizard.PresetList()->setCurrentRow(0);
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton); // the "Other" introduction
  QVERIFY(!wizard.CurrentEntry());
  const auto next = [&](const QString& text) {
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    QVERIFY(wizard.CurrentEntry());
    wizard.CurrentEntry()->setText(text);
  };
  next(QStringLiteral("  My shop "));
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
  QVERIFY(wizard.CurrentNormalButton() && wizard.CurrentNormalButton()->isChecked());
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.CurrentEntry()->text(), QStringLiteral("\\"));
  wizard.CurrentEntry()->setText(QStringLiteral("\\www"));
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.CurrentEntry()->text(), QStringLiteral("http://"));
  wizard.CurrentEntry()->setText(QStringLiteral("http://www.example.org/shop/"));
  Shoot(wizard, "wizard-web-address");
  QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QVERIFY(wizard.OkButton()->isEnabled());
  QVERIFY(!wizard.NextButton()->isEnabled());
  QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);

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
  QCOMPARE(made.port, 21);
  QCOMPARE(made.normalLogin, 1);
  QCOMPARE(made.needsManualEdit, 0);
}

void PublishWidgetsTest::wizardRefusesDifferingPasswords() {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  JBMWizard wizard(PublishServices{settings, prompter}, [](const std::string&) { return false; });
  wizard.PresetList()->setCurrentRow(0);
  for (int i = 0; i < 5; ++i)
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
  QCOMPARE(wizard.Logic().Step(), 5);
  wizard.CurrentEntry()->setText(QStringLiteral("secret"));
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
  stored.password = *cipher.EncipherPassword("secret").text;
  stored.serverFolder = "/www";
  stored.webFolder = "http://www.example.org";
  JEditBookMarkDlg editor(BookmarkEditor(stored, BookmarkEditor::Mode::Existing, cipher),
                          [](const std::string&) { return false; }, prompter);
  Shoot(editor, "edit-bookmark");
  QVERIFY(!editor.NameEdit()->isEnabled());
  QCOMPARE(editor.ProtocolBox()->currentText(), QStringLiteral("FTPS"));
  QCOMPARE(editor.ServerEdit()->text(), QStringLiteral("ftp.example.org"));
  QCOMPARE(editor.PasswordEdit()->text(), QStringLiteral("secret"));
  QCOMPARE(editor.PasswordEdit()->echoMode(), QLineEdit::Password);
  editor.ProtocolBox()->setCurrentIndex(0);
  editor.accept();
  QCOMPARE(editor.result(), int(QDialog::Accepted));
  QCOMPARE(editor.Result().server, std::string("ftp.example.org"));
  QCOMPARE(editor.Result().provider, std::string("USER_DEFINED_BOOKMARK"));
}

void PublishWidgetsTest::locationDialogShowsTheTarget_data() {
  QTest::addColumn<QString>("root");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("sub");
  QTest::newRow("levels sanitized") << "/www/" << "my shop/2004" << "\\www\\my_shop\\2004" << "my_shop\\2004";
  QTest::newRow("root has no doubled separator") << "/" << "shop" << "\\shop" << "shop";
  QTest::newRow("blank means the root") << "/www" << "" << "\\www" << "";
}

void PublishWidgetsTest::locationDialogShowsTheTarget() {
  QFETCH(QString, root);
  QFETCH(QString, typed);
  QFETCH(QString, target);
  QFETCH(QString, sub);
  JLocationDlg dialog(root.toStdString(), "old");
  QCOMPARE(dialog.Edit()->text(), QStringLiteral("old"));
  dialog.Edit()->clear();
  QTest::keyClicks(dialog.Edit(), typed);
  Shoot(dialog, "location");
  QCOMPARE(QString::fromStdString(dialog.Target()), target);
  QCOMPARE(QString::fromStdString(dialog.SubFolder()), sub);
  QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("target"))->text(), target);
}

void PublishWidgetsTest::connectFillsServerTreeAndList() {
  Session session;
  QVERIFY(!session.view->TransferButton()->isEnabled());
  QVERIFY(session.Connect());

  JFtpTree& tree = *session.view->RemoteTree();
  QVERIFY(tree.RootItem());
  QCOMPARE(tree.RootItem()->text(0), QStringLiteral("shop  \\"));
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

  QVERIFY(session.LogText().contains(QStringLiteral("PASS")));
  QVERIFY(!session.LogText().contains(QString::fromStdString(session.server->Settings().password)));

  // A double click on a folder at the root opens "\pics", not "\\pics".
  QTreeWidgetItem* pics = Row(list, QStringLiteral("pics"));
  list.setCurrentItem(pics);
  const QPoint at = list.visualItemRect(pics).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  QTRY_COMPARE_WITH_TIMEOUT(list.CurrentFolder(), std::string("\\pics"), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(Row(list, QStringLiteral("a.jpg")), 20000);
  QCOMPARE(tree.SelectedPath(), std::string("\\pics"));
  QVERIFY(session.prompter.shown.empty());
}

void PublishWidgetsTest::droppingLocalFileUploadsIt() {
  Session session;
  QVERIFY(session.Connect());
  JRemoteFtpList& list = *session.view->RemoteList();
  const std::string photo = (session.Local() / "photo.jpg").string();

  // Empty space below the rows takes nothing.
  DropOnServerList(list, {photo}, QPoint(10, list.viewport()->height() - 5));
  QVERIFY(session.Idle());

  DropOnServerList(list, {photo}, list.visualItemRect(Row(list, QStringLiteral("index.html"))).center());
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "photo.jpg") && session.Idle(), 20000);
  QCOMPARE(fs::file_size(session.Served() / "photo.jpg"), std::uintmax_t(3000));
  QTRY_VERIFY_WITH_TIMEOUT(Row(list, QStringLiteral("photo.jpg")), 20000);

  // Onto a folder row at the root: into "\pics".
  DropOnServerList(list, {photo}, list.visualItemRect(Row(list, QStringLiteral("pics"))).center());
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(session.Served() / "pics" / "photo.jpg") && session.Idle(), 20000);
  QVERIFY(session.prompter.shown.empty());
}

void PublishWidgetsTest::deletingTreeFolderChangesToParentFirst() {
  Session session;
  QVERIFY(session.Connect());
  JFtpTree& tree = *session.view->RemoteTree();
  tree.setCurrentItem(tree.RootItem()->child(0)); // the user picks "pics": it is listed
  QTRY_VERIFY_WITH_TIMEOUT(session.view->RemoteList()->CurrentFolder() == "\\pics" && session.Idle(), 20000);

  const qsizetype before = session.LogText().size();
  session.prompter.script = {Answer::Yes};
  QTest::mouseClick(session.view->DeleteButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(session.Served() / "pics") && session.Idle(), 20000);
  QCOMPARE(session.prompter.shown.size(), std::size_t(1));
  QCOMPARE(session.prompter.shown[0].text,
           std::string("The selected items will be removed from the server, continue?"));

  const QString log = session.LogText().mid(before);
  const qsizetype toParent = log.indexOf(QStringLiteral("CWD /\n"));
  const qsizetype file = log.indexOf(QStringLiteral("DELE /pics/sub/b.jpg"));
  const qsizetype sub = log.indexOf(QStringLiteral("RMD /pics/sub"));
  const qsizetype pics = log.indexOf(QStringLiteral("RMD /pics\n"));
  QVERIFY2(toParent >= 0 && file > toParent && sub > file && pics > sub, qPrintable(log));
  QTRY_VERIFY_WITH_TIMEOUT(!Row(*session.view->RemoteList(), QStringLiteral("pics")), 20000);
}

void PublishWidgetsTest::logDialogShowsSnapshot() {
  Session session;
  session.view->AppendLogLine("220 ready");
  session.view->AppendLogLine("USER seller");
  session.view->ShowLog(session.view.get());
  QVERIFY(session.view->LogDialog());
  QCOMPARE(session.view->LogDialog()->Edit()->toPlainText(), QStringLiteral("220 ready\nUSER seller"));
  session.view->AppendLogLine("later");
  QCOMPARE(session.view->LogDialog()->Edit()->toPlainText(), QStringLiteral("220 ready\nUSER seller"));
  Shoot(*session.view->LogDialog(), "session-log");
}

QTEST_MAIN(PublishWidgetsTest)
#include "publish_widgets_test.moc"
