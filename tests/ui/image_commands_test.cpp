// The picture commands in the main window with the real engine: the "Add
// images" task's bar, the add dialog putting a photo on the shown page, and
// double clicks on the page's picture slots.
#include "AddImagesDialog.h"
#include "ImageLists.h"
#include "ImageBar.h"
#include "ManipImagesDlg.h"
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/ImageCommands.h"
#include "app/JPropertyView.h"
#include "base/Paths.h"
#include "page/JHtmlView.h"

#include "EngineRequests.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <filesystem>

namespace brimfold {

namespace {

namespace fs = std::filesystem;
using test::Ask;

class NoFileDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

struct App {
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  NoFileDialog files;
  std::unique_ptr<ui::CShowloomApp> app;

  App() { env.UseBuiltInstall(); }
  bool Start() {
    app = std::make_unique<ui::CShowloomApp>(ui::AppOptions{std::nullopt, &prompter, &files, false});
    if (!app->InitInstance())
      return false;
    app->Frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(app->Frame()))
      return false;
    return QTest::qWaitFor([&] { return !app->PageView()->IsLoading(); }, 30000);
  }
  ui::JHtmlView& View() { return *app->PageView(); }
  std::vector<std::string> PageImages() {
    std::vector<std::string> found;
    View().CollectImageFiles(page::ImageSelection::UserOnly, found);
    for (std::string& file : found)
      file = fs::path(file).filename().string();
    return found;
  }
  // The first picture of the shown page whose source holds `text`.
  const page::Node* Picture(const std::string& text) {
    for (const page::Node* img : View().Page()->Doc().ElementsByTag("img"))
      if (img->GetAttribute("src").value_or("").find(text) != std::string::npos)
        return img;
    return nullptr;
  }
  // Two quick clicks of the mouse on the element, as the engine sees them.
  bool DoubleClick(const page::Node& element) {
    const QVariantMap box =
        Ask(View(), QStringLiteral("clickPoint"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(element))}})
            .toMap();
    if (box.isEmpty())
      return false;
    const QPointF centre(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt());
    QWidget* target = View().focusProxy();
    ulong time = 1000000;
    for (int click = 0; click < 2; ++click)
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, target->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time += 20);
        QApplication::sendEvent(target, &event);
      }
    return true;
  }
};

} // namespace

class ImageCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void theImageBarAddsAPhotoThatADoubleClickThenModifies() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    test::WriteBytes(photos / "boat.jpg", test::JpegBytes(test::PatternImage(320, 240)));

    ui::JPropertyView& pane = *a.app->TaskPane();
    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    QCOMPARE(pane.Bar(TaskBar::Image), static_cast<QWidget*>(&a.app->Images()->Bar()));
    QVERIFY(pane.Bar(TaskBar::Image)->isVisible());
    auto* add = pane.Bar(TaskBar::Image)->findChild<QPushButton*>(QStringLiteral("Add/remove image"));
    QVERIFY(add);
    add->click();
    QTRY_VERIFY(a.app->Images()->OpenDialog());
    auto* dialog = qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(a.app->Frame()));
    dialog->ChooseFolder(photos);
    QCOMPARE(dialog->FolderList().RecordCount(), 1);
    dialog->FolderList().SelectRows({0});
    QCOMPARE(dialog->Add(), 1);
    dialog->accept();

    // The photo went into a working copy, and the view shows that copy with it.
    QVERIFY(a.app->Doc()->HasWorkingCopy());
    QTRY_VERIFY(!a.View().IsLoading());
    QTRY_COMPARE(PageAddressToPath(a.View().Location()), a.app->Doc()->WorkPage());
    QTRY_COMPARE(a.PageImages(), std::vector<std::string>{"boat.jpg"});
    QVERIFY(fs::exists(fs::path(a.app->Doc()->WorkImages()) / "boat.jpg"));
    QTRY_VERIFY(!a.app->Images()->OpenDialog());
    QVERIFY(a.prompter.shown.empty());

    const page::Node* boat = a.Picture("boat.jpg");
    QVERIFY(boat);
    QVERIFY(a.DoubleClick(*boat));
    QTRY_VERIFY(qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog()));
    auto* modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog());
    QCOMPARE(modify->List().RecordCount(), 1);
    modify->reject();
    QTRY_VERIFY(!a.app->Images()->OpenDialog());
  }

  void aDoubleClickOnAnEmptySlotOpensTheAddDialog() {
    App a;
    QVERIFY(a.Start());
    QVERIFY(a.PageImages().empty());
    const page::Node* slot = a.View().Page()->Doc().ElementsByTag("img").front();
    QVERIFY(a.DoubleClick(*slot));
    QTRY_VERIFY(qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog()));
    a.app->Images()->OpenDialog()->reject();
    QTRY_VERIFY(!a.app->Images()->OpenDialog());
    QVERIFY(a.PageImages().empty());
    QVERIFY(!a.app->Doc()->HasWorkingCopy());
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::ImageCommandsTest)
#include "image_commands_test.moc"
