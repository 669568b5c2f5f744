// A seller's first page, start to end, with the mouse and the keyboard on the
// offscreen application and the real engine: a new page from the template,
// eight photos through the add dialog, one changed by a double click,
// thumbnails on and off, a word typed over, two undos and a redo, saved,
// opened again. The page, its files and their sizes are checked after every step.
#include "AppDriver.h"
#include "Screenshot.h"
#include "ManipImagesDlg.h"
#include "TestPictures.h"
#include "app/CMainFrame.h"
#include "document/ShowloomDoc.h"
#include "images/ImageManager.h"
#include "images/ImageDecoder.h"
#include "page/DomWriter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>

#include <map>

namespace brimfold {

namespace {

namespace fs = std::filesystem;
using test::App;

// Each picture file of a folder with its pixel size and bytes: "234 x 175, 9123".
using Weights = std::map<std::string, std::string>;

Weights WeighPictures(const fs::path& folder, bool thumbnails = false) {
  Weights weights;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string picture = name.starts_with("bfth_") ? name.substr(5) : name;
    // The pictures themselves: their 2x copies for high-density screens follow them.
    if (entry.path().extension() != ".jpg" || name.starts_with("bfth_") != thumbnails ||
        picture.starts_with("placeholder") || picture.starts_with("AdditionalImages") ||
        name.find("@2x") != std::string::npos)
      continue;
    auto info = ProbeImageFile(entry.path().string());
    weights[name] = (info ? std::to_string(info->width) + " x " + std::to_string(info->height) : std::string("?")) +
                    ", " + std::to_string(fs::file_size(entry.path()));
  }
  return weights;
}

std::string PixelSize(const Weights& weights, const std::string& name) {
  const std::string& text = weights.at(name);
  return text.substr(0, text.find(','));
}

std::uintmax_t Bytes(const Weights& weights, const std::string& name) {
  const std::string& text = weights.at(name);
  return std::stoull(text.substr(text.find(',') + 2));
}

void Click(QWidget* widget) {
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace

class WalkthroughTest : public QObject {
  Q_OBJECT

private slots:
  void aFirstPageFromPhotosToSavedAndOpenedAgain() {
    App a;
    QVERIFY(a.Start());
    const fs::path photos = a.env.Root() / "camera";
    fs::create_directories(photos);
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) {
      names.push_back("IMG_100" + std::to_string(i) + ".jpg");
      const bool portrait = i == 3;
      test::WriteBytes(photos / names.back(),
                       test::JpegBytes(test::PatternImage(portrait ? 900 : 1200, portrait ? 1200 : 900), 85));
    }

    // A new page from the default template, by the keyboard.
    a.View().setFocus();
    QTest::keyClick(a.View().focusProxy(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/content/templates/default.htm"));
    QVERIFY(a.PageImages().empty());

    // Eight photos through the add dialog: the task, its bar's button, the list and the buttons.
    ui::JPropertyView& pane = *a.app->TaskPane();
    Click(pane.TaskButtonWidget(TaskButton::AddImages));
    QWidget* bar = pane.Bar(TaskBar::Image);
    auto* addButton = bar->findChild<QPushButton*>(QStringLiteral("Add/remove image"));
    QTRY_VERIFY(addButton->isVisible() && addButton->isEnabled());
    QSignalSpy clicked(addButton, &QPushButton::clicked);
    Click(addButton);
    QCOMPARE(clicked.count(), 1);
    QTRY_VERIFY(qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog()));
    auto* add = qobject_cast<ui::JAddImagesDialog*>(a.app->Images()->OpenDialog());
    add->ChooseFolder(photos); // as a click in the folder tree does
    ui::JBrowseListControl& folderList = add->FolderList();
    QCOMPARE(folderList.RecordCount(), 8);
    QTest::mouseClick(folderList.viewport(), Qt::LeftButton, {},
                      folderList.visualItemRect(folderList.topLevelItem(0)).center());
    QTest::keyClick(&folderList, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(folderList.SelectedRows().size(), std::size_t{8});
    Click(add->findChild<QPushButton*>(QStringLiteral("AddImages")));
    // The copies render on the workers meanwhile; the rows come with the page.
    QTRY_COMPARE(add->PageList().RecordCount(), 8);
    Click(add->findChild<QPushButton*>(QStringLiteral("OK")));
    QTRY_VERIFY(!a.app->Images()->OpenDialog() && !a.View().IsLoading());
    QTRY_COMPARE(a.PageImages(), names);
    const fs::path work = a.app->Doc()->WorkImages();
    Weights added = WeighPictures(work);
    QCOMPARE(added.size(), std::size_t{8});
    QCOMPARE(PixelSize(added, "IMG_1001.jpg"), std::string("234 x 175"));
    QCOMPARE(PixelSize(added, "IMG_1003.jpg"), std::string("168 x 224"));
    QVERIFY(a.prompter.shown.empty());

    // One picture changed by a double click: the dialog opens on it alone; its quality goes to 30.
    const page::Node* fourth = a.Picture("IMG_1004.jpg");
    QVERIFY(fourth);
    QVERIFY(a.DoubleClick(*fourth));
    QTRY_VERIFY(qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog()));
    auto* modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog());
    QCOMPARE(modify->List().SelectedRows(), std::vector<int>{3});
    auto* tabs = modify->findChild<QTabBar*>();
    QVERIFY(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ui::JManipImagesDlg::CompressTab).center());
    QCOMPARE(modify->CurrentTab(), int(ui::JManipImagesDlg::CompressTab));
    QLineEdit& quality = modify->Edit(ui::JManipImagesDlg::CompressTab);
    QTest::mouseClick(&quality, Qt::LeftButton);
    QTest::keyClick(&quality, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&quality, QStringLiteral("30"));
    QTest::keyClick(&quality, Qt::Key_Tab); // the value is taken when the edit is left
    std::uint32_t value = 0;
    QTRY_VERIFY(a.app->Doc()->Images().GetQuality("IMG_1004.jpg", value) && value == 30u);
    Click(modify->findChild<QPushButton*>(QStringLiteral("OK")));
    QTRY_VERIFY(!a.app->Images()->OpenDialog() && !a.View().IsLoading());
    Weights modified = WeighPictures(a.app->Doc()->WorkImages());
    QCOMPARE(PixelSize(modified, "IMG_1004.jpg"), std::string("234 x 175"));
    QVERIFY(Bytes(modified, "IMG_1004.jpg") < Bytes(added, "IMG_1004.jpg"));
    for (const std::string& name : names)
      if (name != "IMG_1004.jpg")
        QCOMPARE(modified.at(name), added.at(name));

    // Thumbnails on: small links to enlarged copies; off: every picture as it was.
    auto* thumbnails = bar->findChild<QPushButton*>(QStringLiteral("Use thumbnails"));
    test::SaveShot(*a.app->Frame(), QStringLiteral("walkthrough-before-thumbnails"));
    Click(thumbnails);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode());
    QVERIFY(thumbnails->isChecked());
    const fs::path thumbWork = a.app->Doc()->WorkImages();
    QCOMPARE(WeighPictures(thumbWork, true).size(), std::size_t{8});
    QCOMPARE(PixelSize(WeighPictures(thumbWork), "IMG_1001.jpg"), std::string("576 x 432"));
    // The picture chosen before stays chosen, now as its thumbnail.
    QTRY_VERIFY(a.View().GetSelectedImage().value_or("").ends_with("/bfth_IMG_1004.jpg"));
    test::SaveShot(*a.app->Frame(), QStringLiteral("walkthrough-thumbnails-on"));
    Click(thumbnails);
    QTRY_VERIFY(!a.View().IsLoading() && !a.View().IsThumbnailMode());
    QVERIFY(!thumbnails->isChecked());
    QCOMPARE(WeighPictures(a.app->Doc()->WorkImages()), modified);
    QVERIFY(a.View().GetDocumentHtml().find("bfth_") == std::string::npos);
    test::SaveShot(*a.app->Frame(), QStringLiteral("walkthrough-thumbnails-off"));

    // The page's text, its title (the heading as last saved) aside.
    auto bodyShows = [&](const std::string& text) {
      const std::string html = a.View().GetDocumentHtml();
      return html.find(text, html.find("<body")) != std::string::npos;
    };

    // A word of the title typed over: a double click selects it, typing replaces it.
    Click(pane.TaskButtonWidget(TaskButton::ChangeText));
    QTRY_VERIFY(!a.View().IsLoading());
    const QPointF word = test::WordPoint(a.View(), QStringLiteral("body"), QStringLiteral("Your"));
    QVERIFY(!word.isNull());
    test::Clicks(a.View().focusProxy(), word, 2);
    QTRY_COMPARE(test::SelectedText(a.View()).trimmed(), QStringLiteral("Your"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Blue"));
    QTRY_VERIFY(a.View().GetDocumentHtml().find("item title") != std::string::npos &&
                a.View().GetDocumentHtml().find("Blue") != std::string::npos);
    QVERIFY(!bodyShows("Your item title"));
    QVERIFY2(!a.app->Images()->OpenDialog(), "a double click on text opens no picture dialog");

    // Undo twice: the typing, then thumbnails off; redo brings the pictures back at page size.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && bodyShows("Your item title"));
    QVERIFY(!a.View().IsThumbnailMode());
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().IsThumbnailMode());
    QCOMPARE(PixelSize(WeighPictures(a.app->Doc()->WorkImages()), "IMG_1001.jpg"), std::string("576 x 432"));
    QVERIFY(bodyShows("Your item title"));
    QTest::keyClick(a.View().focusProxy(), Qt::Key_Y, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && !a.View().IsThumbnailMode());
    QCOMPARE(WeighPictures(a.app->Doc()->WorkImages()), modified);

    // The word typed over once more, to go on with the page as the seller wants it.
    const QPointF again = test::WordPoint(a.View(), QStringLiteral("body"), QStringLiteral("Your"));
    QVERIFY(!again.isNull());
    test::Clicks(a.View().focusProxy(), again, 2);
    QTRY_COMPARE(test::SelectedText(a.View()).trimmed(), QStringLiteral("Your"));
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Blue"));
    QTRY_VERIFY(a.View().GetDocumentHtml().find("Blue") != std::string::npos);
    QTRY_VERIFY(a.View().IsDirty());

    // Saved under a name of the seller's choosing, with Ctrl+S.
    const fs::path saved = a.env.Root() / "docs" / "vase.htm";
    fs::create_directories(saved.parent_path());
    a.files.answer = saved.string();
    QTest::keyClick(a.View().focusProxy(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(fs::exists(saved) && !a.View().IsDirty());
    const std::string html = test::TestEnvironment::ReadFile(saved);
    QVERIFY(html.find("Blue") != std::string::npos);
    // Titled by its heading, in browser tabs and search results.
    QVERIFY2(html.find("<title>Blue item title here</title>") != std::string::npos, html.c_str());
    for (const std::string& name : names)
      QVERIFY2(html.find("vase/" + name) != std::string::npos, name.c_str());
    QCOMPARE(WeighPictures(saved.parent_path() / "vase"), modified);

    // Opened again, with Ctrl+O: the same page, pictures and settings.
    QTest::keyClick(a.View().focusProxy(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/content/templates/default.htm"));
    a.View().setFocus();
    QTest::keyClick(a.View().focusProxy(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(!a.View().IsLoading() && a.View().Location().ends_with("/vase.htm"));
    QTRY_COMPARE(a.PageImages(), names);
    QVERIFY(a.View().GetDocumentHtml().find("Blue") != std::string::npos);
    QVERIFY(!a.View().IsThumbnailMode());
    QVERIFY(!a.View().IsDirty());
    QCOMPARE(WeighPictures(saved.parent_path() / "vase"), modified);
    QVERIFY(a.app->Doc()->Images().GetQuality("IMG_1004.jpg", value));
    QCOMPARE(value, 30u);
    QVERIFY(a.prompter.shown.empty());
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::WalkthroughTest)
#include "walkthrough_test.moc"
