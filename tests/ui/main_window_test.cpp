// The whole application offscreen with the real engine: start-up, commands,
// the task buttons, the view-mode switch and the File commands.
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/CommandIds.h"
#include "app/HelpWindow.h"
#include "app/JPropertyView.h"
#include "app/PagePane.h"
#include "page/JHtmlView.h"
#include "tools/BuyerView.h"
#include "tools/JProgressDlg.h"
#include "tools/JViewModeDlg.h"

#include "EngineRequests.h"
#include "SavedPlacement.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "app/EditCommandMap.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "page/DomWriter.h"
#include "base/PageLock.h"
#include "publish/BookmarkTable.h"
#include "publish/StringCipher.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QSettings>

#include <QAction>
#include <sys/wait.h>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace brimfold {

namespace {

using test::Ask;

// The file dialog answered by the test.
class ScriptedFileDialog : public FileDialogHost {
public:
  // Empty stands for a cancelled dialog. The value stays until a test changes it, so several
  // prompts in a row all get the same path.
  std::optional<std::string> answer;
  // One entry per prompt, in order. Comparing the whole vector therefore also proves that no
  // further dialog was asked for.
  std::vector<FileDialogMode> asked;
  // Returns at once and runs no event loop, unlike a real dialog, so a command that asks for a
  // name goes straight on. The suggested names and filters are ignored.
  std::optional<std::string> PromptFileName(FileDialogMode mode, const std::string&, const std::string&,
                                            const std::string&) override {
    asked.push_back(mode);
    return answer;
  }
};


// The fixture the tests build afresh. The application gets plain pointers to `prompter` and
// `dialog`, so the struct must stay where it is while the application lives. The member order
// matters too: members are destroyed in reverse, so `app` goes before the prompter, the dialog and
// the environment it uses.
struct App {
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  ScriptedFileDialog dialog;
  // Empty until Start. A test can write a profile, save a bookmark or set the flags below first,
  // and can reset the pointer to begin a second run in the same environment.
  std::unique_ptr<ui::CShowloomApp> app;
  // The application's own message boxes instead of the recording prompter.
  bool messageBoxes = false;
  // Read once, by Start. When set, the help window opens with the first-run page, so it stays off
  // unless a test is about help.
  bool firstRunHelp = false;

  App() { env.UseBuiltInstall(); }
  // Brings the application to the point where keys can be sent: window active, focus in the page,
  // first page loaded. Returns false at the first stage that fails, so callers wrap it in QVERIFY.
  // Flags and profile entries have to be set before the call.
  bool Start() {
    // A null prompter makes the application put up its own message boxes, which the test then has
    // to answer itself. The first option, left empty here, is the page to open at the start.
    app = std::make_unique<ui::CShowloomApp>(
        ui::AppOptions{std::nullopt, messageBoxes ? nullptr : &prompter, &dialog, firstRunHelp});
    if (!app->InitInstance())
      return false;
    app->Frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(app->Frame()))
      return false;
    // The focus is set only after the window is active, because a widget in an inactive window
    // does not receive the keyboard focus.
    app->PageView()->setFocus();
    return QTest::qWaitFor([&] { return !app->PageView()->IsLoading(); }, 30000);
  }
  // Looks the view up on each call and doesn't keep it, because the upload task takes the page
  // view away and another task brings one back. Call it only after Start succeeded and while a
  // page view exists.
  ui::JHtmlView& View() { return *app->PageView(); }
  ui::CMainFrame& Frame() { return *app->Frame(); }
  // Puts the caret at the start of the innermost element of `tag` whose text holds `text`.
  bool CaretIn(const char* tag, const std::string& text) {
    // The loop has no break, so the last match wins: with nested tables the outer cell matches
    // first and the inner one replaces it. The text is searched in the element's outer HTML, so
    // tags and attribute values count as well.
    const page::Node* found = nullptr;
    for (const page::Node* element : View().Page()->Doc().ElementsByTag(tag))
      if (page::OuterHtml(*element).find(text) != std::string::npos)
        found = element;
    // When no element matched, the engine is not asked and the result is false. Otherwise it is
    // the engine's own reply, so a path the engine cannot resolve shows up as a failed QVERIFY in
    // the caller.
    return found && Ask(View(), QStringLiteral("setCaret"),
                        {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*found))}, {QStringLiteral("index"), 0}})
                        .toBool();
  }
};

// One server bookmark, so entering "Upload to web" needs no wizard.
bool SaveABookmark(Prompter& prompter) {
  // Call this before Start, so that the bookmark is already in the profile when the application
  // comes up.
  ServerBookmark shop;
  shop.name = "shop";
  shop.server = "127.0.0.1";
  shop.login = "seller";
  // The bookmark holds the enciphered text, not the plain password, as the application expects to
  // find it in its profile. The cipher is built from the same settings the table is saved to.
  shop.password = *JStringCipher::FromSettings(JSettings()).EncipherPassword("s3cret").text;
  shop.serverFolder = "/";
  shop.webFolder = "http://www.example.org";
  BookmarkTable bookmarks;
  bookmarks.Add(shop);
  // False when the bookmarks could not be saved. Callers check it, since a missing bookmark would
  // otherwise show up later as an unexpected wizard.
  return bookmarks.SaveUserBookmarks(JSettings(), prompter);
}

// Stands in for the desktop's browser: records the addresses handed to it.
class DesktopBrowser : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
  // Must be invokable: QDesktopServices finds the handler by the name "open" through Qt's
  // meta-object system, so an ordinary method would not be called.
  Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
};

// Runs a script in the page of `view` and waits for its value.
QVariant RunScript(QWebEngineView& view, const QString& script) {
  QVariant result;
  // Kept apart from the result because a script may rightly yield null or undefined, which also
  // arrives as an invalid QVariant.
  bool done = false;
  // The reply comes through the event loop, so the function spins that loop until the callback has
  // run. After ten seconds without one it prints a warning and returns an invalid value, which
  // callers see as an empty list, an empty string or false.
  view.page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000))
    qWarning() << "no reply to" << script;
  return result;
}

// Clicks with the mouse on the first element that `selector` finds.
bool ClickElement(QWebEngineView& view, const QString& selector) {
  // The first line box of the element, just inside its start: a link can wrap.
  const QVariantList box =
      RunScript(view, QStringLiteral("(() => { const e = document.querySelector('%1'); const r = e.getClientRects()[0];"
                                     "const x = r.left + 4, y = r.top + r.height / 2;"
                                     "return [x, y, e.contains(document.elementFromPoint(x, y))]; })()")
                          .arg(selector))
          .toList();
  // A selector that finds nothing makes the script throw, which leaves an empty list here. The
  // third value is false when the point lies outside the viewport or something else covers the
  // element. Either way no click is sent, so a false result cannot be mistaken for a link that did
  // nothing.
  if (box.size() != 3 || !box[2].toBool())
    return false;
  // The engine takes its input in the focus proxy, not in the view itself. The script's CSS pixels
  // serve directly as widget coordinates, which holds while the page is not zoomed.
  QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
  return true;
}

// A real photo placed as the image dialogs place it: the engine's edits first, then one edit session.
bool PlacePhoto(App& a, const std::string& name) {
  // `name` is both the file to create and the text waited for at the end. It must not yet occur in
  // the page, or the wait would be over before the placement shows.
  const std::filesystem::path photo = a.env.Root() / "photos" / name;
  std::filesystem::create_directories(photo.parent_path());
  QImage picture(160, 120, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 40));
  if (!picture.save(QString::fromStdString(photo.string()), "JPG"))
    return false;
  // Typing still held by the engine has to reach the document before the session opens. Otherwise
  // the session would start from the page without those keys.
  bool flushed = false;
  a.View().Flush([&] { flushed = true; });
  if (!QTest::qWaitFor([&] { return flushed; }, 10000))
    return false;
  test::RecordingProgress progress;
  EditSession edit(*a.app->Doc());
  // The order of the conditions matters: a failed AddPictures ends the expression, so Commit runs
  // only for a picture that was really added.
  if (!AddPictures(edit, {photo.string()}, AskDuplicateWith(a.prompter), a.prompter, progress).ok() || !edit.Commit())
    return false;
  // The commit makes the view load the changed page, so the function returns only when loading is
  // over and the new name is in the page's HTML. The caller can then set a caret at once.
  return QTest::qWaitFor(
      [&] { return !a.View().IsLoading() && a.View().GetDocumentHtml().find(name) != std::string::npos; }, 20000);
}
// Searches the application's copy of the page, which typed keys reach with a delay, so after
// typing it belongs inside QTRY_VERIFY. Markup is included: ">Type a caption" matches only when
// nothing stands between the tag and the caption.
bool Shows(App& a, const std::string& text) { return a.View().GetDocumentHtml().find(text) != std::string::npos; }

// Answers the next message box with `act` once it is up, recording its text and buttons.
struct BoxAnswer {
  // Filled in by the timer of AnswerNextBox through a reference, so the record must live until the
  // box has been answered.
  QString text;
  QMessageBox::StandardButtons buttons;
  // Set last, after the answer has been given. Once it is true, the text and the buttons are valid
  // too.
  bool answered = false;
};
// Returns at once and only arms a timer, so it has to be called before the command that raises the
// box. A modal box blocks that command in its own event loop, and the timer fires inside that
// loop.
void AnswerNextBox(BoxAnswer& record, std::function<void(QMessageBox&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &record, act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Keeps polling while no modal window is up, while the modal window is of another kind, or
    // while the box is not yet on the screen.
    if (!box || !box->isVisible())
      return;
    // Stopped before the answer, so that one call answers one box even if the answer runs the
    // event loop. deleteLater is needed because this code runs inside the timer's own handler,
    // whose captures are still used below.
    poll->stop();
    poll->deleteLater();
    // Read before the answer is given, because the answer closes the box and its owner may then
    // destroy it.
    record.text = box->text();
    record.buttons = box->standardButtons();
    // Pictures are saved only when the variable names a folder. The file name is fixed, so with
    // several rows the last box remains.
    const QString folder = qEnvironmentVariable("BRIMFOLD_UI_SHOTS");
    if (!folder.isEmpty())
      box->grab().save(folder + QStringLiteral("/unsaved-changes-question.png"));
    act(*box);
    record.answered = true;
  });
  poll->start(50);
}

} // namespace

// Each test that needs the application builds its own App, so no page, profile or undo history
// passes from one test to the next. The two progress window tests at the end use the dialog by
// itself.
class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  // "Save changes to file?" before every action that would drop the page:
  // Cancel and Escape keep it open and unchanged, No drops it, Yes saves first.
  void unsavedChangesQuestionCanBeCancelled_data() {
    // The column names must match the QFETCH names in the test. The test treats an unknown action
    // as closing the window and an unknown answer as Cancel, so a misspelt word in a new row would
    // silently test something else.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::newRow("New, Escape keeps the page") << QStringLiteral("new") << QStringLiteral("escape");
    QTest::newRow("New, No discards the changes") << QStringLiteral("new") << QStringLiteral("no");
    QTest::newRow("recent file, Cancel keeps the page") << QStringLiteral("recent") << QStringLiteral("cancel");
    QTest::newRow("recent file, Yes saves and opens") << QStringLiteral("recent") << QStringLiteral("yes");
    QTest::newRow("closing the window, Escape keeps it open") << QStringLiteral("close") << QStringLiteral("escape");
    QTest::newRow("Exit, Cancel keeps the window") << QStringLiteral("exit") << QStringLiteral("cancel");
    QTest::newRow("Exit, No closes") << QStringLiteral("exit") << QStringLiteral("no");
  }
  void unsavedChangesQuestionCanBeCancelled() {
    QFETCH(QString, action);
    QFETCH(QString, answer);
    App a;
    // Must be set before Start, which reads it. The recording prompter would answer without a
    // window, and this test needs a real box to press keys and buttons on.
    a.messageBoxes = true;
    const std::filesystem::path other = a.env.Root() / "docs" / "other.htm";
    test::TestEnvironment::WriteFile(other, "<html><head><title>Other</title></head><body><p>Other page</p></body></html>");
    {
      // The inner scope matters: the QSettings object writes its file when it is destroyed, so the
      // recent file is on disk before the application reads the profile.
      QSettings profile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/brimfold/profile.ini"),
                        QSettings::IniFormat);
      profile.setValue(QStringLiteral("Recent File List/File1"), QString::fromStdString(other.string()));
    }
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    // Typed, and at once the command: the question is about the page with these keys in it.
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Blue vase. "));
    const std::string location = a.View().Location();
    const std::filesystem::path saved = a.env.Root() / "docs" / "vase.htm";
    // The page is still untitled, so Yes has to ask for a file name, and this is the name it gets.
    // With the other answers the path must remain without a file.
    a.dialog.answer = saved.string();

    BoxAnswer box;
    // Armed before the command, as the question may keep the command from returning. Escape goes
    // to the box as a key, and Qt maps it to the Cancel button; the other answers are mouse clicks
    // on the button itself.
    AnswerNextBox(box, [answer](QMessageBox& shown) {
      if (answer == QLatin1String("escape"))
        QTest::keyClick(&shown, Qt::Key_Escape);
      else
        QTest::mouseClick(shown.button(answer == QLatin1String("yes")  ? QMessageBox::Yes
                                       : answer == QLatin1String("no") ? QMessageBox::No
                                                                       : QMessageBox::Cancel),
                          Qt::LeftButton);
    });
    // Each route is taken as a user would take it: a key in the page, a menu action, or the
    // window's own close.
    if (action == QLatin1String("new"))
      QTest::keyClick(a.View().focusProxy(), Qt::Key_N, Qt::ControlModifier);
    else if (action == QLatin1String("recent"))
      a.Frame().Action(ui::cmd::FileMru1)->trigger();
    else if (action == QLatin1String("exit"))
      a.Frame().Action(ui::cmd::AppExit)->trigger();
    else
      a.Frame().close();
    // Waited for and not checked at once, because the latest keys are fetched from the engine
    // before the question comes up.
    QTRY_VERIFY(box.answered);
    QCOMPARE(box.text, QStringLiteral("Save changes to file?"));
    // The exact set is compared, so a box that lost its Cancel button fails here even in the rows
    // that answer No or Yes.
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    // The rows split three ways: kept (escape and cancel), closed (exit with no), and replaced by
    // another page (new with no, recent with yes).
    const bool closing = action == QLatin1String("close") || action == QLatin1String("exit");
    if (answer == QLatin1String("escape") || answer == QLatin1String("cancel")) {
      // The command has ended once its question is gone.
      QTRY_VERIFY(!QApplication::activeModalWidget());
      QVERIFY(a.Frame().isVisible());
      QCOMPARE(a.View().Location(), location);
      // A cancelled command must not clear the changed mark. Otherwise the next command would drop
      // the typed text without asking.
      QVERIFY(a.View().IsDirty());
      QVERIFY(a.View().GetDocumentHtml().find("Blue vase. Type a caption") != std::string::npos);
      QVERIFY(!std::filesystem::exists(saved));
    } else if (closing) {
      QTRY_VERIFY(!a.Frame().isVisible());
    } else {
      // New opens the default page again, the recent file another one: either way without the edits.
      QTRY_VERIFY(!a.View().IsLoading() && a.View().GetDocumentHtml().find("Blue vase.") == std::string::npos);
      QVERIFY(!a.View().IsDirty());
      // Both sides are truth values. For "recent" the location must end in other.htm, and for
      // "new" it must not.
      QCOMPARE(a.View().Location().ends_with("/other.htm"), action == QLatin1String("recent"));
      // A file appears for Yes and for no other answer: the row "New, No" ends with `saved`
      // absent, the row "recent file, Yes" with it present and holding the typed text.
      QCOMPARE(std::filesystem::exists(saved), answer == QLatin1String("yes"));
      if (answer == QLatin1String("yes"))
        QVERIFY(test::TestEnvironment::ReadFile(saved).find("Blue vase. Type a caption") != std::string::npos);
    }
  }

  // Help shows the installed pages in the application's own window, offline;
  // the web site opens in the desktop's browser.
  void helpOpensInItsOwnWindow() {
    App a;
    a.firstRunHelp = true;
    QVERIFY(a.Start());
    QTRY_VERIFY(a.app->Help() && a.app->Help()->isVisible());
    // The reference is used through the whole test, across several closings. It relies on close
    // only hiding the window, so a help window that was deleted on closing would break this test.
    ui::HelpWindow& help = *a.app->Help();
    QWebEngineView& view = *help.View();
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("Brimfold_help_contents_FirstTime.htm"));
    QVERIFY(view.url().isLocalFile());

    help.close();
    // F1 is sent to the main page, so the focus has to return there after the help window closed.
    a.View().setFocus();
    QTest::keyClick(a.View().focusProxy(), Qt::Key_F1);
    QTRY_VERIFY(help.isVisible());
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("Brimfold_help_contents.htm"));
    QTRY_COMPARE(help.windowTitle(), QStringLiteral("Contents - Brimfold Help"));
    // The address changes before the page is laid out. The click below needs final positions,
    // hence the wait for the finished document.
    QTRY_VERIFY(RunScript(view, QStringLiteral("document.readyState")).toString() == QLatin1String("complete"));

    // The selector uses double quotes because ClickElement puts it between single quotes in its
    // script.
    QVERIFY(ClickElement(view, QStringLiteral(".toc a[href=\"brimfold_help_adding_digital_images.htm\"]")));
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("brimfold_help_adding_digital_images.htm"));
    // The history is updated after the address, so the button's state is waited for before it is
    // clicked.
    QTRY_VERIFY(help.BackAction()->isEnabled());
    auto* bar = help.findChild<QToolBar*>();
    QVERIFY(bar);
    // The click goes to the tool button that shows the action, which also proves that the action
    // sits in the bar. Triggering the action directly would not show that.
    QTest::mouseClick(bar->widgetForAction(help.BackAction()), Qt::LeftButton);
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("Brimfold_help_contents.htm"));
    QTRY_VERIFY(help.ForwardAction()->isEnabled());
    QTest::mouseClick(bar->widgetForAction(help.ForwardAction()), Qt::LeftButton);
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("brimfold_help_adding_digital_images.htm"));
    QTest::mouseClick(bar->widgetForAction(help.ContentsAction()), Qt::LeftButton);
    QTRY_COMPARE(view.url().fileName(), QStringLiteral("Brimfold_help_contents.htm"));
    test::SaveShot(help, QStringLiteral("help-window"));

    // A link to the web site: the desktop's browser gets it, the window stays.
    DesktopBrowser browser;
    // Only https addresses are diverted. The registration is global to the process, so it is taken
    // back below, before later tests run.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    RunScript(view, QStringLiteral("(() => { const a = document.createElement('a'); a.id = 'web';"
                                   "a.href = 'https://www.brimfold.example/help'; a.textContent = 'On the web';"
                                   // Above everything, so the click cannot land on another link.
                                   "a.style = 'position:fixed;top:0;left:0;z-index:9999;background:white;padding:8px';"
                                   "document.body.prepend(a); return true; })()"));
    QVERIFY(ClickElement(view, QStringLiteral("#web")));
    // The window refused the navigation when it handed the address on: the web page is
    // not loaded in the help window, which keeps showing the installed help.
    QTRY_COMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.brimfold.example/help"))});
    QVERIFY(view.url().isLocalFile());
    QVERIFY(help.isVisible());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // An address that found a browser must not raise the "unable to launch" message.
    QVERIFY(a.prompter.shown.empty());

    // Escape and Ctrl+W close it, as a browser's window or tab.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
      // Each round closes the window with one key and opens it again for the next. The key goes to
      // the web content, because that is where the focus is while a user reads.
      help.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&help));
      QTest::keyClick(view.focusProxy(), key.key(), key.keyboardModifiers());
      QTRY_VERIFY(!help.isVisible());
      a.app->OnCommand(ui::cmd::HelpContents);
      QTRY_VERIFY(help.isVisible());
    }
  }

  // "Report a problem..." opens the web page in the desktop's browser, and says so when
  // none could be started (the offscreen platform starts none).
  void aWebPageNoBrowserOpensIsReported() {
    App a;
    QVERIFY(a.Start());
    // Taken from the settings and not written out here, so the test follows a changed address.
    const std::string address = JSettings::GetBugReportUrl();
    a.Frame().Action(ui::cmd::ReportProblem)->trigger();
    QCOMPARE(a.prompter.shown.size(), std::size_t{1});
    QCOMPARE(a.prompter.shown[0].text,
             "Error: Brimfold was unable to launch a web browser.\nPlease open " + address + " in your browser.");
    DesktopBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    // The same command a second time, now with a handler in place: the address is recorded and the
    // count of messages stays at one, so success is silent.
    a.Frame().Action(ui::cmd::ReportProblem)->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QString::fromStdString(address))});
    QCOMPARE(a.prompter.shown.size(), std::size_t{1});
  }

  // Every task, the commands of their bars and the view switch have a menu item with
  // a key, and no key is given twice in the window (such a key would run neither).
  void everyTaskHasAMenuItemAndAKeyOfItsOwn() {
    App a;
    QVERIFY(a.Start());
    using namespace ui::cmd;
    // Task buttons and commands share one id space in Frame().Action, hence the casts to int.
    for (const int id : {int(TaskButton::ChooseTheme), int(TaskButton::AddImages), int(TaskButton::ChangeText),
                         int(TaskButton::UploadToWeb), int(TaskButton::UsePage), AddImages, ModifyImages, UseThumbnails,
                         SpellCheck, QuickPost, GetPageAddress, AuctionHtml, ViewEdit, ViewPreview, ViewPhone, NextPane,
                         PreviousPane, AppExit}) {
      QAction* action = a.Frame().Action(id);
      QVERIFY2(action && !action->shortcuts().isEmpty(), qPrintable(QString::number(id)));
      // An action with a key that was added to no menu or other widget would never fire in Qt, so
      // having a shortcut alone is not enough.
      QVERIFY2(!action->associatedObjects().isEmpty(), qPrintable(action->text()));
    }
    QVERIFY(a.Frame().Action(AppExit)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // Maps each key to the text of the first action that claimed it.
    std::map<QString, QString> owners;
    for (const QAction* action : a.Frame().findChildren<QAction*>())
      for (const QKeySequence& key : action->shortcuts()) {
        // emplace leaves an existing entry alone and reports fresh as false. `owner` then points
        // at the earlier action, so the failure message names the key and both of its owners.
        const auto [owner, fresh] = owners.emplace(key.toString(), action->text());
        QVERIFY2(fresh, qPrintable(key.toString() + QStringLiteral(": ") + owner->second + QStringLiteral(", ") +
                                   action->text()));
      }

    // A key runs its task as the button does, and a bar command first makes its task the current one.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_3, Qt::ControlModifier);
    QVERIFY(a.app->TaskPane()->IsChecked(TaskButton::ChangeText));
    // The checked and enabled states are brought up to date by this call, so it comes before each
    // look at an action's state.
    a.Frame().UpdateCommandUi();
    QVERIFY(a.Frame().Action(int(TaskButton::ChangeText))->isChecked());
    QVERIFY(!a.Frame().Action(int(TaskButton::ChooseTheme))->isChecked());
    QTest::keyClick(a.View().focusProxy(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(a.View().IsPreview());
    a.Frame().UpdateCommandUi();
    QVERIFY(a.Frame().Action(ViewPreview)->isChecked());
    // The tasks wait while the page is previewed.
    QVERIFY(!a.Frame().Action(int(TaskButton::AddImages))->isEnabled());
    QTest::keyClick(a.View().focusProxy(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !a.View().IsPreview());
    QTest::keyClick(a.View().focusProxy(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // The current task changes within the key press and can be checked at once. The thumbnails
    // need the page to be loaded again and are waited for.
    QVERIFY(a.app->TaskPane()->IsChecked(TaskButton::AddImages));
    QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode());
  }

  // Upload asks to save only a page changed since it was opened or saved.
  void uploadAsksToSaveOnlyAChangedPage() {
    App a;
    QVERIFY(SaveABookmark(a.prompter));
    QVERIFY(a.Start());
    ui::JPropertyView& pane = *a.app->TaskPane();
    // First round, with an untouched page: the server view comes up and nothing is asked.
    pane.TaskButtonWidget(TaskButton::UploadToWeb)->click();
    QTRY_VERIFY(a.Frame().FtpView());
    QVERIFY(a.prompter.shown.empty());
    pane.TaskButtonWidget(TaskButton::ChangeText)->click();
    // The order of the conditions matters: View() may be used only once the frame has a page view
    // again.
    QTRY_VERIFY(a.Frame().PageView() && !a.View().IsLoading());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    a.View().setFocus();
    // Typed, and at once to the server: the page with these keys in it is the one asked about.
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Lamp. "));
    pane.TaskButtonWidget(TaskButton::UploadToWeb)->click();
    // Exactly one message is expected. The question is raised only after the typed keys were
    // fetched from the engine, so it cannot be checked straight after the click.
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    QVERIFY(a.prompter.shown.front().text.starts_with("Save changes to page prior to transferring?"));
  }

  void startsWithTheSingletonsInOrder() {
    App a;
    QVERIFY(a.Start());
    // The list is compared whole and in order, so a new object created at start-up has to be
    // entered here at its place.
    const std::vector<std::string> expected = {"settings",         "temp folder", "image manager", "icon cache",
                                               "document manager", "profile",     "string cipher",
                                               "document and main window", "FTP manager", "progress window"};
    QCOMPARE(a.app->CreationOrder(), expected);
    // The cast is needed because QCOMPARE wants both sides of one type. It compares the page host
    // part of the view with what the document holds.
    QCOMPARE(a.app->Doc()->GetPageHost(), static_cast<PageHost*>(a.app->PageView()));
    QVERIFY(a.View().Location().ends_with("/content/templates/default.htm"));
  }

  void ctrlZUndoesInThePage() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    a.View().setFocus();
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Qq"));
    // Both letters must have arrived before the undo key, or the undo could run ahead of the
    // typing.
    QTRY_VERIFY(a.View().GetDocumentHtml().find("QqType a caption") != std::string::npos);
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    // Reads the engine's own page through a snapshot. The ">" right before the caption shows that
    // both typed letters are gone, not just one.
    QTRY_VERIFY(Ask(a.View(), QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral(">Type a caption")));
  }

  // Builds three steps: typing "Aa", placing lamp.jpg, typing "Bb". Three undos take them back in
  // reverse order, and redo then returns them one at a time. After each key the test checks what
  // changed and also what had to stay.
  void undoAndRedoTakeBackTypingAndOperations() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Aa"));
    QTRY_VERIFY(Shows(a, "AaType a caption"));
    QVERIFY(PlacePhoto(a, "lamp.jpg"));
    QVERIFY(a.CaretIn("h1", "Your item title"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Bb"));
    QTRY_VERIFY(Shows(a, "BbYour item title"));

    // The engine's typing first, then the placement; the typing before it stays.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!Shows(a, "BbYour item title"));
    // One undo takes back one step: the newer typing is gone while the picture placed before it is
    // still there.
    QVERIFY(Shows(a, "lamp.jpg"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !Shows(a, "lamp.jpg"));
    QVERIFY(Shows(a, "AaType a caption"));
    // The typing before the first operation is a step of its own.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !Shows(a, "AaType a caption"));
    QVERIFY(Shows(a, ">Type a caption"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Y, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && Shows(a, "AaType a caption"));
    // The first redo restores only the typing. The picture is a step of its own and still waits,
    // which is why Redo stays enabled.
    QVERIFY(!Shows(a, "lamp.jpg"));
    a.Frame().UpdateCommandUi();
    QVERIFY(a.Frame().Action(ui::cmd::EditRedo)->isEnabled());
    // Both redo keys.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Y, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && Shows(a, "lamp.jpg"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !Shows(a, "lamp.jpg"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!a.View().IsLoading() && Shows(a, "lamp.jpg"));
    a.Frame().UpdateCommandUi();
    // The placement was the last step to redo. "Bb", undone by the engine at the start, does not
    // come back through this list.
    QVERIFY(!a.Frame().Action(ui::cmd::EditRedo)->isEnabled());
    // A new operation after an undo ends the redo steps.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !Shows(a, "lamp.jpg"));
    // Placed while lamp.jpg still waits to be redone. Committing the new picture has to drop that
    // step, which CanRedo confirms.
    QVERIFY(PlacePhoto(a, "chair.jpg"));
    QVERIFY(!a.app->Doc()->CanRedo());
    QVERIFY(a.prompter.shown.empty());
  }

  void deleteOnAPictureAsksAndCanBeUndone() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(PlacePhoto(a, "lamp.jpg"));
    // Images without a src count as an empty string. The end of the address is compared because
    // the page may refer to the picture with a folder in front.
    std::optional<ui::ElementPath> lamp;
    for (const page::Node* img : a.View().Page()->Doc().ElementsByTag("img"))
      if (img->GetAttribute("src").value_or("").ends_with("lamp.jpg"))
        lamp = ui::PathOf(*img);
    QVERIFY(lamp);
    // The engine computes a point on the picture, so the test selects it with a real click and
    // need not know the layout.
    const QVariantMap box = Ask(a.View(), QStringLiteral("clickPoint"), {{QStringLiteral("path"), ui::ToVariant(*lamp)}}).toMap();
    QTest::mouseClick(a.View().focusProxy(), Qt::LeftButton, {},
                      QPoint(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt()));
    // The click's selection is reported back later. Delete has to wait for it, or it would act on
    // the old caret.
    QTRY_VERIFY(!a.View().IsSelectionFree());
    // First round: the answer is No, so the question is recorded and the picture must stay.
    a.prompter.script = {Answer::No};
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Delete);
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    QCOMPARE(a.prompter.shown[0].text, std::string("Remove the picture lamp.jpg from the page?"));
    QVERIFY(a.prompter.shown[0].question);
    QVERIFY(Shows(a, "lamp.jpg"));
    a.prompter.script = {Answer::Yes};
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Delete);
    QTRY_VERIFY(!a.View().IsLoading() && !Shows(a, "lamp.jpg"));
    // The count goes from one to two: each press of Delete asks again, and an earlier answer is
    // not remembered.
    QCOMPARE(a.prompter.shown.size(), std::size_t{2});
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && Shows(a, "lamp.jpg"));
  }

  void theEditMenuOffersUndoRedoAndTheClipboardKeys() {
    App a;
    QVERIFY(a.Start());
    struct Item {
      int id;
      QList<QKeySequence> keys;
    };
    for (const Item& item : {Item{ui::cmd::EditUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
                             Item{ui::cmd::EditRedo,
                                  {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
                             Item{ui::cmd::GuardedCut, {QKeySequence(Qt::CTRL | Qt::Key_X)}},
                             Item{ui::cmd::GuardedCopy, {QKeySequence(Qt::CTRL | Qt::Key_C)}},
                             Item{ui::cmd::EditPaste, {QKeySequence(Qt::CTRL | Qt::Key_V)}},
                             Item{ui::cmd::EditSelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)}}}) {
      QAction* action = a.Frame().Action(item.id);
      QVERIFY2(action, qPrintable(QString::number(item.id)));
      // The lists are compared in order. For Redo that fixes Ctrl+Y as the first key, which Qt
      // treats as the primary one and shows in the menu.
      QCOMPARE(action->shortcuts(), item.keys);
      QVERIFY(!action->associatedObjects().isEmpty());
    }
    // Copy, paste and select all with their keys.
    QVERIFY(a.CaretIn("h1", "Your item title"));
    const page::Node* title = nullptr;
    for (const page::Node* element : a.View().Page()->Doc().ElementsByTag("h1"))
      title = element;
    QVERIFY(title);
    // Descends through first children until the next one is text. For a heading with a font
    // element inside, this stops at the font element, and child index 0 of the result is the text
    // itself.
    const page::Node* text = title;
    while (text->ChildCount() > 0 && !text->FirstChild()->IsText())
      text = text->FirstChild();
    // Offsets 0 to 4 within the text select the word "Your". The later request without "textEnd"
    // sets a bare caret at offset 0.
    QVERIFY(Ask(a.View(), QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*text))}, {QStringLiteral("index"), 0},
                 {QStringLiteral("text"), 0}, {QStringLiteral("textEnd"), 4}})
                .toBool());
    // The view must know of the selection before Ctrl+C is pressed, since it learns of it only
    // after the engine has set it.
    QTRY_VERIFY(a.View().CurrentSelection().kind == page::PageSelection::Kind::Text);
    QTest::keyClick(a.View().focusProxy(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("Your"));
    QVERIFY(Ask(a.View(), QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*text))}, {QStringLiteral("index"), 0},
                 {QStringLiteral("text"), 0}})
                .toBool());
    QTest::keyClick(a.View().focusProxy(), Qt::Key_V, Qt::ControlModifier);
    // The doubled word shows that the paste went in at the caret before the heading and replaced
    // nothing.
    QTRY_VERIFY(Shows(a, "YourYour item title"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_A, Qt::ControlModifier);
    // The caption lies outside the heading that holds the caret, so finding it in the selection
    // proves that the whole page was selected.
    QTRY_VERIFY(Ask(a.View(), QStringLiteral("snapshot"))
                    .toMap()
                    .value(QStringLiteral("selection"))
                    .toMap()
                    .value(QStringLiteral("html"))
                    .toString()
                    .contains(QStringLiteral("Type a caption")));
  }

  void typingACaptionAndSavingAsWritesTheText() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Red bike. "));
    QTRY_VERIFY(a.View().IsDirty());
    const std::filesystem::path target = a.env.Root() / "docs" / "my page.htm";
    std::filesystem::create_directories(target.parent_path());
    a.dialog.answer = target.string();
    a.app->OnCommand(ui::cmd::FileSaveAs);
    // The space in the chosen name becomes an underscore: "my page.htm" is written as
    // "my_page.htm". The recent file list has to hold the name really used.
    const std::filesystem::path written = a.env.Root() / "docs" / "my_page.htm";
    QTRY_VERIFY(std::filesystem::exists(written));
    QVERIFY(test::TestEnvironment::ReadFile(written).find("Red bike. Type a caption") != std::string::npos);
    QCOMPARE(a.dialog.asked, std::vector<FileDialogMode>{FileDialogMode::Save});
    // value(0) yields an empty string for an empty list, so a missing entry fails the comparison
    // and does not stop the program.
    QCOMPARE(a.app->RecentFiles().value(0), QString::fromStdString(written.string()));
  }

  void openAndNewShowTheirPages() {
    App a;
    QVERIFY(a.Start());
    const std::filesystem::path mine = a.env.Root() / "docs" / "shop.htm";
    test::TestEnvironment::WriteFile(mine, "<html><head><title>Shop</title></head><body><p>My shop</p></body></html>");
    a.dialog.answer = mine.string();
    a.app->OnCommand(ui::cmd::FileOpen);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().GetDocumentHtml().find("My shop") != std::string::npos);
    QCOMPARE(a.app->Doc()->PathName(), mine.string());
    QCOMPARE(a.dialog.asked, std::vector<FileDialogMode>{FileDialogMode::Open});
    QVERIFY(a.Frame().windowTitle().endsWith(QStringLiteral(" - Brimfold")));
    // Cancelling the dialog changes nothing.
    a.dialog.answer.reset();
    // With the answer reset the dialog counts as cancelled, and the document must keep the path of
    // the page opened before.
    a.app->OnCommand(ui::cmd::FileOpen);
    QCOMPARE(a.app->Doc()->PathName(), mine.string());
    a.app->OnCommand(ui::cmd::FileNew);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/content/templates/default.htm"));
    // The view shows the template, but the document has no path of its own, which is what makes
    // the page a new one.
    QVERIFY(a.app->Doc()->PathName().empty());
    QVERIFY(a.prompter.shown.empty());
  }

  // A page that cannot be opened is not shown as open: the page and title stay, and a
  // start with such a page begins with a new one.
  void aFailedOpenKeepsThePageAndItsTitle() {
    App a;
    QVERIFY(a.Start());
    const std::filesystem::path missing = a.env.Root() / "docs" / "no such page.htm";
    // The title is waited for, so that the comparison after the failed open starts from a settled
    // state.
    QTRY_COMPARE(a.Frame().windowTitle(), QStringLiteral("Untitled - Brimfold"));
    const std::string location = a.View().Location();
    a.dialog.answer = missing.string();
    a.app->OnCommand(ui::cmd::FileOpen);
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    QCOMPARE(a.prompter.shown[0].text, "Error: Unable to open : " + missing.string());
    QVERIFY(!a.View().IsLoading());
    QCOMPARE(a.View().Location(), location);
    QCOMPARE(a.Frame().windowTitle(), QStringLiteral("Untitled - Brimfold"));
    // A page that failed to open must not be offered as a recent file.
    QVERIFY(a.app->RecentFiles().isEmpty());

    // The old application has to be gone before the next is made. A plain assignment would build
    // the second while the first still exists.
    a.app.reset();
    a.prompter.shown.clear();
    // Start is not used here because it passes no page to open. InitInstance must still succeed
    // although that page is missing.
    a.app = std::make_unique<ui::CShowloomApp>(ui::AppOptions{missing.string(), &a.prompter, &a.dialog, false});
    QVERIFY(a.app->InitInstance());
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/content/templates/default.htm"));
    QTRY_COMPARE(a.Frame().windowTitle(), QStringLiteral("Untitled - Brimfold"));
    // The missing page is reported once, not a second time when the new page takes its place.
    QCOMPARE(a.prompter.shown.size(), std::size_t{1});
  }

  // The window holds the lock of the page it shows: the command-line tool is refused
  // with the program's message while it does, and gets the page once a new one is shown.
  void theShownPageIsLockedAgainstOtherWriters() {
    App a;
    QVERIFY(a.Start());
    const std::filesystem::path mine = a.env.Root() / "docs" / "shop.htm";
    test::TestEnvironment::WriteFile(mine, "<html><head><title>Shop</title></head><body><p>My shop</p></body></html>");
    a.dialog.answer = mine.string();
    a.app->OnCommand(ui::cmd::FileOpen);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().GetDocumentHtml().find("My shop") != std::string::npos);
    const std::filesystem::path err = a.env.Root() / "stderr.txt";
    // The paths stand in single quotes for the shell, and the tool's error output goes to a file
    // the test can read afterwards.
    const std::string command = "'" + (test::BuiltInstall() / "bin/brimfold-cli").string() + "' add '" + mine.string() +
                                "' '" + mine.string() + "' 2>'" + err.string() + "'";
    // Blocks this thread until the tool has ended, and the window keeps its lock meanwhile. The
    // result is a wait status, not the exit code: on Linux an exit code of 1 arrives as 256, hence
    // the two macros.
    const int status = std::system(command.c_str());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    const std::string refused = test::TestEnvironment::ReadFile(err);
    QVERIFY2(refused.find("The page " + mine.string() + " is being changed by another Brimfold window or command.") !=
                 std::string::npos,
             refused.c_str());
    // A timeout of zero gives the answer at once. The lock also holds within this process, so the
    // test stands in for another writer here.
    QVERIFY(!PageLock::Acquire(mine, std::chrono::milliseconds(0)));
    a.app->OnCommand(ui::cmd::FileNew);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/content/templates/default.htm"));
    // Showing the new page has released the old one. The lock taken here is a temporary and goes
    // at the end of the statement.
    QVERIFY(PageLock::Acquire(mine, std::chrono::milliseconds(0)));
  }

  // A page another writer holds is waited for without stopping the window: a timer
  // tries again under the wait cursor while the event loop goes on, and Cancel gives
  // up quietly, leaving the page shown before.
  void waitingForAHeldPageKeepsTheWindowGoing() {
    App a;
    QVERIFY(a.Start());
    const std::filesystem::path shop = a.env.Root() / "docs" / "shop.htm";
    const std::filesystem::path barn = a.env.Root() / "docs" / "barn.htm";
    test::TestEnvironment::WriteFile(shop, "<html><head><title>Shop</title></head><body><p>My shop</p></body></html>");
    test::TestEnvironment::WriteFile(barn, "<html><head><title>Barn</title></head><body><p>My barn</p></body></html>");
    // The test plays the other writer by holding the page's lock before the window asks for it.
    std::optional<PageLock> held = PageLock::Acquire(shop, std::chrono::milliseconds(0));
    QVERIFY(held);
    // Counts the rounds of a 10 ms timer. It can only grow while the event loop runs, so it shows
    // whether the wait blocks the window.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    // Once the wait is shown and the clock went on ticking under it, the other writer lets go.
    bool waitShown = false;
    bool waitCursor = false;
    // -1 means that the wait window has not been seen yet.
    int ticksAtWait = -1;
    QTimer watch;
    // Works in two phases. The first sight of the wait window records the cursor and the tick
    // count; later calls release the lock once more than five ticks have passed. Seen at tick 40,
    // for example, the lock goes at the first check from tick 46 on.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != QLatin1String("PageLockWait"))
        return;
      if (ticksAtWait < 0) {
        test::SaveShot(*modal, QStringLiteral("page-lock-wait"));
        waitShown = true;
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        ticksAtWait = ticks;
      } else if (ticks > ticksAtWait + 5) {
        held.reset();
      }
    });
    // Both timers run before the command, because the wait goes on inside the command's modal
    // window.
    watch.start(20);
    a.dialog.answer = shop.string();
    a.app->OnCommand(ui::cmd::FileOpen);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().GetDocumentHtml().find("My shop") != std::string::npos);
    QVERIFY(waitShown);
    QVERIFY(waitCursor);
    QVERIFY(!held);
    // The wait cursor has to be taken back when the page is obtained, or it would cover the whole
    // application.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(a.prompter.shown.empty());
    // Busy now for the opposite reason: the window itself holds the lock of the page it shows.
    QCOMPARE(PageLock::Try(shop).outcome, LockOutcome::Busy);

    // Cancelled: nothing opens and nothing is said.
    held = PageLock::Acquire(barn, std::chrono::milliseconds(0));
    QVERIFY(held);
    // Has to stop before the second part. `ticksAtWait` is already set, so `watch` would release
    // the lock on barn.htm as soon as the wait appeared, and the page would open without being
    // cancelled.
    watch.stop();
    bool cancelled = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // The flag limits the test to one click on Cancel, although the timer keeps firing until the
      // end of the test.
      if (cancelled || !modal || modal->objectName() != QLatin1String("PageLockWait"))
        return;
      cancelled = true;
      QTest::mouseClick(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    cancel.start(20);
    a.dialog.answer = barn.string();
    a.app->OnCommand(ui::cmd::FileOpen);
    QTRY_VERIFY(cancelled && !QApplication::activeModalWidget());
    QVERIFY(!a.View().IsLoading());
    // The earlier page stays in place after the cancel, and no message reports the page that was
    // not opened.
    QVERIFY(a.View().Location().ends_with("/shop.htm"));
    QVERIFY(a.prompter.shown.empty());
  }

  void fileMenuTextsAreSpelledOut() {
    App a;
    QVERIFY(a.Start());
    // The "&" marks A as the letter that picks the item from the menu, and the dots announce a
    // dialog. Both are part of the exact text.
    QCOMPARE(a.Frame().Action(ui::cmd::FileSaveAs)->text(), QStringLiteral("Save &As..."));
  }

  void saveAndSaveAsAreDisabledInPreview() {
    App a;
    QVERIFY(a.Start());
    a.Frame().UpdateCommandUi();
    // Shows that Save is available before the switch, so the disabled state below is an effect of
    // the preview.
    QVERIFY(a.Frame().Action(ui::cmd::FileSave)->isEnabled());
    a.Frame().ViewMode()->PreviewButton()->click();
    QTRY_VERIFY(a.Frame().IsPreviewPressed());
    a.Frame().UpdateCommandUi();
    QVERIFY(!a.Frame().Action(ui::cmd::FileSave)->isEnabled());
    QVERIFY(!a.Frame().Action(ui::cmd::FileSaveAs)->isEnabled());
    QVERIFY(a.View().IsPreview());
    // Edit again: the page comes back editable and unchanged.
    a.Frame().ViewMode()->EditButton()->click();
    QTRY_VERIFY(!a.View().IsLoading());
    QVERIFY(!a.View().IsPreview());
    // Going to the preview and back must not count as a change, or the next New or Open would ask
    // to save an untouched page.
    QVERIFY(!a.View().IsDirty());
    a.Frame().UpdateCommandUi();
    QVERIFY(a.Frame().Action(ui::cmd::FileSaveAs)->isEnabled());
  }

  // Keys typed just before Preview are in the page the preview shows.
  void previewShowsTheKeysTypedJustBefore() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("td", "Type a caption"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Teal jug. "));
    // Clicked without waiting for the keys to arrive, which is the point of the test: the switch
    // itself has to fetch them.
    a.Frame().ViewMode()->PreviewButton()->click();
    QTRY_VERIFY(a.Frame().IsPreviewPressed() && !a.View().IsLoading());
    QVERIFY(a.app->Doc()->HasWorkingCopy());
    // The keys are looked for in two places: in the work page on disk, and below in what the
    // engine really shows.
    QVERIFY(test::TestEnvironment::ReadFile(a.app->Doc()->WorkPage()).find("Teal jug. Type a caption") !=
            std::string::npos);
    QVERIFY(Ask(a.View(), QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral("Teal jug. Type a caption")));
  }

  // The Phone switch: the preview, and beside it the page as a 390-pixel phone lays it out.
  void phoneSwitchShowsThePageAsAPhoneDoes() {
    App a;
    QVERIFY(a.Start());
    // The phone view exists from the start and is only hidden, so the reference stays usable
    // through all the switches below.
    ui::BuyerView& phone = *a.Frame().PageSide()->Phone();
    QVERIFY(phone.isHidden());
    // Set up before the click, so that the first load cannot be missed.
    QSignalSpy loaded(&phone, &QWebEngineView::loadFinished);
    QTest::mouseClick(a.Frame().ViewMode()->PhoneButton(), Qt::LeftButton);
    // The switch takes the engine's latest edits first.
    QTRY_VERIFY(a.Frame().ViewMode()->IsPhone() && a.Frame().ViewMode()->PhoneButton()->isChecked());
    QVERIFY(!a.Frame().ViewMode()->PreviewButton()->isChecked());
    QVERIFY(a.View().IsPreview());
    // Requires exactly one load, so a switch that loaded the page twice would fail. The signal's
    // argument, checked next, says whether the load succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() == 1 && phone.isVisible(), 30000);
    QVERIFY(loaded.at(0).at(0).toBool());
    QCOMPARE(phone.width(), ui::BuyerView::kPhoneWidth);
    QCOMPARE(phone.url(), QUrl::fromLocalFile(QString::fromStdString(a.Frame().ViewMode()->m_strPreviewPage)));
    // The phone rules apply: the page's fixed tables take the phone's width.
    std::optional<QVariantList> seen;
    // Fetches three values in one call: the window's width, how the first table is laid out, and
    // the width of the content. They run in a script world apart from the page's own scripts.
    phone.page()->runJavaScript(QStringLiteral("[window.innerWidth, getComputedStyle(document.querySelector('table')).display,"
                                               " document.documentElement.scrollWidth]"),
                                QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { seen = v.toList(); });
    QTRY_VERIFY_WITH_TIMEOUT(seen.has_value(), 10000);
    QCOMPARE(seen->value(0).toInt(), 390);
    // A table normally computes to "table", so "block" shows that the rules for narrow screens are
    // in force.
    QCOMPARE(seen->value(1).toString(), QStringLiteral("block"));
    QVERIFY2(seen->value(2).toInt() <= 390, "nothing scrolls sideways");
    // Its pictures come from the page's own files.
    auto pictureShown = [&] {
      // Empty means that no reply has come yet, which has to be told apart from the reply "not
      // shown".
      std::optional<bool> shown;
      // `complete` alone is also true for a picture that failed to load. Only a natural width
      // above zero proves that it was decoded.
      phone.page()->runJavaScript(QStringLiteral("document.images[0].complete && document.images[0].naturalWidth > 0"),
                                  QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { shown = v.toBool(); });
      return QTest::qWaitFor([&] { return shown.has_value(); }, 10000) && *shown;
    };
    // The macro evaluates the call again and again, so the script is asked anew until the picture
    // has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(pictureShown(), 10000);
    test::SaveShot(a.Frame(), QStringLiteral("phone-preview"));

    // Preview alone, then editing again: the phone view goes.
    QTest::mouseClick(a.Frame().ViewMode()->PreviewButton(), Qt::LeftButton);
    QTRY_VERIFY(phone.isHidden() && a.View().IsPreview() && !a.Frame().ViewMode()->IsPhone());
    QTest::mouseClick(a.Frame().ViewMode()->PhoneButton(), Qt::LeftButton);
    QTRY_VERIFY(phone.isVisible());
    QTest::mouseClick(a.Frame().ViewMode()->EditButton(), Qt::LeftButton);
    QTRY_VERIFY(!a.View().IsLoading());
    QVERIFY(phone.isHidden() && !a.View().IsPreview());
  }

  void cutWithALayoutElementIsRefused() {
    App a;
    QVERIFY(a.Start());
    // The first picture of the default page stands for a layout element here.
    const page::Node* img = a.View().Page()->Doc().ElementsByTag("img").front();
    QVERIFY(Ask(a.View(), QStringLiteral("selectElement"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*img))}})
                .toBool());
    QTRY_VERIFY(!a.View().IsSelectionFree());
    a.app->OnCommand(ui::cmd::GuardedCut);
    QCOMPARE(a.prompter.shown.size(), std::size_t{1});
    QCOMPARE(a.prompter.shown[0].text, std::string("Unable to cut selection because selection contains layout elements"));
    a.app->OnCommand(ui::cmd::GuardedCopy);
    QCOMPARE(a.prompter.shown[1].text,
             std::string("Unable to copy selection because selection contains layout elements"));
    // A refused cut must leave the page as it was, with its placeholder picture still there.
    QVERIFY(a.View().GetDocumentHtml().find("placeholder") != std::string::npos);
  }

  void editCommandStatesFollowTheSelection() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.CaretIn("h1", "Your item title"));
    QVERIFY(Ask(a.View(), QStringLiteral("exec"), {{QStringLiteral("command"), QStringLiteral("selectAll")}}).toBool());
    // Making the selected text bold gives the engine something to undo. The wait that follows
    // needs that state to reach the view.
    QVERIFY(Ask(a.View(), QStringLiteral("exec"), {{QStringLiteral("command"), QStringLiteral("bold")}}).isValid());
    QTRY_VERIFY(a.View().QueryCommand(QStringLiteral("undo")).enabled);
    a.Frame().UpdateCommandUi();
    QVERIFY(a.Frame().Action(ui::cmd::EditPaste)->isEnabled());
    // An editing id without a record is left alone.
    QVERIFY(!ui::UpdateEditCommand(32844, &a.View()));
    // A known id gets a state even without a view, only a disabled one. An empty result is kept
    // for ids that have no record, so callers can tell the two apart.
    QVERIFY(ui::UpdateEditCommand(32821, nullptr).has_value());
    QVERIFY(!ui::UpdateEditCommand(32821, nullptr)->enabled);
  }

  void taskButtonsKeepExactlyOneTask() {
    App a;
    // With a bookmark at hand, entering "Upload to web" asks for none.
    QVERIFY(SaveABookmark(a.prompter));
    QVERIFY(a.Start());
    ui::JPropertyView& pane = *a.app->TaskPane();
    QVERIFY(pane.IsChecked(TaskButton::ChooseTheme));
    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    QVERIFY(pane.IsChecked(TaskButton::AddImages));
    QVERIFY(!pane.IsChecked(TaskButton::ChooseTheme));
    // The icon beside the button carries a "current" property that has to move along with the
    // pressed button, so both the new and the old step are checked.
    QVERIFY(pane.StepIconWidget(TaskButton::AddImages)->property("current").toBool());
    QVERIFY(!pane.StepIconWidget(TaskButton::ChooseTheme)->property("current").toBool());
    // Clicking the current task keeps it pressed.
    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    // A plain toggle button would pop up on a second click and leave no task current.
    QVERIFY(pane.IsChecked(TaskButton::AddImages));
    // Upload swaps the page for the server view; any other task brings the page back.
    pane.TaskButtonWidget(TaskButton::UploadToWeb)->click();
    QTRY_VERIFY(a.Frame().FtpView());
    // While the server view is up, the page view is gone, the document has no page host and the
    // view switch is hidden. App::View must not be used until another task is chosen.
    QVERIFY(!a.Frame().PageView());
    QVERIFY(!a.app->Doc()->GetPageHost());
    QVERIFY(!a.Frame().ViewMode()->isVisible());
    pane.TaskButtonWidget(TaskButton::UsePage)->click();
    QVERIFY(a.Frame().PageView());
    // The document has to be tied to the page view that is shown now, otherwise its edits would
    // have no page to go to.
    QCOMPARE(a.app->Doc()->GetPageHost(), static_cast<PageHost*>(a.app->PageView()));
    QVERIFY(pane.IsChecked(TaskButton::UsePage));
    QVERIFY(!pane.IsChecked(TaskButton::UploadToWeb));
    QTRY_VERIFY(!a.View().IsLoading());
  }

  // The task buttons keep their places whichever task is current, and every text of
  // the download estimate shows whole.
  void taskButtonsStayPutAndTheEstimateShowsWhole() {
    App a;
    QVERIFY(SaveABookmark(a.prompter));
    QVERIFY(a.Start());
    ui::JPropertyView& pane = *a.app->TaskPane();
    const std::vector<TaskButton> tasks{TaskButton::ChooseTheme, TaskButton::AddImages, TaskButton::ChangeText,
                                        TaskButton::UploadToWeb, TaskButton::UsePage};
    // Geometries are relative to the buttons' parent, so moving the whole window would not change
    // them.
    auto places = [&] {
      std::vector<QRect> rects;
      for (TaskButton task : tasks)
        rects.push_back(pane.TaskButtonWidget(task)->geometry());
      return rects;
    };
    const std::vector<QRect> first = places();
    for (TaskButton task : tasks) {
      QTest::mouseClick(pane.TaskButtonWidget(task), Qt::LeftButton);
      QTRY_VERIFY(pane.IsChecked(task));
      // Carries out any pending layout now. Without it the old positions might be compared and a
      // shift would go unnoticed.
      pane.layout()->activate();
      QCOMPARE(places(), first);
      const QString folder = qEnvironmentVariable("BRIMFOLD_UI_SHOTS");
      if (!folder.isEmpty())
        a.Frame().grab().save(folder + QStringLiteral("/main-window-task-%1.png").arg(static_cast<int>(task)));
    }
    auto* estimate = pane.findChild<QWidget*>(QStringLiteral("estimate"));
    QVERIFY(estimate);
    const QList<QLabel*> labels = estimate->findChildren<QLabel*>();
    // The number is fixed so that a renamed or missing label cannot let the loop below pass over
    // too little.
    QCOMPARE(labels.size(), 6);
    // Compares each label's width with the width its text needs in its own font. A narrower label
    // would cut the text off.
    for (const QLabel* label : labels)
      QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
  }

  void theSplitterCannotBeDragged() {
    App a;
    QVERIFY(a.Start());
    QSplitter* splitter = a.Frame().Splitter();
    const QList<int> sizes = splitter->sizes();
    // Handle 1 lies between the first and the second pane. Qt keeps handle 0 hidden, so it could
    // not be dragged.
    QWidget* handle = splitter->handle(1);
    // Press, move and release together make a full drag, with positions relative to the handle.
    // The sizes must come out as they were.
    QTest::mousePress(handle, Qt::LeftButton);
    QTest::mouseMove(handle, QPoint(5, 150));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 150));
    QCOMPARE(splitter->sizes(), sizes);
  }

  void aRightClickShowsNoMenu() {
    App a;
    QVERIFY(a.Start());
    QTest::mouseClick(a.View().focusProxy(), Qt::RightButton, {}, QPoint(200, 200));
    // A request after the click is answered once the engine has handled the click.
    QVERIFY(Ask(a.View(), QStringLiteral("snapshot")).isValid());
    QVERIFY(!QApplication::activePopupWidget());
    // With this policy Qt leaves the request to the parent widget. The check for an open popup
    // above therefore covers the rest of the window as well.
    QCOMPARE(a.View().contextMenuPolicy(), Qt::NoContextMenu);
  }

  void aPlacementOffTheScreenIsIgnored() {
    App a;
    // Written before Start, because the window reads its placement while it is being set up.
    test::WriteMainFramePlacement(a.env.Root() / "home/.config/brimfold/profile.ini", QRect(20000, 20000, 1000, 800));
    QVERIFY(a.Start());
    // Only asks that the stored position was not used. Where the window goes instead is left open.
    QVERIFY(a.Frame().geometry().left() < 20000);
    // A placement on the screen is taken, and closing writes the placement back.
    a.Frame().setGeometry(40, 50, 900, 700);
    a.Frame().close();
    // The window closes once the engine's last edits are in.
    QTRY_VERIFY(!a.Frame().isVisible());
    QSettings profile(QString::fromStdString((a.env.Root() / "home/.config/brimfold/profile.ini").string()),
                      QSettings::IniFormat);
    // Compared with what the window itself reports and not with 40, so the check also holds if the
    // platform placed the window a little differently.
    QCOMPARE(profile.value(QStringLiteral("MainFrame/wp.left")).toInt(), a.Frame().normalGeometry().left());
  }

  void theProgressWindowShowsTextAndPercentWithoutTakingFocus() {
    ui::JProgressDlg progress;
    // With a total of zero there is nothing to measure, and the window must stay hidden even after
    // a step.
    progress.Start(0, "Loading page");
    progress.Step();
    QVERIFY(!progress.IsShown());
    progress.StepItem(4, "Copying", "a.jpg");
    QVERIFY(progress.IsShown());
    // The first of four steps gives 1 / 4 = 25%.
    QCOMPARE(progress.BarText(), QStringLiteral("Copying a.jpg : 25%"));
    progress.StepItem(8, "Copying", "b.jpg");
    // A step with another total begins a new count: the bar stands at 1 of 8, not at 2.
    QCOMPARE(progress.Value(), 1);
    QCOMPARE(progress.Maximum(), 8);
    // The focus may be nowhere at all, which also passes. It just must not lie in the progress
    // window.
    QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget()->window()->objectName() != "JProgressDlg");
    progress.End();
    QVERIFY(!progress.IsShown());
    // Ending twice has to be allowed, as the window is already hidden at this point.
    progress.End();
  }

  // Once bytes flow the bar follows them: the next file's step names it and the bar
  // stays where the bytes are; the next run counts its steps again.
  void aTransferBarStaysWithItsBytesAtEachFile() {
    ui::JProgressDlg progress;
    progress.StepItem(3, "Connecting", " ");
    TransferStatus status;
    status.fileName = "c.jpg";
    // 300 of 1000 bytes: from here on the bar's value and maximum are the byte counts.
    status.allDone = 300;
    status.allTotal = 1000;
    progress.Transfer(status);
    QCOMPARE(progress.Value(), 300);
    // Counted as steps this would put the bar at 1 of 200. Because bytes are flowing only the text
    // changes, and the percentage stays 300 / 1000 = 30%.
    progress.StepItem(200, "Sending", "d.jpg");
    progress.Step();
    QCOMPARE(progress.Value(), 300);
    QCOMPARE(progress.Maximum(), 1000);
    QCOMPARE(progress.BarText(), QStringLiteral("Sending d.jpg : 30%"));
    progress.End();
    progress.StepItem(4, "Copying", "a.jpg");
    // End has put the bar back to counting steps, so the first of four reads 25% again and nothing
    // of the 300 bytes is left.
    QCOMPARE(progress.BarText(), QStringLiteral("Copying a.jpg : 25%"));
    progress.End();
  }
};

} // namespace brimfold

// Creates the QApplication and runs the test slots. The generated moc code is included after it
// because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(brimfold::MainWindowTest)
#include "main_window_test.moc"
