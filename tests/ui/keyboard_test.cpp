// The whole job by the keyboard alone, as a user without a mouse does it, on the
// offscreen application with its real windows, message boxes and file dialog: a new
// page, photos through the add dialog, thumbnails on (through the bars, reached with
// F6), a word corrected by the spell check, saved, posted to a real FTP server on
// loopback, and the auction HTML copied.
#include "FtpTestServer.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include "AddImagesDialog.h"
#include "ImageBar.h"
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/ImageCommands.h"
#include "app/JPropertyView.h"
#include "app/CommandIds.h"
#include "base/Settings.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"
#include "publish/BookmarkTable.h"
#include "publish/JAuctionWindow.h"
#include "publish/JFtpPrompt.h"
#include "publish/JLocationDlg.h"
#include "publish/StringCipher.h"
#include "app/EditingBars.h"
#include "tools/JEditBar.h"
#include "tools/JFileBar.h"
#include "tools/JSpellDlg.h"
#include "tools/JViewModeDlg.h"
#include "tools/SpellingTools.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace brimfold {

namespace {

namespace fs = std::filesystem;

// Keys go where the keyboard's go: the focused widget of the active window.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}
void Type(const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); }

QWidget* Focus() { return QApplication::focusWidget(); }

template <class Dialog>
Dialog* ActiveModal() {
  auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
  return dialog && dialog->isVisible() && QApplication::activeWindow() == dialog ? dialog : nullptr;
}

// A user at the keyboard: each step waits until the user could see what it needs (a
// window open, the focus in a field, a page shown), then presses its keys. Steps run
// from the event loop, so the keys reach modal windows, whose own event loops run
// the steps that follow.
class KeyScript : public QObject {
public:
  // `desktop` is the window the window manager gives the keyboard back to when the
  // window in front of it closes (the offscreen platform has no window manager).
  explicit KeyScript(QWidget& desktop) : m_desktop(desktop) {
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
  }
  // Once `ready`, presses `keys`.
  void Then(QString what, std::function<bool()> ready, std::function<void()> keys) {
    m_steps.push_back({std::move(what), std::move(ready), std::move(keys), {}});
  }
  // Until `finished`, presses `keys` whenever `ready`.
  void Repeat(QString what, std::function<bool()> ready, std::function<void()> keys, std::function<bool()> finished) {
    m_steps.push_back({std::move(what), std::move(ready), std::move(keys), std::move(finished)});
  }
  // Message boxes that may or may not come on the way, answered by `keys` whenever
  // one whose text starts with `text` is in front.
  void Whenever(QString text, std::function<void()> keys) { m_boxes.push_back({std::move(text), {}, std::move(keys), {}}); }
  // What the failure report tells of the application besides the windows.
  void SetState(std::function<QString()> state) { m_state = std::move(state); }
  void Start() {
    m_progress.start();
    m_poll.start();
  }
  bool Done() const { return m_next == m_steps.size(); }
  // Set when a step waited too long; the windows in the way were closed.
  const QString& Failure() const { return m_failure; }

private:
  struct Step {
    QString what;
    std::function<bool()> ready;
    std::function<void()> keys;
    std::function<bool()> finished; // empty: the step runs once
  };

  void Poll() {
    if (!m_failure.isEmpty() || m_pressing)
      return;
    if (m_progress.elapsed() > kPatience) {
      m_failure = Waiting();
      m_poll.stop();
      // Unwinds the modal windows' event loops, so the test can report the step.
      while (QWidget* modal = QApplication::activeModalWidget())
        modal->hide();
      return;
    }
    if (!QApplication::activeWindow()) {
      QWidget* front = QApplication::activeModalWidget();
      (front ? front : &m_desktop)->activateWindow();
      return;
    }
    if (auto* box = ActiveModal<QMessageBox>())
      for (const Step& answer : m_boxes)
        if (box->text().startsWith(answer.what) && box != m_answered) {
          m_answered = box;
          PressLater(answer.keys);
          return;
        }
    if (Done())
      return;
    const Step& step = m_steps[m_next];
    if (step.finished && step.finished()) {
      ++m_next;
      m_progress.restart();
    } else if (step.ready()) {
      if (!step.finished)
        ++m_next;
      PressLater(step.keys);
    }
  }

  // The keys go from an event of their own: they may open a modal window whose event
  // loop must go on polling (a timer does not fire again inside its own handler).
  void PressLater(const std::function<void()>& keys) {
    m_progress.restart();
    m_pressing = true;
    QTimer::singleShot(0, this, [this, keys] {
      m_pressing = false;
      keys();
    });
  }

  // The step waited for, and the window in the way when there is one.
  QString Waiting() const {
    QString text = QStringLiteral("waiting for: ") + m_steps[m_next].what;
    QDebug(&text) << "; keyboard in" << Focus() << "of" << QApplication::activeWindow();
    if (m_state)
      text += QStringLiteral("; ") + m_state();
    if (QWidget* modal = QApplication::activeModalWidget()) {
      text += QStringLiteral("; shown: ") + modal->windowTitle();
      for (const QLabel* label : modal->findChildren<QLabel*>())
        text += QStringLiteral(" | ") + label->text();
    }
    return text;
  }

  QWidget& m_desktop;
  std::deque<Step> m_steps;
  std::vector<Step> m_boxes;
  std::size_t m_next = 0;
  QTimer m_poll;
  QPointer<QMessageBox> m_answered;
  bool m_pressing = false;
  // How long one step may wait for what it needs, under any load.
  static constexpr qint64 kPatience = 60000;
  QElapsedTimer m_progress;
  QString m_failure;
  std::function<QString()> m_state;
};

} // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

private slots:
  void theWholeJobByKeysAlone() {
    test::TestEnvironment env;
    env.UseBuiltInstall();
    fs::create_directories(env.Root() / "served");
    test::FtpTestServer::Options options;
    options.root = env.Root() / "served";
    test::FtpTestServer server(options);
    {
      JSettings settings;
      test::RecordingPrompter quiet;
      ServerBookmark shop;
      shop.name = "shop";
      shop.server = "127.0.0.1";
      shop.port = server.Port();
      shop.login = options.user;
      shop.password = *JStringCipher::FromSettings(settings).EncipherPassword(options.password).text;
      shop.serverFolder = "/";
      shop.webFolder = "http://www.example.org";
      BookmarkTable table;
      table.Add(shop);
      QVERIFY(table.SaveUserBookmarks(settings, quiet));
      // The folder the photos were last added from.
      const fs::path camera = env.Root() / "camera";
      fs::create_directories(camera);
      for (const char* name : {"IMG_2001.jpg", "IMG_2002.jpg", "IMG_2003.jpg"})
        test::WriteBytes(camera / name, test::JpegBytes(test::PatternImage(1200, 900), 85));
      settings.SetLastImageDirectory(camera.string());
    }
    const fs::path saved = env.Root() / "docs" / "vase.htm";
    fs::create_directories(saved.parent_path());

    // The application's own message boxes and file dialog: nothing is answered for it.
    ui::CShowloomApp app(ui::AppOptions{std::nullopt, nullptr, nullptr, false});
    QVERIFY(app.InitInstance());
    app.Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.Frame()));
    ui::JHtmlView& view = *app.PageView();
    ui::JPropertyView& pane = *app.TaskPane();
    int loads = 0;
    connect(&view, &ui::JHtmlView::DocumentComplete, this, [&loads] { ++loads; });
    int problems = 0;
    int answered = 0;
    ui::JSpellDlg& spelling = app.Bars()->EditBar()->Spelling().Dialog();
    connect(&spelling, &ui::JSpellDlg::WordShown, this, [&problems] { ++problems; });
    const auto inPage = [&view] { return Focus() && view.isAncestorOf(Focus()); };
    const auto shows = [&view](const char* text) { return view.GetDocumentHtml().find(text) != std::string::npos; };
    const auto frameActive = [&app] { return QApplication::activeWindow() == app.Frame() && !QApplication::activeModalWidget(); };
    int loadsBefore = 0;

    KeyScript user(*app.Frame());
    user.SetState([&] {
      return QStringLiteral("page %1, %2 loads, %3, %4")
          .arg(QString::fromStdString(view.Location()))
          .arg(loads)
          .arg(view.IsLoading() ? QStringLiteral("loading") : QStringLiteral("shown"))
          .arg(view.IsThumbnailMode() ? QStringLiteral("thumbnails") : QStringLiteral("no thumbnails"));
    });
    // Questions that come only on some paths through the job.
    user.Whenever(QStringLiteral("Save changes to page prior to transferring?"), [] { Press(Qt::Key_Return); });
    user.Whenever(QStringLiteral("WARNING! The current HTML page contains placeholder images."), [] { Press(Qt::Key_Y); });

    user.Then(QStringLiteral("the page, with the keyboard in it"), [&] { return !view.IsLoading() && inPage() && frameActive(); },
              [&] {
                loadsBefore = loads;
                Press(Qt::Key_N, Qt::ControlModifier);
              });
    user.Then(QStringLiteral("the new page from the default template"),
              [&] { return loads > loadsBefore && !view.IsLoading() && view.Location().ends_with("/templates/default.htm"); },
              [] { Press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); });
    user.Then(QStringLiteral("the add dialog on the camera folder, the keyboard in its photos"),
              [&] {
                auto* dialog = ActiveModal<ui::JAddImagesDialog>();
                return dialog && dialog->FolderList().RecordCount() == 3 && Focus() == &dialog->FolderList();
              },
              [] {
                Press(Qt::Key_A, Qt::ControlModifier);
                Press(Qt::Key_Return);
              });
    const auto addDialogOk = [] {
      auto* dialog = ActiveModal<ui::JAddImagesDialog>();
      return dialog ? dialog->findChild<QPushButton*>(QStringLiteral("OK")) : nullptr;
    };
    user.Repeat(QStringLiteral("the three photos in the page list; Tab on to OK"),
                [&] { return addDialogOk() && ActiveModal<ui::JAddImagesDialog>()->PageList().RecordCount() == 3; },
                [] { Press(Qt::Key_Tab); }, [&] { return addDialogOk() && Focus() == addDialogOk(); });
    user.Then(QStringLiteral("the keyboard on OK"), [&] { return addDialogOk() && Focus() == addDialogOk(); },
              [] { Press(Qt::Key_Space); });
    // Thumbnails through the image bar: F6 goes to the task buttons, the file bar, the bar.
    user.Then(QStringLiteral("the page with the photos"),
              [&] { return !app.Images()->OpenDialog() && frameActive() && !view.IsLoading() && shows("IMG_2003.jpg") && inPage(); },
              [] { Press(Qt::Key_F6); });
    user.Then(QStringLiteral("the keyboard on the current task's button"),
              [&] { return Focus() == pane.TaskButtonWidget(TaskButton::AddImages); }, [] { Press(Qt::Key_F6); });
    user.Then(QStringLiteral("the keyboard on the file bar"),
              [&] { return Focus() == pane.FileBar()->Button(ui::cmd::FileNew); }, [] { Press(Qt::Key_F6); });
    user.Then(QStringLiteral("the keyboard on the image bar"),
              [&] { return Focus() == &app.Images()->Bar().AddButton(); },
              [] {
                Press(Qt::Key_Tab);
                Press(Qt::Key_Tab);
              });
    user.Then(QStringLiteral("the keyboard on Use thumbnails"),
              [&] { return Focus() == &app.Images()->Bar().ThumbnailSwitch(); },
              [&] {
                loadsBefore = loads;
                Press(Qt::Key_Space);
              });
    // On round to the Edit / Preview switch, back to the bar, and on to the page.
    const auto onSwitch = [&app] { return app.Frame()->ViewMode()->isAncestorOf(Focus()); };
    user.Repeat(QStringLiteral("the page in thumbnail mode; F6 on to the Edit / Preview switch"),
                [&] { return loads > loadsBefore && !view.IsLoading() && view.IsThumbnailMode(); },
                [] { Press(Qt::Key_F6); }, onSwitch);
    user.Then(QStringLiteral("the keyboard on the Edit / Preview switch"), onSwitch,
              [] { Press(Qt::Key_F6, Qt::ShiftModifier); });
    user.Then(QStringLiteral("the keyboard back on the image bar"),
              [&] { return Focus() == &app.Images()->Bar().AddButton(); },
              [] {
                Press(Qt::Key_F6);
                Press(Qt::Key_F6);
              });
    user.Then(QStringLiteral("the keyboard in the page again"), inPage, [] {
      Press(Qt::Key_Home, Qt::ControlModifier);
      Type(QStringLiteral("Blue vasse "));
    });
    // The spell check: the misspelt word changed, every other word the dictionary lacks ignored.
    user.Then(QStringLiteral("the typed words in the page"), [&] { return shows("Blue vasse"); },
              [] { Press(Qt::Key_F7); });
    user.Repeat(QStringLiteral("the spell check's next word"),
                [&] { return ActiveModal<ui::JSpellDlg>() && problems > answered; },
                [&] {
                  answered = problems;
                  if (spelling.ProblemWord() == QLatin1String("vasse")) {
                    Press(Qt::Key_A, Qt::ControlModifier);
                    Type(QStringLiteral("vase"));
                    Press(Qt::Key_Return); // Change, the default button
                  } else {
                    Press(Qt::Key_G, Qt::AltModifier); // Ignore All
                  }
                },
                [&] { return problems > 0 && !spelling.isVisible(); });
    user.Then(QStringLiteral("the spell check's closing message"),
              [] { return ActiveModal<QMessageBox>() && ActiveModal<QMessageBox>()->text() == "Spell check is complete."; },
              [] { Press(Qt::Key_Return); });
    user.Then(QStringLiteral("the corrected word in the page"),
              [&] { return frameActive() && shows("Blue vase") && !shows("vasse") && inPage(); },
              [] { Press(Qt::Key_S, Qt::ControlModifier); });
    user.Then(QStringLiteral("the save dialog, the keyboard in its file name"),
              [&] { return ActiveModal<QFileDialog>() && qobject_cast<QLineEdit*>(Focus()); },
              [&] {
                Press(Qt::Key_A, Qt::ControlModifier);
                Type(QString::fromStdString(saved.string()));
                Press(Qt::Key_Return);
              });
    user.Then(QStringLiteral("the page saved"),
              [&] {
                return frameActive() && fs::exists(saved) && !view.IsLoading() && !view.IsDirty() &&
                       app.Doc()->PathName() == saved.string();
              },
              [] { Press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier); });
    user.Then(QStringLiteral("the web folder asked for"),
              [&] { return ActiveModal<ui::JLocationDlg>() && Focus() == ActiveModal<ui::JLocationDlg>()->Edit(); },
              [] {
                Type(QStringLiteral("vases"));
                Press(Qt::Key_Return);
              });
    user.Then(QStringLiteral("the upload's closing prompt"),
              [&] {
                auto* prompt = ActiveModal<ui::JFtpPrompt>();
                return prompt && prompt->windowTitle() == QLatin1String("Transfer complete");
              },
              [] { Press(Qt::Key_Return); });
    user.Then(QStringLiteral("the page and its pictures on the server"),
              [&] {
                return frameActive() && fs::exists(env.Root() / "served" / "vases" / "vase.htm") &&
                       fs::exists(env.Root() / "served" / "vases" / "vase" / "bfth_IMG_2003.jpg");
              },
              [] { Press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier); });
    const auto onCopyHtml = [] {
      return ActiveModal<ui::JAuctionWindow>() && Focus() == ActiveModal<ui::JAuctionWindow>()->CopyHtmlButton();
    };
    user.Repeat(QStringLiteral("the auction window; Tab on to Copy HTML"),
                [] { return ActiveModal<ui::JAuctionWindow>() != nullptr; }, [] { Press(Qt::Key_Tab); }, onCopyHtml);
    user.Then(QStringLiteral("the keyboard on Copy HTML"), onCopyHtml, [] { Press(Qt::Key_Space); });
    user.Then(QStringLiteral("the message that the auction HTML was copied"),
              [&] {
                auto* box = ActiveModal<QMessageBox>();
                return box && box->text().startsWith(QStringLiteral("The auction HTML has been copied to the clipboard."));
              },
              [] { Press(Qt::Key_Return); });
    user.Then(QStringLiteral("the auction window again"), [&] { return ActiveModal<ui::JAuctionWindow>() != nullptr; },
              [] { Press(Qt::Key_Escape); });

    user.Start();
    QTRY_VERIFY_WITH_TIMEOUT(user.Done() || !user.Failure().isEmpty(), 200000);
    QVERIFY2(user.Done(), qPrintable(user.Failure()));
    QTRY_VERIFY(frameActive());

    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(QStringLiteral("src=\"http://www.example.org/vases/vase/bfth_IMG_2001.jpg\"")),
             qPrintable(copied.left(2000)));
    QVERIFY(copied.contains(QStringLiteral("Blue vase")));
    QVERIFY(test::TestEnvironment::ReadFile(saved).find("Blue vase") != std::string::npos);
    QVERIFY(test::TestEnvironment::ReadFile(env.Root() / "served" / "vases" / "vase.htm").find("Blue vase") !=
            std::string::npos);
    QVERIFY(pane.IsChecked(TaskButton::UsePage));
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::KeyboardTest)
#include "keyboard_test.moc"
