// The picture commands in the main window with the real engine: the "Add
// images" task's bar, the add dialog putting a photo on the shown page, and
// double clicks on the page's picture slots.
#include "AddImagesDialog.h"
#include "ImageLists.h"
#include "ImageBar.h"
#include "ManipImagesDlg.h"
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/CommandIds.h"
#include "app/EditingBars.h"
#include "tools/JHTMLConvert.h"
#include "document/ShowloomDoc.h"
#include "images/DecodeBudget.h"
#include "images/ImageManager.h"
#include "app/ImageCommands.h"
#include "app/JPropertyView.h"
#include "base/Paths.h"
#include "page/JHtmlView.h"

#include "AppDriver.h"
#include "EngineRequests.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <optional>
#include <set>

namespace brimfold {

namespace {

namespace fs = std::filesystem;
using test::App;

} // namespace

namespace {

// Files dragged from a file manager and dropped at `at` on `on`: true when the drop was taken.
bool DropFiles(QWidget* on, const std::vector<fs::path>& files, QPoint at) {
  QMimeData data;
  QList<QUrl> urls;
  for (const fs::path& file : files)
    urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
  data.setUrls(urls);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &move);
  QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(on, &dropped);
  return dropped.isAccepted();
}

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
    int appended = -1;
    dialog->Add([&](int rows) { appended = rows; });
    QTRY_COMPARE(appended, 1);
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

  // One load per addition: opening the dialog and OK load nothing once the page has
  // its own picture folder; the first opening on a template shows the working copy
  // with its pictures' addresses moved into the copy's folder.
  void addingPhotosThroughTheDialogLoadsThePageOnce() {
    App a;
    QVERIFY(a.Start());
    const fs::path first = a.env.Root() / "first";
    const fs::path more = a.env.Root() / "more";
    for (const fs::path& folder : {first, more}) {
      fs::create_directories(folder);
      for (int i = 1; i <= 8; ++i)
        test::WriteBytes(folder / (folder.filename().string() + std::to_string(i) + ".jpg"),
                         test::JpegBytes(test::PatternImage(320, 240)));
    }
    // Each navigation of the page's engine reports its start and its end; every load of
    // a command has started once the view shows the page again.
    int started = 0;
    int finished = 0;
    QObject::connect(a.View().page(), &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
      (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ? started : finished) += 1;
    });
    QVERIFY(a.AddPhotos(first));
    QTRY_COMPARE(a.PageImages().size(), std::size_t{8});
    QTRY_COMPARE(finished, started);
    QVERIFY(started >= 1 && started <= 2);

    started = finished = 0;
    QVERIFY(a.AddPhotos(more));
    QTRY_COMPARE(a.PageImages().size(), std::size_t{16});
    QCOMPARE(started, 1);
    QTRY_COMPARE(finished, 1);
  }

  // A double click opens the modify dialog on that picture alone; a first click in its
  // list chooses a picture; the page keeps its scroll position through each change,
  // shows the picture being changed, and scrolls under the wheel while the dialog is open.
  void theModifyDialogWorksOnOnePictureAndLeavesThePageInReach() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    for (int i = 1; i <= 8; ++i)
      test::WriteBytes(photos / ("p" + std::to_string(i) + ".jpg"), test::JpegBytes(test::PatternImage(320, 240)));
    QVERIFY(a.AddPhotos(photos));
    QTRY_COMPARE(a.PageImages().size(), std::size_t{8});

    const page::Node* sixth = a.Picture("p6.jpg");
    QVERIFY(sixth);
    QVERIFY(a.DoubleClick(*sixth));
    QTRY_VERIFY(qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog()));
    auto* modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog());
    QCOMPARE(modify->List().RecordCount(), 8);
    QCOMPARE(modify->List().SelectedRows(), std::vector<int>{5});
    QVERIFY2(!QApplication::activeModalWidget(), "the page stays in reach");
    QTRY_VERIFY(!a.View().IsLoading());

    // The wheel scrolls the page; the task pane takes no clicks meanwhile. A request
    // answered by the page comes after it was put back where the user was.
    QVERIFY(test::Ask(a.View(), QStringLiteral("snapshot")).isValid());
    const int before = a.ScrollTop();
    a.Wheel(-3);
    QTRY_VERIFY(a.ScrollTop() < before);
    ui::JPropertyView& pane = *a.app->TaskPane();
    QTest::mouseClick(pane.TaskButtonWidget(TaskButton::ChangeText), Qt::LeftButton);
    QVERIFY(pane.IsChecked(TaskButton::AddImages));

    // A change keeps the scroll position while the picture is in view...
    const int shown = a.ScrollTop();
    QTRY_COMPARE(a.View().GetScrollTop(), shown); // the view heard where the page was scrolled to
    QVERIFY(a.InView("p6.jpg"));
    modify->CompressBatch(30);
    QTRY_VERIFY(!modify->Busy());
    QTRY_VERIFY(!a.View().IsLoading());
    QVERIFY(test::Ask(a.View(), QStringLiteral("snapshot")).isValid());
    QCOMPARE(a.ScrollTop(), shown);
    // ...and brings the picture back into view when the page was scrolled away from it.
    a.Wheel(-30);
    QTRY_VERIFY(!a.InView("p6.jpg"));
    const int away = a.ScrollTop();
    QTRY_COMPARE(a.View().GetScrollTop(), away);
    modify->CompressBatch(40);
    QTRY_VERIFY(!modify->Busy());
    QTRY_VERIFY(!a.View().IsLoading());
    QTRY_VERIFY(a.InView("p6.jpg"));
    QVERIFY(a.ScrollTop() != away);
    std::uint32_t quality = 0;
    QVERIFY(a.app->Images()->OpenDialog());
    QVERIFY(a.app->Doc()->Images().GetQuality("p6.jpg", quality));
    QCOMPARE(quality, 40u);
    QVERIFY(a.app->Doc()->Images().GetQuality("p5.jpg", quality));
    QCOMPARE(quality, 50u); // only the double-clicked picture changed

    // One click on another row of the list chooses that picture alone.
    ui::JManipListControl& list = modify->List();
    list.SelectAllRows();
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(list.SelectedRows(), std::vector<int>{1});
    modify->CompressBatch(60);
    QTRY_VERIFY(!modify->Busy());
    QVERIFY(a.app->Doc()->Images().GetQuality("p2.jpg", quality));
    QCOMPARE(quality, 60u);
    QVERIFY(a.app->Doc()->Images().GetQuality("p1.jpg", quality));
    QCOMPARE(quality, 50u);
    modify->accept();
    QTRY_VERIFY(!a.app->Images()->OpenDialog());
    QTest::mouseClick(pane.TaskButtonWidget(TaskButton::ChangeText), Qt::LeftButton);
    QVERIFY2(pane.IsChecked(TaskButton::ChangeText), "the window takes clicks again");
  }

  // Pictures go only onto Brimfold pages: another page says so and offers the converter.
  void aPlainPageOffersTheConverterWhenPicturesAreAdded() {
    App a;
    QVERIFY(a.Start());
    const fs::path plain = a.env.Root() / "docs" / "plain.htm";
    test::TestEnvironment::WriteFile(plain, "<html><head><title>Mine</title></head><body><p>My own page</p></body></html>");
    QVERIFY(a.app->Doc()->OnOpenDocument(plain.string()));
    QTRY_VERIFY(!a.View().IsLoading() && a.View().GetDocumentHtml().find("My own page") != std::string::npos);
    a.prompter.script.push_back(Answer::No);
    QVERIFY(a.app->Images()->OnCommand(ui::cmd::AddImages));
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    const std::string& text = a.prompter.shown.front().text;
    QVERIFY(text.starts_with("Error: Current HTML page is not a valid Brimfold file, unable to insert images."));
    QVERIFY(text.find("Tools > \"Make a template from this page\u2026\"") != std::string::npos);
    // The command ended with the answer: no dialog follows it.
    QVERIFY(!a.app->Images()->OpenDialog());
    QVERIFY(!a.app->Bars()->Converter() || !a.app->Bars()->Converter()->isVisible());
    a.prompter.script.push_back(Answer::Yes);
    a.app->Images()->OnCommand(ui::cmd::AddImages);
    QTRY_VERIFY(a.app->Bars()->Converter() && a.app->Bars()->Converter()->isVisible());
    QVERIFY(!a.app->Images()->OpenDialog());
  }

  // A page whose placeholder picture cannot be copied (a copy of a template made
  // elsewhere): No to "Continue" ends the edit before it begins, and the page stays.
  void noToAFileThatCannotBeCopiedKeepsThePage() {
    App a;
    QVERIFY(a.Start());
    const fs::path page = a.env.Root() / "docs" / "copied" / "page.htm";
    const std::string html = "<html><head><meta name=\"BFIM\" content=\"BFLD_GENERIC_1,1,1\"></head><body><table><tr>"
                             "<td><table BFID=\"FX\" BFSQ=\"GENERIC_1\"><tr><td><img BFID=\"PH\" "
                             "src=\"../placeholder.jpg\"></td></tr></table><!-- BFLD_GENERIC_1 --></td></tr></table>"
                             "</body></html>";
    test::TestEnvironment::WriteFile(page, html);
    QVERIFY(a.app->Doc()->OnOpenDocument(page.string()));
    QTRY_VERIFY(!a.View().IsLoading() && PageAddressToPath(a.View().Location()) == page.string());
    a.prompter.script.push_back(Answer::No);
    a.app->Images()->OnCommand(ui::cmd::AddImages);
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    QCOMPARE(a.prompter.shown.front().text, std::string("Error: Unable to save file : placeholder.jpg.\nContinue with Save?"));
    QTest::qWait(200);
    QVERIFY(!a.app->Images()->OpenDialog());
    QVERIFY(!a.app->Doc()->HasWorkingCopy());
    QCOMPARE(PageAddressToPath(a.View().Location()), page.string());
    QCOMPARE(test::TestEnvironment::ReadFile(page), html);
    QVERIFY(!fs::exists(page.parent_path() / "page"));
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

  // A picture resized with the mouse keeps that size: the copy in the picture folder is
  // written at it, and so is every copy after it (here a quality change), while the
  // Modify dialog's Size says the new scale.
  void aResizeWithTheMouseLastsThroughLaterChanges() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    test::WriteBytes(photos / "boat.jpg", test::JpegBytes(test::PatternImage(640, 480)));
    QVERIFY(a.AddPhotos(photos));
    // The copy the page shows, in the picture folder of the working copy of the moment.
    const auto copySize = [&] {
      return QImageReader(QString::fromStdString((fs::path(a.app->Doc()->WorkImages()) / "boat.jpg").string())).size();
    };
    QCOMPARE(copySize(), QSize(233, 175));

    const QVariantMap box = test::Ask(a.View(), QStringLiteral("clickPoint"),
                                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*a.Picture("boat.jpg")))}})
                                .toMap();
    QWidget* target = a.View().focusProxy();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt()));
    QTRY_VERIFY(!a.View().IsSelectionFree());
    const QPoint corner(box[QStringLiteral("left")].toInt() + box[QStringLiteral("width")].toInt(),
                        box[QStringLiteral("top")].toInt() + box[QStringLiteral("height")].toInt());
    QTest::mousePress(target, Qt::LeftButton, {}, corner);
    QTest::mouseMove(target, corner + QPoint(30, 20));
    QTest::mouseMove(target, corner + QPoint(60, 40));
    QTest::mouseRelease(target, Qt::LeftButton, {}, corner + QPoint(60, 40));
    // The picture's proportions hold: 233 x 175 becomes 293 wide, as high as the photo
    // is at that width (the drag's 220 is a pixel of rounding off).
    QTRY_COMPARE(copySize(), QSize(293, 219));
    QTRY_VERIFY(!a.View().IsLoading());
    const auto pageSize = [&] {
      const page::Node* boat = a.Picture("boat.jpg");
      return boat ? QSize(std::stoi(boat->GetAttribute("width").value_or("0")),
                          std::stoi(boat->GetAttribute("height").value_or("0")))
                  : QSize();
    };
    QTRY_COMPARE(pageSize(), QSize(293, 219));

    QVERIFY(a.DoubleClick(*a.Picture("boat.jpg")));
    QTRY_VERIFY(qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog()));
    auto* modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog());
    modify->ShowTab(ui::JManipImagesDlg::SizeTab);
    QCOMPARE(modify->Edit(ui::JManipImagesDlg::SizeTab).text(), QStringLiteral("46")); // 293 of 640
    modify->ShowTab(ui::JManipImagesDlg::CompressTab);
    modify->CompressBatch(30);
    QTRY_VERIFY(!modify->Busy());
    QTRY_VERIFY(!a.View().IsLoading());
    modify->accept();
    QTRY_VERIFY(!a.app->Images()->OpenDialog());
    QTRY_VERIFY(!a.View().IsLoading());
    QCOMPARE(copySize(), QSize(293, 219));
    QCOMPARE(pageSize(), QSize(293, 219));

    // Thumbnails on and off again: the picture comes back at the size it was given,
    // and the page gives and shows it so.
    ui::JPropertyView& pane = *a.app->TaskPane();
    auto* thumbnails = pane.Bar(TaskBar::Image)->findChild<QPushButton*>(QStringLiteral("Use thumbnails"));
    for (bool on : {true, false}) {
      QTest::mouseClick(thumbnails, Qt::LeftButton);
      QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode() == on);
    }
    QCOMPARE(copySize(), QSize(293, 219));
    // The page says the size again, so a browser lays it out before the picture comes.
    QCOMPARE(pageSize(), QSize(293, 219));
    QTRY_COMPARE(a.Script(QStringLiteral("(() => { const i = Array.from(document.images).find((e) => "
                                         "e.getAttribute('src').endsWith('/boat.jpg')); return i && i.complete ? "
                                         "i.width + 'x' + i.height : ''; })()"))
                     .toString(),
                 QStringLiteral("293x219"));
  }

  // "Use thumbnails" clicked, then Ctrl+Z on the page: the page, its picture folder and
  // the download estimate are as before the click; Ctrl+Y brings the thumbnails back.
  void thumbnailsOnAreUndoneByTheKeys() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    for (const char* name : {"boat.jpg", "kite.jpg"})
      test::WriteBytes(photos / name, test::JpegBytes(test::PatternImage(640, 480)));
    QVERIFY(a.AddPhotos(photos));
    ui::JPropertyView& pane = *a.app->TaskPane();
    const auto folderFiles = [&] {
      std::set<std::string> names;
      for (const fs::directory_entry& entry : fs::directory_iterator(a.app->Doc()->WorkImages()))
        names.insert(entry.path().filename().string());
      return names;
    };
    const std::set<std::string> filesBefore = folderFiles();
    const std::vector<std::string> imagesBefore = a.PageImages();
    QTRY_VERIFY(!pane.Estimate().modem28k.empty());
    const page::DownloadEstimate estimateBefore = pane.Estimate();

    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    auto* thumbnails = pane.Bar(TaskBar::Image)->findChild<QPushButton*>(QStringLiteral("Use thumbnails"));
    QVERIFY(thumbnails);
    QTest::mouseClick(thumbnails, Qt::LeftButton);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode());
    QTRY_VERIFY(thumbnails->isChecked());
    QVERIFY(folderFiles().contains("bfth_boat.jpg"));
    QTRY_VERIFY(pane.Estimate() != estimateBefore);

    a.View().setFocus();
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsThumbnailMode());
    QTRY_VERIFY(!a.View().IsLoading());
    QCOMPARE(a.PageImages(), imagesBefore);
    QCOMPARE(folderFiles(), filesBefore);
    QTRY_VERIFY(!thumbnails->isChecked());
    QTRY_COMPARE(pane.Estimate(), estimateBefore);

    QTest::keyClick(a.View().focusProxy(), Qt::Key_Y, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode());
    QVERIFY(folderFiles().contains("bfth_boat.jpg"));
    QTRY_VERIFY(thumbnails->isChecked());
  }

  // A picture pasted with Ctrl+V is placed as the add dialog places one: kept as a
  // file of its own, a copy of it in the page's picture folder, no picture in the
  // page's text; the page then saves with its picture folder.
  void aPastedPictureGoesThroughThePictureCopies() {
    App a;
    QVERIFY(a.Start());
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QGuiApplication::clipboard()->setImage(picture);
    QWidget* target = a.View().focusProxy();
    const QPointF caption = test::WordPoint(a.View(), QStringLiteral("body"), QStringLiteral("caption"));
    QVERIFY(!caption.isNull());
    test::Clicks(target, caption, 1);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(a.PageImages().size(), std::size_t{1});
    QTRY_VERIFY(!a.View().IsLoading());
    const std::string name = a.PageImages().front();
    QVERIFY2(name.starts_with("Pasted_") && name.ends_with(".jpg"), name.c_str());
    QCOMPARE(QImageReader(QString::fromStdString((fs::path(a.app->Doc()->WorkImages()) / name).string())).size(),
             QSize(233, 175));
    const ImageRecord* record = a.app->Doc()->Images().Find(name);
    QVERIFY(record);
    QVERIFY(fs::exists(record->sourcePath));
    QVERIFY(a.View().GetDocumentHtml().find("data:") == std::string::npos);
    QVERIFY(a.prompter.shown.empty());

    const fs::path saved = a.env.Root() / "docs" / "shop.htm";
    fs::create_directories(saved.parent_path());
    a.files.answer = saved.string();
    a.app->OnCommand(ui::cmd::FileSaveAs);
    QTRY_VERIFY(fs::exists(saved.parent_path() / "shop" / name));
    QVERIFY(test::TestEnvironment::ReadFile(saved).find("data:") == std::string::npos);
    QVERIFY(a.prompter.shown.empty());
  }

  // Photo files dragged from a file manager: dropped on a picture they take its place,
  // dropped as a folder elsewhere its photos are added in name order.
  void droppedPhotoFilesAndFoldersArePlaced() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos / "more");
    test::WriteBytes(photos / "boat.jpg", test::JpegBytes(test::PatternImage(320, 240)));
    QVERIFY(a.AddPhotos(photos));
    test::WriteBytes(photos / "kite.png", test::PngBytes(test::PatternImage(320, 240)));
    for (const char* name : {"c.jpg", "a.jpg", "B.jpg"})
      test::WriteBytes(photos / "more" / name, test::JpegBytes(test::PatternImage(200, 150)));
    test::TestEnvironment::WriteFile(photos / "more" / "notes.txt", "not a picture");

    QWidget* target = a.View().focusProxy();
    const auto drop = [&](const std::vector<fs::path>& files, QPoint at, QWidget* on = nullptr) {
      return DropFiles(on ? on : target, files, at);
    };
    const QVariantMap box = test::Ask(a.View(), QStringLiteral("clickPoint"),
                                      {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*a.Picture("boat.jpg")))}})
                                .toMap();
    QVERIFY(drop({photos / "kite.png"}, QPoint(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt())));
    QTRY_COMPARE(a.PageImages(), std::vector<std::string>{"kite.jpg"});
    QTRY_VERIFY(!a.View().IsLoading());
    QVERIFY(fs::exists(fs::path(a.app->Doc()->WorkImages()) / "kite.jpg"));

    QVERIFY(drop({photos / "more"}, QPoint(5, 5)));
    QTRY_COMPARE(a.PageImages(), (std::vector<std::string>{"kite.jpg", "a.jpg", "B.jpg", "c.jpg"}));
    QTRY_VERIFY(!a.View().IsLoading());
    QVERIFY(a.prompter.shown.empty());
    QVERIFY(a.View().GetDocumentHtml().find("file:") == std::string::npos);

    // Nothing a picture: a message, and the page stays.
    QVERIFY(drop({photos / "more" / "notes.txt"}, QPoint(5, 5)));
    QTRY_COMPARE(a.prompter.shown.size(), std::size_t{1});
    QVERIFY(a.prompter.shown.front().text.starts_with("No picture was placed"));
    QCOMPARE(a.PageImages().size(), std::size_t{4});

    // Onto the add dialog's list: added as its Add button adds them.
    fs::create_directories(photos / "last");
    for (const char* name : {"z.jpg", "y.jpg"})
      test::WriteBytes(photos / "last" / name, test::JpegBytes(test::PatternImage(200, 150)));
    ui::JPropertyView& pane = *a.app->TaskPane();
    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    pane.Bar(TaskBar::Image)->findChild<QPushButton*>(QStringLiteral("Add/remove image"))->click();
    QTRY_VERIFY(qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog()));
    auto* dialog = qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog());
    QVERIFY(drop({photos / "last"}, QPoint(20, 20), dialog->PageList().viewport()));
    QTRY_COMPARE(dialog->PageList().RecordCount(), 6);
    QTRY_VERIFY(!dialog->Busy());
    dialog->accept();
    QTRY_VERIFY(!a.app->Images()->OpenDialog() && !a.View().IsLoading());
    QTRY_COMPARE(a.PageImages(), (std::vector<std::string>{"kite.jpg", "a.jpg", "B.jpg", "c.jpg", "y.jpg", "z.jpg"}));
  }

  // A dropped photo's copy renders on the workers: while it waits for decode memory that
  // others hold, the window runs (a timer of the UI thread fires) and takes no other
  // change; the picture is placed once its copy is ready.
  void aDroppedPhotoRendersWithTheWindowRunning() {
    App a;
    QVERIFY(a.Start());
    const fs::path photo = a.env.Root() / "photos" / "big.jpg";
    fs::create_directories(photo.parent_path());
    test::WriteBytes(photo, test::JpegBytes(test::PatternImage(6000, 4000)));
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(5);
    std::optional<DecodeBudget::Grant> held = ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total());
    QVERIFY(DropFiles(a.View().focusProxy(), {photo}, QPoint(5, 5)));
    QTRY_VERIFY(a.app->Doc()->Images().RendersPending() > 0);
    const int waiting = ticks;
    QTRY_VERIFY(ticks >= waiting + 10);
    QVERIFY(a.PageImages().empty());
    ui::JPropertyView& pane = *a.app->TaskPane();
    QTest::mouseClick(pane.TaskButtonWidget(TaskButton::ChangeText), Qt::LeftButton);
    QVERIFY2(!pane.IsChecked(TaskButton::ChangeText), "no other change while the photo is placed");
    held.reset();
    QTRY_COMPARE(a.PageImages(), std::vector<std::string>{"big.jpg"});
    QTRY_VERIFY(!a.View().IsLoading());
    QCOMPARE(QImageReader(QString::fromStdString((fs::path(a.app->Doc()->WorkImages()) / "big.jpg").string())).size(),
             QSize(234, 156));
    QVERIFY(a.prompter.shown.empty());
    QTest::mouseClick(pane.TaskButtonWidget(TaskButton::ChangeText), Qt::LeftButton);
    QVERIFY2(pane.IsChecked(TaskButton::ChangeText), "the window takes clicks again");
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::ImageCommandsTest)
#include "image_commands_test.moc"
