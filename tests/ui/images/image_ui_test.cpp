/*
 * Runs the picture dialogs, their lists, the image bar and the page's element handlers against a
 * document held by a test fixture, and checks the page, the image records and the files in the
 * picture folder. Photos are written to disk and a dialog is opened with BeginSession. Rows are
 * then selected, and Add, Replace or a batch call is started. Those calls finish later through the
 * event loop, so results are read only after a callback or once Busy is false; accept keeps the
 * edit and reject takes it back. Tests that need a render to stay unfinished reserve the process's
 * whole decode budget and release it when they want the render to go on.
 */
#include "AddImagesDialog.h"
#include "AltTextField.h"
#include "DuplicateMessage.h"
#include "IconCache.h"
#include "ImageBar.h"
#include "ImageLists.h"
#include "ImageUiFixture.h"
#include "../Screenshot.h"
#include "ImageWindow.h"
#include "ManipImagesDlg.h"
#include "PageElementHandlers.h"
#include "PhonePictures.h"
#include "ProfileIni.h"
#include "page/ElementPath.h"
#include "page/DomWriter.h"
#include "page/HtmlPage.h"
#include "images/DecodeBudget.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDateTime>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace brimfold;
using namespace brimfold::test;
using namespace brimfold::ui;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The names come in the order of the rows on display, so comparing them checks the sorting or
// moving of a list as well as its content. An empty list gives an empty vector.
Names RowNames(const JBaseList& list) {
  Names names;
  for (int row = 0; row < list.RecordCount(); ++row)
    names.push_back(list.RecordAt(row)->name);
  return names;
}

// Size and date are passed as the texts the list displays, which are the only size and date the
// record is given here. The path names no real file, so these records suit only tests that never
// open the picture.
FileRecord Row(const std::string& name, const std::string& size, const std::string& date) {
  FileRecord record;
  record.name = name;
  record.sizeText = size;
  record.dateText = date;
  record.typeText = "JPEG image";
  record.path = "/x/" + name;
  return record;
}

// Asks the image reader for the size instead of decoding the picture. A missing or unreadable file
// gives an invalid QSize, which then fails the comparison in the calling test.
QSize PixelSize(const fs::path& path) { return QImageReader(QString::fromStdString(path.string())).size(); }

// The add-images dialog open on a page over `folder`.
struct AddSession {
  // Constructs the dialog but does not begin its session: each test calls BeginSession itself and
  // checks the result. The fixture is declared before the session object, so it is destroyed after
  // the dialog that uses its services.
  explicit AddSession(ImageUiFixture& f) : dialog(f.Services()) {}
  JAddImagesDialog dialog;
};

// Names are matched exactly, case included, and a name without a row is skipped silently. The rows
// are collected in the order of the names, yet the dialog adds files in folder order, so the order
// of the argument does not decide the order on the page.
void SelectFolderRows(JAddImagesDialog& dialog, const Names& names) {
  std::vector<int> rows;
  for (const std::string& name : names)
    for (int row = 0; row < dialog.FolderList().RecordCount(); ++row)
      if (dialog.FolderList().RecordAt(row)->name == name)
        rows.push_back(row);
  dialog.FolderList().SelectRows(rows);
}

// Adds the selected folder rows and waits until the page has them: the rows appended.
int AddNow(JAddImagesDialog& dialog) {
  // Minus one stands for "not reported yet". Zero is a possible answer of the callback, so the
  // wait below ends at zero or more, and an addition that appends nothing does not run into the
  // timeout.
  int appended = -1;
  dialog.Add([&appended](int rows) { appended = rows; });
  // The wait runs the event loop, which the addition needs in order to finish. After 20 seconds it
  // only warns, and the function returns -1, so the caller's comparison with an expected count
  // fails.
  if (!QTest::qWaitFor([&] { return appended >= 0; }, 20000))
    qWarning("the addition did not end");
  return appended;
}

// Replaces and waits until the page has the new pictures.
void ReplaceNow(JAddImagesDialog& dialog) {
  dialog.Replace();
  // Replace has no callback, so its end is read from Busy. When the replacement is refused and
  // nothing is started, the condition already holds and the function returns without waiting.
  if (!QTest::qWaitFor([&] { return !dialog.Busy(); }, 20000))
    qWarning("the replacement did not end");
}

// Adds the named photos of `folder` through the dialog and keeps them (OK).
void AddThroughDialog(ImageUiFixture& f, const fs::path& folder, const Names& names) {
  // The dialog lives only inside this helper, so callers find the photos on the page and no
  // session open. A QVERIFY that fails here returns from the helper alone; the test is marked as
  // failed, but its caller carries on.
  JAddImagesDialog dialog(f.Services());
  QVERIFY(dialog.BeginSession());
  dialog.ChooseFolder(folder);
  SelectFolderRows(dialog, names);
  AddNow(dialog);
  dialog.accept();
}

// Gives p1.jpg up to the count, used both for creating files and as the expected page order. That
// works for the small counts used here; from ten on, p10.jpg would come before p2.jpg in a plain
// text order.
Names Numbered(int count) {
  Names names;
  for (int i = 1; i <= count; ++i)
    names.push_back("p" + std::to_string(i) + ".jpg");
  return names;
}

} // namespace

// Qt Test runs the private slots as separate tests on one object. The class has no data members,
// so no test depends on what an earlier one left behind, and each builds the fixture or list it
// needs.
class ImageUiTest : public QObject {
  Q_OBJECT

private slots:
  void SizeTexts() {
    // Sizes are cut down to whole thousands of bytes, not rounded and not divided by 1024: 999
    // gives 0 and 1,234,567 gives 1,234. Commas group the digits of the result.
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {999, "0 KB"}, {1000000, "1,000 KB"}, {1234567, "1,234 KB"}, {1234567890, "1,234,567 KB"}};
    for (const auto& [bytes, text] : cases)
      QCOMPARE(FileSizeText(bytes), std::string(text));
    // The expected text is month, day and two-digit year with leading zeros. The sorting test
    // depends on this shape, because the list has to order such texts by date.
    QDateTime date(QDate(2003, 1, 15), QTime(12, 0));
    QCOMPARE(FileDateText(date), std::string("01/15/03"));
  }

  void SortingBySizeAndDateAndReversing() {
    // The values are picked so that plain text order would be wrong. As text, "1,234 KB" comes
    // before "5 KB", and "01/15/03" comes before "12/31/02"; the expected orders hold only if
    // numbers and dates are compared.
    JBaseList list(nullptr);
    list.AddRecord(Row("c.jpg", "1,234 KB", "02/10/03"));
    list.AddRecord(Row("a.jpg", "999 KB", "01/15/03"));
    list.AddRecord(Row("b.jpg", "5 KB", "12/31/02"));
    emit list.header()->sectionClicked(1);
    QCOMPARE(RowNames(list), (Names{"b.jpg", "a.jpg", "c.jpg"}));
    emit list.header()->sectionClicked(1); // the same header again reverses
    QCOMPARE(RowNames(list), (Names{"c.jpg", "a.jpg", "b.jpg"}));
    // A click on a different header starts ascending again, although the size column was just left
    // reversed. The oldest row, 12/31/02, therefore comes first.
    emit list.header()->sectionClicked(3);
    QCOMPARE(RowNames(list), (Names{"b.jpg", "a.jpg", "c.jpg"}));
    QCOMPARE(list.RecordAt(0)->path, std::string("/x/b.jpg")); // records follow their rows

    // The rows of this list stand for the order of the pictures on the page, so a click on the
    // header must leave them alone. Sorting by name would have put a.jpg first.
    JImageListControl pageList(nullptr);
    pageList.AddRecord(Row("z.jpg", "1 KB", "01/01/03"));
    pageList.AddRecord(Row("a.jpg", "2 KB", "01/01/03"));
    emit pageList.header()->sectionClicked(0);
    QCOMPARE(RowNames(pageList), (Names{"z.jpg", "a.jpg"}));
  }

  void FolderListShowsOnlyPictureFiles() {
    // The folder holds one file for each rule: an upper-case extension counts, a PDF does not, and
    // a directory named like a picture is left out. The three bytes in d.tiff are no whole
    // picture, yet it is listed, so the choice does not depend on decoding.
    ImageUiFixture f;
    fs::path folder = f.env.Root() / "mixed";
    f.Photo("a.JPG", 40, 30, folder);
    TestEnvironment::WriteFile(folder / "b.pdf", "%PDF-1.4");
    TestEnvironment::WriteFile(folder / "d.tiff", "II*");
    fs::create_directories(folder / "c.png");
    JBrowseListControl list(nullptr);
    list.FillFromFolder(folder);
    QCOMPARE(RowNames(list), (Names{"a.JPG", "d.tiff"}));
    QCOMPARE(list.RecordAt(0)->typeText, std::string("JPG File"));
  }

  // Photos as phones save them are listed and previewed, though Qt itself reads none of them.
  void PhonePhotosAreListedAndPreviewed() {
    ImageUiFixture f;
    fs::path folder = f.env.Root() / "phone";
    fs::create_directories(folder);
    const RgbImage orange = SolidImage(64, 48, 240, 140, 20);
    WriteBytes(folder / "d.HEIC", HeifBytes(orange));
    WriteBytes(folder / "e.avif", HeifBytes(orange, {.av1 = true}));
    WriteBytes(folder / "f.webp", WebpBytes(orange));
    TestEnvironment::WriteFile(folder / "g.txt", "notes");
    JBrowseListControl list(nullptr);
    list.FillFromFolder(folder);
    Names names = RowNames(list);
    // Only the set of listed files matters here, so the names are sorted before the comparison and
    // the test does not depend on how the list orders mixed-case names.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (Names{"d.HEIC", "e.avif", "f.webp"}));
    for (const char* name : {"d.HEIC", "e.avif", "f.webp"}) {
      JImageWindow window(f.prompter);
      window.resize(100, 100);
      // The spy is connected before SetImage, so the signal cannot be missed however soon the
      // picture is ready. Each file gets a window of its own, which keeps an earlier picture from
      // passing for the next one.
      QSignalSpy ready(&window, &JImageWindow::PictureReady);
      window.SetImage((folder / name).string());
      QVERIFY2(ready.wait(5000), name);
      QVERIFY2(!window.Picture().isNull(), name);
      // The middle pixel of the drawn window is checked rather than the decoded image, so painting
      // is covered too. The photo is one flat colour, and a tolerance of 20 per channel leaves
      // room for lossy coding and colour conversion.
      const QColor shown = window.grab().toImage().pixelColor(50, 50);
      QVERIFY2(std::abs(shown.red() - 240) < 20 && std::abs(shown.green() - 140) < 20 && std::abs(shown.blue() - 20) < 20,
               name);
    }
  }

  void MovingRows() {
    JBaseList list(nullptr);
    for (const char* name : {"a", "b", "c", "d"})
      list.AddRecord(Row(name, "1 KB", "01/01/03"));
    // Records each swap in the order it is reported. The page has to follow the list swap by swap,
    // so the number and the order of the signals matter as much as the final rows.
    std::vector<std::pair<QString, QString>> swaps;
    connect(&list, &JBasicList::RowsSwapped, &list,
            [&](JBasicList*, const QString& a, const QString& b) { swaps.emplace_back(a, b); });
    list.SelectRows({0, 2});
    list.MoveSelection(-1); // the first row is selected: nothing moves
    QCOMPARE(RowNames(list), (Names{"a", "b", "c", "d"}));
    QVERIFY(swaps.empty());
    // Moving b and c up takes two swaps: b with a gives b, a, c, d, then c with a gives b, c, a,
    // d. The upper row has to go first; starting with c would only exchange the two selected rows.
    list.SelectRows({1, 2});
    list.MoveSelection(-1);
    QCOMPARE(RowNames(list), (Names{"b", "c", "a", "d"}));
    QCOMPARE(list.SelectedRows(), (std::vector<int>{0, 1}));
    QCOMPARE(swaps.front(), std::make_pair(QString("b"), QString("a"))); // the row that was at SwapRows' first index first
    // The selection followed its rows to 0 and 1, so a move down without selecting again restores
    // the first order. This time the lower row has to go first, for the same reason in the other
    // direction.
    list.MoveSelection(1);
    QCOMPARE(RowNames(list), (Names{"a", "b", "c", "d"}));
  }

  void IconCacheKeys() {
    JIconCache cache;
    cache.Init({});
    // Init starts work on another thread, so the lookups wait for it; without this the first one
    // could run before the cache is filled.
    cache.WaitForWorker();
    int icon = 0;
    std::string type = "unchanged";
    QVERIFY(cache.Lookup("photo.jpg", icon, type));
    QVERIFY(icon >= 0);
    // A failed lookup sets the icon to -1 but leaves the type text as the caller had it. The two
    // outputs are therefore checked separately, here and for README below.
    QVERIFY(!cache.Lookup("PHOTO.JPG", icon, type)); // keys are case-sensitive
    QCOMPARE(icon, -1);
    type = "kept";
    QVERIFY(!cache.Lookup("README", icon, type));
    QCOMPARE(type, std::string("kept"));
    // A name without an extension gives no key, so adding it stores nothing that a lookup could
    // find. The lookup fails as it did before.
    cache.Add("README", 3, "x");
    QVERIFY(!cache.Lookup("README", icon, type));
    // The key is the part after the last dot, not the whole name: adding PHOTO.JPG makes a.b.JPG
    // find icon 7. It stands beside the lower-case entry and does not replace it.
    cache.Add("PHOTO.JPG", 7, "Upper JPEG");
    QVERIFY(cache.Lookup("a.b.JPG", icon, type));
    QCOMPARE(icon, 7);
    QVERIFY(cache.Lookup("x.tar.jpeg", icon, type));
    QVERIFY(cache.Folder(icon) && cache.OpenFolder(icon) && cache.Server(icon));
  }

  // The dialog's lists show each photo, made on the icon cache's worker; a file that
  // does not decode is listed with the reason it cannot go on the page. Every
  // column is as wide as its texts.
  void ListsShowPhotosAndWhyAFileCannotBePlaced() {
    ImageUiFixture f;
    struct Photo {
      const char* name;
      RgbImage pixels;
      int exif;
      QColor colour;
    };
    const std::vector<Photo> photos{
        {"red wide.jpg", SolidImage(400, 300, 220, 30, 30), 0, QColor(220, 30, 30)},
        {"green tall.jpg", SolidImage(300, 400, 30, 200, 40), 0, QColor(30, 200, 40)},
        // Stored sideways: the thumbnail stands upright as the photo does.
        {"blue turned.jpg", SolidImage(400, 300, 30, 40, 210), 6, QColor(30, 40, 210)}};
    fs::path folder = f.env.Root() / "camera";
    fs::create_directories(folder);
    for (const Photo& photo : photos)
      WriteBytes(folder / photo.name, JpegBytes(photo.pixels, 90, photo.exif));
    TestEnvironment::WriteFile(folder / "notes.jpg", "not a picture at all");
    TestEnvironment::WriteFile(folder / "empty.png", "");

    // The cache is given to the dialog by pointer through the services. It is declared before the
    // dialog and is therefore destroyed after it, which the lists need while they still ask for
    // thumbnails.
    JIconCache icons;
    icons.Init({});
    ImageDialogServices services = f.Services();
    services.icons = &icons;
    JAddImagesDialog dialog(services);
    QVERIFY(dialog.BeginSession());
    dialog.ChooseFolder(folder);
    dialog.show();
    JBrowseListControl& list = dialog.FolderList();
    QCOMPARE(list.RecordCount(), 5);
    // Rows are looked up by name on each use, because the folder list decides their order. A name
    // that is not listed gives -1.
    auto row = [&](const std::string& name) {
      for (int i = 0; i < list.RecordCount(); ++i)
        if (list.RecordAt(i)->name == name)
          return i;
      return -1;
    };
    auto shown = [&](const std::string& name) {
      return list.topLevelItem(row(name))->icon(0).pixmap(list.iconSize()).toImage();
    };
    // Thumbnails arrive later from the worker, so each photo is polled for up to ten seconds. The
    // middle pixel tells which photo is shown, and the tolerance of 25 allows for JPEG coding and
    // scaling.
    for (const Photo& photo : photos) {
      auto showsPhoto = [&] {
        const QImage picture = shown(photo.name);
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        return std::abs(centre.red() - photo.colour.red()) < 25 && std::abs(centre.green() - photo.colour.green()) < 25 &&
               std::abs(centre.blue() - photo.colour.blue()) < 25;
      };
      QTRY_VERIFY2_WITH_TIMEOUT(showsPhoto(), photo.name, 10000);
    }
    // The thumbnails stand as the photos do: the tall one and the turned one are portrait.
    // (Each sits centred in the icon's frame: a portrait one leaves its sides empty.)
    auto sideEmpty = [&](const std::string& name) {
      const QImage picture = shown(name);
      return picture.pixelColor(1, picture.height() / 2).alpha() == 0;
    };
    QVERIFY(!sideEmpty("red wide.jpg"));
    QVERIFY(sideEmpty("green tall.jpg"));
    QVERIFY(sideEmpty("blue turned.jpg"));
    // Finding the text at position 0 means that it starts with these words. The reason replaces
    // the usual type text only after the worker has tried the file, so the check is repeated until
    // it holds.
    QTRY_COMPARE(list.RecordAt(row("notes.jpg"))->typeText.rfind("Cannot be placed: ", 0), std::size_t{0});
    QTRY_COMPARE(list.RecordAt(row("empty.png"))->typeText, std::string("Cannot be placed: ") +
                                                               ProblemText(PictureProblem::Empty));
    QCOMPARE(list.topLevelItem(row("notes.jpg"))->text(2),
             QString::fromStdString("Cannot be placed: " + ProblemText(PictureProblem::NoDecoder)));

    for (int column = 0; column < list.columnCount(); ++column) {
      // Headings and rows may use different fonts, so each text is measured with the font it is
      // drawn in. The widest one is a lower limit for the column; margins and the icon are not
      // counted.
      int widest = list.header()->fontMetrics().horizontalAdvance(list.headerItem()->text(column));
      for (int i = 0; i < list.RecordCount(); ++i)
        widest = std::max(widest, list.fontMetrics().horizontalAdvance(list.topLevelItem(i)->text(column)));
      QVERIFY2(list.columnWidth(column) >= widest, qPrintable(list.headerItem()->text(column)));
    }

    // Added photos bring their pictures into the page list.
    SelectFolderRows(dialog, {"red wide.jpg", "green tall.jpg"});
    QCOMPARE(AddNow(dialog), 2);
    JImageListControl& pageList = dialog.PageList();
    auto pageColour = [&](int i) {
      const QImage picture = pageList.topLevelItem(i)->icon(0).pixmap(pageList.iconSize()).toImage();
      return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    // Folder order: the green photo goes in first.
    QCOMPARE(RowNames(pageList), (Names{"green_tall.jpg", "red_wide.jpg"}));
    // The limits are wide enough for lossy colours and still tell the photos apart: the green one
    // has about 200 green and 30 red, the red one about 220 red and 30 green.
    QTRY_VERIFY_WITH_TIMEOUT(pageColour(0).green() > 160 && pageColour(0).red() < 80, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pageColour(1).red() > 180 && pageColour(1).green() < 80, 10000);
    if (!qEnvironmentVariableIsEmpty("BRIMFOLD_UI_SHOTS")) {
      dialog.resize(900, 640);
      test::SaveShot(dialog, QStringLiteral("add-images-photos"));
    }
    dialog.reject();
  }

  void DropIndexUnderTheCursor() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    f.Photo("b.jpg");
    AddSession s(f);
    QVERIFY(s.dialog.BeginSession());
    s.dialog.ChooseFolder(f.photos);
    s.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.dialog));
    JBrowseListControl& from = s.dialog.FolderList();
    from.SelectRows({0});
    QSignalSpy drops(&s.dialog.PageList(), &JImageListControl::DropFromRequested);
    from.BeginDrag();
    QWidget* target = s.dialog.PageList().viewport();
    // The point lies ten pixels above the lower edge of a list that is still empty, so no row is
    // under it. Minus one is the index for "after the last row".
    from.DragMoveTo(target->mapToGlobal(QPoint(20, target->height() - 10)));
    QCOMPARE(from.DropIndex(), -1);
    // Dropping a folder row back onto the folder list does nothing.
    from.DropAt(from.viewport()->mapToGlobal(QPoint(20, 5)));
    QCOMPARE(drops.count(), 0);
    from.BeginDrag();
    from.DragMoveTo(target->mapToGlobal(QPoint(20, target->height() - 10)));
    from.DropAt(target->mapToGlobal(QPoint(20, target->height() - 10)));
    QCOMPARE(drops.count(), 1);
    // The second argument of the signal is the drop index. It has to be -1 as it was during the
    // move, so the photo is appended rather than inserted before a row.
    QCOMPARE(drops.front().at(1).toInt(), -1);
    QTRY_COMPARE(f.PageImages(), (Names{"a.jpg"}));
    s.dialog.reject();
  }

  void KeysDoubleClickAndArrows() {
    ImageUiFixture f;
    for (const std::string& name : Numbered(3))
      f.Photo(name, 80, 60);
    AddSession s(f);
    QVERIFY(s.dialog.BeginSession());
    s.dialog.ChooseFolder(f.photos);
    s.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.dialog));
    JBrowseListControl& folder = s.dialog.FolderList();
    QTest::keyClick(&folder, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(folder.SelectedRows(), (std::vector<int>{0, 1, 2}));
    // A double click on the folder list adds its selected files.
    s.dialog.SetDuplicateAsker([](auto&&...) { return int(JDuplicateMessage::NoToAll); });
    // The click falls near the lower left corner, not on a row picked for it, and all three
    // selected files are added. The duplicate question is answered in code beforehand, so no
    // message window could stop the test.
    QTest::mouseDClick(folder.viewport(), Qt::LeftButton, {}, QPoint(5, folder.viewport()->height() - 5));
    QTRY_COMPARE(f.PageImages(), Numbered(3));
    JImageListControl& pageList = s.dialog.PageList();
    pageList.SelectRows({2});
    // The button works on the page at once: from p1, p2, p3 with the third row selected, the page
    // reads p1, p3, p2 while the dialog is still open. The list and the page must agree after each
    // step.
    s.dialog.findChild<QToolButton*>("ReorderUp")->click();
    QCOMPARE(f.PageImages(), (Names{"p1.jpg", "p3.jpg", "p2.jpg"}));
    pageList.SelectRows({0});
    s.dialog.findChild<QToolButton*>("ReorderUp")->click(); // the first row: nothing moves
    QCOMPARE(f.PageImages(), (Names{"p1.jpg", "p3.jpg", "p2.jpg"}));
    pageList.SelectRows({0});
    QTest::keyClick(&pageList, Qt::Key_Delete);
    QCOMPARE(f.PageImages(), (Names{"p3.jpg", "p2.jpg"}));
    QCOMPARE(RowNames(pageList), (Names{"p3.jpg", "p2.jpg"}));
    s.dialog.accept();
  }

  void DraggingTwoRowsWithTheMouse() {
    ImageUiFixture f;
    for (const std::string& name : Numbered(3))
      f.Photo(name, 80, 60);
    AddSession s(f);
    QVERIFY(s.dialog.BeginSession());
    s.dialog.ChooseFolder(f.photos);
    s.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.dialog));
    JBrowseListControl& folder = s.dialog.FolderList();
    folder.SelectRows({0, 2});
    QWidget* from = folder.viewport();
    QPoint start = folder.visualItemRect(folder.topLevelItem(0)).center();
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    // A move of 20 pixels is more than Qt's usual start distance for a drag, so the press becomes
    // a drag. The press was on a row already selected, and it must not reduce the selection to
    // that row.
    QTest::mouseMove(from, start + QPoint(0, 20));
    QVERIFY(folder.IsDragging());
    QWidget* to = s.dialog.PageList().viewport();
    // The widget that took the press receives the moves and the release until the button is up.
    // The point over the page list is therefore expressed in the folder list's coordinates, where
    // it lies outside the widget.
    QPoint drop = from->mapFromGlobal(to->mapToGlobal(QPoint(20, 20)));
    QTest::mouseMove(from, drop);
    QTest::mouseRelease(from, Qt::LeftButton, {}, drop);
    QVERIFY(!folder.IsDragging());
    QTRY_COMPARE(f.PageImages(), (Names{"p1.jpg", "p3.jpg"}));
    s.dialog.reject();
  }

  void DuplicatesYesToAllAndNoToAll() {
    // Each case gives the answer to return, how often the question may appear, and the photos
    // whose source must change. Two of the three files are duplicates, so a count of one shows
    // that an answer "to all" covers the second.
    struct Case {
      int answer;
      int asked;
      Names replacedSources;
    };
    for (Case c : {Case{JDuplicateMessage::YesToAll, 1, {"a.jpg", "b.jpg"}}, Case{JDuplicateMessage::NoToAll, 1, {}}}) {
      ImageUiFixture f;
      f.Photo("a.jpg");
      f.Photo("b.jpg");
      AddThroughDialog(f, f.photos, {"a.jpg", "b.jpg"});
      fs::path second = f.env.Root() / "second";
      f.Photo("a.jpg", 200, 150, second);
      f.Photo("b.jpg", 200, 150, second);
      f.Photo("c.jpg", 200, 150, second);
      JAddImagesDialog dialog(f.Services());
      QVERIFY(dialog.BeginSession());
      int asked = 0;
      std::string question, caption;
      dialog.SetDuplicateAsker([&](const std::string& title, const std::string&, const std::string& q) {
        caption = title;
        question = q;
        ++asked;
        return c.answer;
      });
      dialog.ChooseFolder(second);
      SelectFolderRows(dialog, {"a.jpg", "b.jpg", "c.jpg"});
      // Only c.jpg is new, so one row is appended under both answers. Replaced photos keep their
      // rows and are not part of the count.
      QCOMPARE(AddNow(dialog), 1);
      dialog.accept();
      QCOMPARE(asked, c.asked);
      QCOMPARE(caption, std::string("Duplicate file names encountered"));
      QVERIFY(question.rfind("WITH " + (second / "a.jpg").string() + "   ", 0) == 0);
      QCOMPARE(f.PageImages(), (Names{"a.jpg", "b.jpg", "c.jpg"}));
      for (const char* name : {"a.jpg", "b.jpg"}) {
        // The page shows the same three names whether or not a photo was replaced, so the test
        // looks at the source path. It must point into the second folder for exactly the photos
        // listed in the case.
        bool replaced = std::count(c.replacedSources.begin(), c.replacedSources.end(), name) > 0;
        QCOMPARE(f.images.Find(name)->sourcePath == (second / name).string(), replaced);
      }
    }
  }

  void ThumbnailsDuplicateIsReplacedUnderItsPrefix() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    AddThroughDialog(f, f.photos, {"a.jpg"});
    // The bar is built without callbacks, and the switch is toggled in code. From here on the page
    // shows bfth_a.jpg, while the dialog still lists the photo as a.jpg and finds the duplicate by
    // that name.
    JImageBar bar(f.doc, {}, {});
    bar.ToggleThumbnails();
    QVERIFY(f.host.IsThumbnailMode());
    QVERIFY(bar.ThumbnailSwitch().isChecked());
    fs::path second = f.env.Root() / "second";
    f.Photo("a.jpg", 200, 150, second);
    JAddImagesDialog dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    QCOMPARE(RowNames(dialog.PageList()), (Names{"a.jpg"})); // the large image's name
    dialog.SetDuplicateAsker([](auto&&...) { return int(JDuplicateMessage::Yes); });
    dialog.ChooseFolder(second);
    SelectFolderRows(dialog, {"a.jpg"});
    AddNow(dialog);
    dialog.accept();
    QCOMPARE(f.PageImages(), (Names{"bfth_a.jpg"}));
    // The record of the small copy is the one checked: it must name the new photo as its source
    // while the name on the page keeps its prefix.
    QCOMPARE(f.images.Find("bfth_a.jpg")->sourcePath, (second / "a.jpg").string());
  }

  void ReplaceRefusesANameThatDiffersInCase() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    AddThroughDialog(f, f.photos, {"a.jpg"});
    fs::path second = f.env.Root() / "second";
    f.Photo("A.JPG", 200, 150, second);
    JAddImagesDialog dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    dialog.ChooseFolder(second);
    // One page row and one folder row are selected, so this would be a plain one-for-one
    // replacement. It is refused because A.JPG and a.jpg clash when case is ignored, and the
    // record still has its old source afterwards.
    dialog.PageList().SelectRows({0});
    dialog.FolderList().SelectRows({0});
    ReplaceNow(dialog);
    QCOMPARE(f.prompter.shown.back().text,
             std::string("Error: A file of name \"A.JPG\" already exists in this page.\nTwo images of the same name are not allowed."));
    QCOMPARE(RowNames(dialog.PageList()), (Names{"a.jpg"}));
    dialog.reject();
    QCOMPARE(f.images.Find("a.jpg")->sourcePath, (f.photos / "a.jpg").string());
  }

  void ReplaceThreeAndAppendTwo() {
    ImageUiFixture f;
    for (const std::string& name : Numbered(3))
      f.Photo(name);
    AddThroughDialog(f, f.photos, Numbered(3));
    fs::path second = f.env.Root() / "second";
    Names fresh{"n1.jpg", "n2.jpg", "n3.jpg", "n4.jpg", "n5.jpg"};
    for (const std::string& name : fresh)
      f.Photo(name, 200, 150, second);
    JAddImagesDialog dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    dialog.ChooseFolder(second);
    // Five files meet three page rows: n1 to n3 take the places of p1 to p3, and n4 and n5 are
    // left over for the end of the page.
    dialog.PageList().SelectRows({0, 1, 2});
    dialog.FolderList().SelectRows({0, 1, 2, 3, 4});
    // The question is asked from within the replacement, so the answer has to be in the script
    // before the call. Yes lets the two extra files be appended.
    f.prompter.script = {Answer::Yes};
    ReplaceNow(dialog);
    QVERIFY(f.prompter.shown.back().question);
    QVERIFY(f.prompter.shown.back().text.find("Additional images will be appended") != std::string::npos);
    QCOMPARE(RowNames(dialog.PageList()), fresh);
    dialog.accept();
    QCOMPARE(f.PageImages(), fresh);
  }

  void DraggingPageRows() {
    struct Case {
      int drop;
      Names expected;
    };
    // The drop index is counted in the list as it stands before the row is taken out. Dropping p5
    // at index 6 puts it before p7; once its old place at index 4 has closed up, it stands at
    // index 5. Minus one moves it to the end.
    const Case cases[] = {{1, {"p1.jpg", "p5.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p7.jpg", "p8.jpg"}},
                          {6, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p5.jpg", "p7.jpg", "p8.jpg"}},
                          {-1, {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p6.jpg", "p7.jpg", "p8.jpg", "p5.jpg"}}};
    for (const Case& c : cases) {
      ImageUiFixture f;
      for (const std::string& name : Numbered(8))
        f.Photo(name, 80, 60);
      AddThroughDialog(f, f.photos, Numbered(8));
      JAddImagesDialog dialog(f.Services());
      QVERIFY(dialog.BeginSession());
      dialog.PageList().SelectRows({4}); // row 5
      dialog.ReorderDrop(c.drop);        // rows 2 and 7 are indices 1 and 6
      QCOMPARE(RowNames(dialog.PageList()), c.expected);
      dialog.accept();
      QCOMPARE(f.PageImages(), c.expected);
    }
  }

  // A large addition waits for its copies without stopping the window: the dialog
  // takes no input meanwhile, the event loop goes on, a long wait's progress counts the
  // photos, and then the page takes them all at once.
  void ALargeAdditionWaitsForItsCopiesWithTheWindowRunning() {
    ImageUiFixture f;
    // One large photo is encoded once and then copied under the other names, which saves encoding
    // it 24 times. The numbers have two digits, so the order by name is also the order by number,
    // as the final comparison needs.
    const std::string first = f.Photo("big01.jpg", 3000, 2000);
    Names names{"big01.jpg"};
    for (int i = 2; i <= 24; ++i) {
      names.push_back((i < 10 ? "big0" : "big") + std::to_string(i) + ".jpg");
      fs::copy_file(first, f.photos / names.back());
    }
    JAddImagesDialog dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    dialog.ChooseFolder(f.photos);
    SelectFolderRows(dialog, names);
    // The timer lives on the window's thread, so the count can grow only while the event loop
    // runs. If the addition blocked that thread, the count would stay where it was when the wait
    // began.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(5);
    int appended = -1;
    dialog.Add([&](int rows) { appended = rows; });
    // These checks come right after the call, before any event has been handled. The dialog must
    // already be busy and disabled and the page still empty, as no photo is placed ahead of the
    // others.
    QVERIFY(dialog.Busy());
    QVERIFY(!dialog.isEnabled());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(f.PageImages().empty());
    const int ticksAtStart = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(appended >= 0, 60000);
    QVERIFY(ticks > ticksAtStart);
    QCOMPARE(appended, 24);
    QCOMPARE(f.PageImages(), names);
    QVERIFY(dialog.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The wait's own progress, when it showed, counted up to the photos and closed.
    const auto start = std::find(f.progress.calls.begin(), f.progress.calls.end(), "Start 24 Adding");
    // On a quick machine the wait may end before its progress shows, so a missing start is no
    // failure. When there is one, an end must follow, with at most one step for each of the 24
    // photos.
    if (start != f.progress.calls.end()) {
      const auto end = std::find(start, f.progress.calls.end(), "End");
      QVERIFY(end != f.progress.calls.end());
      QVERIFY(std::count(start, end, std::string("Step")) <= 24);
    }
    dialog.accept();
  }

  void CancelRestoresPageFolderAndSettings() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    f.Photo("b.jpg");
    AddThroughDialog(f, f.photos, {"a.jpg"});
    fs::path folder = f.doc.WorkImages();
    // A directory is read in no fixed order, so the names are sorted before two listings are
    // compared.
    auto filesIn = [](const fs::path& dir) {
      Names names;
      for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    Names before = filesIn(folder);
    // This is a copy by value, so it still holds the old settings when the record is looked up
    // afresh after Cancel.
    ImageRecord record = *f.images.Find("a.jpg");
    {
      JAddImagesDialog dialog(f.Services());
      QVERIFY(dialog.BeginSession());
      dialog.ChooseFolder(f.photos);
      SelectFolderRows(dialog, {"b.jpg"});
      AddNow(dialog);
      // Row 0 is a.jpg and the new b.jpg stands below it. Cancel therefore has both an addition
      // and a removal to take back, in the page, the folder and the records.
      dialog.PageList().SelectRows({0});
      dialog.Remove();
      QCOMPARE(f.PageImages(), (Names{"b.jpg"}));
      dialog.reject();
    }
    QCOMPARE(f.PageImages(), (Names{"a.jpg"}));
    QCOMPARE(filesIn(f.doc.WorkImages()), before);
    const ImageRecord* after = f.images.Find("a.jpg");
    QVERIFY(after);
    QCOMPARE(after->sourcePath, record.sourcePath);
    // The reloaded page's sidecar keeps factors to two decimals.
    QVERIFY(std::fabs(after->sizeFactor - record.sizeFactor) < 0.005f);
    QCOMPARE(after->quality, record.quality);
    QCOMPARE(QSize(int(after->outWidth), int(after->outHeight)), QSize(int(record.outWidth), int(record.outHeight)));
    QVERIFY(!f.images.Find("b.jpg"));
    QCOMPARE(f.settings.GetLastImageDirectory().value_or(""), f.photos.string());
  }

  void MixedQualitiesShowTheLastTinted() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    f.Photo("b.jpg");
    AddThroughDialog(f, f.photos, {"a.jpg", "b.jpg"});
    // Only the records get different qualities; the copies are not written again. The dialog opens
    // with both pictures selected and shows the value of the last one, 80, with its own colours
    // marking it as not shared by all.
    f.images.SetQuality("a.jpg", 50);
    f.images.SetQuality("b.jpg", 80);
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    dialog.ShowTab(JManipImagesDlg::CompressTab);
    QCOMPARE(dialog.Edit(JManipImagesDlg::CompressTab).text(), QString("80"));
    QVERIFY(dialog.IsMixed());
    QCOMPARE(dialog.Edit(JManipImagesDlg::CompressTab).palette().color(QPalette::Base), QColor(219, 205, 178));
    QCOMPARE(dialog.Edit(JManipImagesDlg::CompressTab).palette().color(QPalette::Text), QColor(131, 111, 99));
    // One step starts from the shown value and applies to the whole selection: 80 becomes 81, and
    // the picture that had 50 gets 81 as well. After that the values agree and the mixed mark
    // goes.
    dialog.Slider(JManipImagesDlg::CompressTab).triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(!dialog.IsMixed());
    QTRY_VERIFY(!dialog.Busy());
    std::uint32_t a = 0, b = 0;
    f.images.GetQuality("a.jpg", a);
    f.images.GetQuality("b.jpg", b);
    QCOMPARE(a, 81u);
    QCOMPARE(b, 81u);
    dialog.accept();
  }

  // A change renders on the workers: while the render waits for decode memory that others
  // hold, and while a large photo decodes, the window keeps running (a timer of the UI
  // thread fires, the dialog repaints); the change shows once its copy is written.
  void ModifyRendersOffTheWindowsThread() {
    ImageUiFixture f;
    f.Photo("big.jpg", 6000, 4000); // 24 megapixels
    AddThroughDialog(f, f.photos, {"big.jpg"});
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    const fs::path copy = fs::path(f.doc.WorkImages()) / "big.jpg";
    const std::string before = ReadBytes(copy);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(5);

    dialog.ShowTab(JManipImagesDlg::RotateTab);
    // With the whole budget reserved, the render cannot get memory and stays pending for as long
    // as the test needs. The checks below thus see a state that would otherwise pass too quickly
    // to catch.
    std::optional<DecodeBudget::Grant> held = ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Right")), Qt::LeftButton);
    QVERIFY(dialog.Busy());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    const int atStart = ticks;
    // Ten more ticks of a five-millisecond timer show that the event loop kept running during the
    // wait, not just that it ran once.
    QTRY_VERIFY(ticks >= atStart + 10);
    QVERIFY(!dialog.grab().isNull());
    test::SaveShot(dialog, QStringLiteral("modify-while-rendering"));
    QVERIFY(dialog.Busy());
    std::int32_t rotation = 0;
    QVERIFY(f.images.GetRotation("big.jpg", rotation));
    QCOMPARE(rotation, -1); // nothing changes before the copy is ready
    QCOMPARE(ReadBytes(copy), before);
    held.reset();
    const int released = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 30000);
    QVERIFY(ticks > released);
    QVERIFY(f.images.GetRotation("big.jpg", rotation));
    QCOMPARE(rotation, 90);
    // The page shows this 6000 x 4000 photo at 234 x 156, so a quarter turn gives 156 x 234. The
    // size is read from the file, which shows that the copy itself was written again.
    QCOMPARE(PixelSize(copy), QSize(156, 234));
    QCOMPARE(dialog.OrientationIcon(), 120);
    QVERIFY(!QApplication::overrideCursor());

    // OK during a render keeps that change: the dialog closes once the copy is on the page.
    held.emplace(ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total()));
    dialog.CompressBatch(20);
    QVERIFY(dialog.Busy());
    dialog.accept();
    // The change is still waiting for memory, so accept may only note the wish to close. Closing
    // at once would lose the new quality that is checked below.
    QVERIFY(dialog.isVisible());
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
    std::uint32_t quality = 0;
    QVERIFY(f.images.GetQuality("big.jpg", quality));
    QCOMPARE(quality, 20u);

    // Cancel during a render gives everything back: the copy stays as it was, whole, and
    // the render's result, when it comes, is written nowhere.
    JManipImagesDlg again(f.Services());
    QVERIFY(again.BeginSession());
    const fs::path kept = fs::path(f.doc.WorkImages()) / "big.jpg";
    const std::string keptBytes = ReadBytes(kept);
    QVERIFY(keptBytes != before);
    QCOMPARE(PixelSize(kept), QSize(156, 234));
    // The whole budget can be granted again only because the previous grant was released before.
    // The argument is evaluated before emplace destroys an old value, so a grant still held at
    // this point would be in the way of the new one.
    held.emplace(ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total()));
    again.BrightnessBatch(60);
    QVERIFY(again.Busy());
    again.reject();
    // Cancel ends the dialog's part at once, although the render is still queued in the image
    // manager. That is why the wait below watches RendersPending and not Busy.
    QVERIFY(!again.Busy());
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(f.images.RendersPending() == 0, 30000);
    // Lets events already posted be handled. A late result that wrongly wrote its copy would do so
    // here, before the record and the file are compared.
    QTest::qWait(0);
    std::int32_t brightness = 1;
    QVERIFY(f.images.GetBrightness("big.jpg", brightness));
    QCOMPARE(brightness, 0);
    QCOMPARE(ReadBytes(fs::path(f.doc.WorkImages()) / "big.jpg"), keptBytes);
    QVERIFY(!QApplication::overrideCursor());

    // A dialog that goes away during a render (its window closed with the program) ends
    // its edit unkept, and the render's result is written nowhere.
    {
      JManipImagesDlg closing(f.Services());
      QVERIFY(closing.BeginSession());
      held.emplace(ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total()));
      closing.SizeBatch(0.2f);
      // The dialog is destroyed at the end of this block without accept or reject while its render
      // is pending, so its destructor has to end the edit.
      QVERIFY(closing.Busy());
    }
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(f.images.RendersPending() == 0, 30000);
    QTest::qWait(0);
    float size = 0;
    QVERIFY(f.images.GetSizeFactor("big.jpg", size));
    QVERIFY(size != 0.2f);
    QCOMPARE(ReadBytes(fs::path(f.doc.WorkImages()) / "big.jpg"), keptBytes);
    QVERIFY(!QApplication::overrideCursor());
  }

  // Quick changes while a render runs: the last value of a setting is what the pictures
  // get (the older render of it is never applied), and a change of another setting
  // meanwhile is kept beside it.
  void QuickChangesEndWithTheLastOne() {
    ImageUiFixture f;
    f.Photo("a.jpg", 1600, 1200);
    f.Photo("b.jpg", 1200, 1600);
    AddThroughDialog(f, f.photos, {"a.jpg", "b.jpg"});
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    QCOMPARE(dialog.List().SelectedRows().size(), std::size_t{2});
    // No render can finish while the budget is held, so all five changes are sure to arrive during
    // the first one. Otherwise the quality of 30 might be applied before 70 is asked for.
    std::optional<DecodeBudget::Grant> held = ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total());
    f.progress.calls.clear();
    dialog.CompressBatch(30);
    QVERIFY(dialog.Busy());
    dialog.RotateBatch(180);
    dialog.CompressBatch(70);
    dialog.SizeBatch(0.5f);
    dialog.SizeBatch(0.4f);
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Busy(), 30000);
    for (const char* name : {"a.jpg", "b.jpg"}) {
      std::uint32_t quality = 0;
      std::int32_t rotation = 0;
      float size = 0;
      QVERIFY(f.images.GetQuality(name, quality) && f.images.GetRotation(name, rotation) &&
              f.images.GetSizeFactor(name, size));
      QCOMPARE(quality, 70u);
      QCOMPARE(rotation, 180);
      QCOMPARE(size, 0.4f);
    }
    // Each setting was written once, with its last value.
    const auto count = [&](const std::string& call) {
      return std::count(f.progress.calls.begin(), f.progress.calls.end(), call);
    };
    QCOMPARE(count("Start 2 Compressing"), 1);
    QCOMPARE(count("Start 2 Rotating"), 1);
    QCOMPARE(count("Start 2 Sizing"), 1);
    // The copies are what one write with the final settings makes.
    const fs::path folder = f.doc.WorkImages();
    const std::string a = ReadBytes(folder / "a.jpg");
    const std::string b = ReadBytes(folder / "b.jpg");
    // Regenerate writes over the files it is compared with, so their bytes were read beforehand.
    // Equal bytes show that the combined changes left nothing of an intermediate setting in the
    // copies.
    QVERIFY(f.images.Regenerate("a.jpg", folder.string()) && f.images.Regenerate("b.jpg", folder.string()));
    QCOMPARE(ReadBytes(folder / "a.jpg"), a);
    QCOMPARE(ReadBytes(folder / "b.jpg"), b);
    QCOMPARE(dialog.Edit(JManipImagesDlg::SizeTab).text(), QString("40"));
    dialog.accept();
  }

  // The check box of both dialogs stores the setting and brings the page's pictures in line at once.
  void HiDpiCheckBoxTurnsTwiceCopiesOnAndOff() {
    ImageUiFixture f;
    // The setting is turned off and passed to the image manager before the photo is added, so the
    // page starts without a double-size copy whatever the default is.
    QVERIFY(f.settings.SetHiDpiCopies(false));
    f.images.FollowSettings(f.settings);
    f.Photo("a.jpg", 1024, 768);
    AddThroughDialog(f, f.photos, {"a.jpg"});
    // Looks in the page's written HTML for the larger file with its "2x" mark, the form in which a
    // browser is offered it for dense screens. The file in the folder is checked separately.
    auto offered = [&] { return page::Serialize(f.host.Page()->Doc()).find("a@2x.jpg 2x") != std::string::npos; };
    QVERIFY(!offered());

    JAddImagesDialog add(f.Services());
    QVERIFY(add.BeginSession());
    auto* addBox = add.findChild<QCheckBox*>(QStringLiteral("HiDpiCopies"));
    QVERIFY(addBox);
    QVERIFY(!addBox->isChecked());
    addBox->click();
    // The click stores the setting before OK is pressed. The second dialog begins its session only
    // after the first was accepted, so its box starts out checked.
    QVERIFY(f.settings.GetHiDpiCopies());
    add.accept();
    QVERIFY(offered());
    QVERIFY(fs::exists(fs::path(f.doc.WorkImages()) / "a@2x.jpg"));

    JManipImagesDlg modify(f.Services());
    QVERIFY(modify.BeginSession());
    auto* modifyBox = modify.findChild<QCheckBox*>(QStringLiteral("HiDpiCopies"));
    QVERIFY(modifyBox);
    QVERIFY(modifyBox->isChecked());
    modifyBox->click();
    modify.accept();
    QVERIFY(!f.settings.GetHiDpiCopies());
    QVERIFY(!offered());
    QVERIFY(!fs::exists(fs::path(f.doc.WorkImages()) / "a@2x.jpg"));
  }

  // One field for the one selected picture: the seller types its alt text; the page keeps it
  // when the dialog's OK keeps the edit, and Cancel gives the page back.
  void AltTextIsWrittenForTheSelectedPicture() {
    ImageUiFixture f;
    f.Photo("red_lamp.jpg");
    f.Photo("chair.jpg");
    AddThroughDialog(f, f.photos, {"red_lamp.jpg", "chair.jpg"});
    auto alt = [&](const std::string& name) { return f.host.Page()->AltText(name).value_or("(none)"); };
    // Without text from the seller, the page derives one from the file name: the underscore
    // becomes a space and the extension goes.
    QCOMPARE(alt("red_lamp.jpg"), std::string("red lamp"));

    // The cancelled round has to come first. It must leave the derived text in place, which the
    // second round expects to find again before it types and keeps its own.
    for (bool keep : {false, true}) {
      JManipImagesDlg dialog(f.Services());
      QVERIFY(dialog.BeginSession());
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QLineEdit& edit = dialog.AltText().Edit();
      QVERIFY2(!edit.isEnabled(), "both pictures are selected");
      auto click = [&](const std::string& name) {
        JManipListControl& list = dialog.List();
        int row = 0;
        while (row < list.RecordCount() && list.RecordAt(row)->name != name)
          ++row;
        QVERIFY(row < list.RecordCount());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(row)).center());
      };
      click("red_lamp.jpg");
      QTRY_VERIFY(edit.isEnabled());
      // The derived text appears only as the placeholder and the field itself is empty, so a
      // seller can tell a suggestion from words already typed.
      QCOMPARE(edit.text(), QString());
      QCOMPARE(edit.placeholderText(), QString("red lamp"));
      edit.setFocus();
      QTest::keyClicks(&edit, "Red lamp, switched on");
      // Leaving the field hands the text to the page, so Tab is needed before the page is asked.
      // Going to the other picture and back then shows that the text is kept per picture.
      QTest::keyClick(&edit, Qt::Key_Tab);
      QTRY_COMPARE(alt("red_lamp.jpg"), std::string("Red lamp, switched on"));
      click("chair.jpg");
      QTRY_COMPARE(edit.placeholderText(), QString("chair"));
      QCOMPARE(edit.text(), QString());
      click("red_lamp.jpg");
      QTRY_COMPARE(edit.text(), QString("Red lamp, switched on"));
      if (keep)
        dialog.accept();
      else
        dialog.reject();
      QCOMPARE(alt("red_lamp.jpg"), std::string(keep ? "Red lamp, switched on" : "red lamp"));
    }
    QVERIFY(f.host.Page()->IsSellersAltText("red_lamp.jpg"));
  }

  void EditsAreValidatedWhenLeft() {
    ImageUiFixture f;
    f.Photo("a.jpg", 640, 480);
    AddThroughDialog(f, f.photos, {"a.jpg"});
    // Setting the factor changes only the record; Regenerate then writes the copy to match. The
    // dialog thus opens on a consistent picture and shows 50.
    f.images.SetSizeFactor("a.jpg", 0.5f);
    f.images.Regenerate("a.jpg", f.doc.WorkImages());
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit& edit = dialog.Edit(JManipImagesDlg::SizeTab);
    QCOMPARE(edit.text(), QString("50"));
    // The text is checked when the field loses focus, so each try sets the text and then moves the
    // focus to the list. The old text "abc" is gone afterwards and the last valid number is back.
    auto leaveWith = [&](const char* text) {
      edit.setFocus();
      edit.setText(QString::fromLatin1(text));
      dialog.List().setFocus();
      QTRY_VERIFY(!edit.hasFocus());
    };
    leaveWith("abc");
    QCOMPARE(edit.text(), QString("50"));
    float factor = 0;
    f.images.GetSizeFactor("a.jpg", factor);
    QCOMPARE(factor, 0.5f);
    // Enter in an edit does not close the dialog.
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    leaveWith("250");
    // A number above the range is limited instead of refused: 250 becomes 100, which is a factor
    // of 1.0.
    QCOMPARE(edit.text(), QString("100"));
    QTRY_VERIFY(!dialog.Busy());
    f.images.GetSizeFactor("a.jpg", factor);
    QCOMPARE(factor, 1.0f);
    // The same value again writes nothing.
    fs::path copy = fs::path(f.doc.WorkImages()) / "a.jpg";
    // The file's write time shows whether the copy was touched. The progress calls still run
    // through the one picture, so they alone would not show that writing was skipped.
    fs::file_time_type written = fs::last_write_time(copy);
    f.progress.calls.clear();
    dialog.SizeBatch(1.0f);
    QCOMPARE(fs::last_write_time(copy), written);
    QCOMPARE(f.progress.calls, (std::vector<std::string>{"Start 1 Sizing", "StepItem 1 Sizing a.jpg", "End"}));
    dialog.reject();
  }

  void SizeFactorShownTruncated() {
    ImageUiFixture f;
    f.Photo("a.jpg");
    AddThroughDialog(f, f.photos, {"a.jpg"});
    // The factor is 30.46875 percent, and both the field and the slider show the whole number 30.
    f.images.SetSizeFactor("a.jpg", 0.3046875f);
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    QCOMPARE(dialog.Edit(JManipImagesDlg::SizeTab).text(), QString("30"));
    QCOMPARE(dialog.Slider(JManipImagesDlg::SizeTab).value(), 30);
    dialog.reject();
  }

  void ThumbnailListRotationAndSize() {
    ImageUiFixture f;
    f.Photo("a.jpg", 640, 480);
    AddThroughDialog(f, f.photos, {"a.jpg"});
    JImageBar bar(f.doc, {}, {});
    bar.ToggleThumbnails();
    JManipImagesDlg dialog(f.Services());
    QVERIFY(dialog.BeginSession());
    QVERIFY(dialog.ThumbListButton().isChecked() && dialog.ThumbListButton().isEnabled());
    QCOMPARE(RowNames(dialog.List()), (Names{"bfth_a.jpg"}));
    fs::path folder = f.doc.WorkImages();
    QSize thumb = PixelSize(folder / "bfth_a.jpg");
    QSize large = PixelSize(folder / "a.jpg");
    // Only the small copy is listed, yet a turn applies to the large one too, because both show
    // the same photo. The size change further down must reach the small copy alone.
    dialog.RotateBatch(90);
    QTRY_VERIFY(!dialog.Busy());
    // Both copies are turned: each now stands upright.
    QVERIFY(thumb.width() > thumb.height() && large.width() > large.height());
    QSize turnedThumb = PixelSize(folder / "bfth_a.jpg");
    QVERIFY(turnedThumb.width() < turnedThumb.height());
    QCOMPARE(PixelSize(folder / "a.jpg"), large.transposed());
    float largeFactor = 0, factor = 0;
    // The large picture's factor is read before the small one is resized, so the comparison
    // afterwards shows that it did not move.
    f.images.GetSizeFactor("a.jpg", largeFactor);
    dialog.SizeBatch(0.1f);
    QTRY_VERIFY(!dialog.Busy());
    f.images.GetSizeFactor("a.jpg", factor);
    QCOMPARE(factor, largeFactor);
    f.images.GetSizeFactor("bfth_a.jpg", factor);
    QCOMPARE(factor, 0.1f);
    QVERIFY(PixelSize(folder / "bfth_a.jpg").width() < turnedThumb.width());
    QCOMPARE(PixelSize(folder / "a.jpg"), large.transposed());
    dialog.ViewLargeList();
    QCOMPARE(RowNames(dialog.List()), (Names{"a.jpg"}));
    // Choosing the large list creates a page for the large image, which exists only as long as the
    // dialog needs it; accept removes it.
    QVERIFY(!f.doc.LargeImagePage().empty());
    dialog.accept();
    QVERIFY(f.doc.LargeImagePage().empty());
  }

  void ResizeRewritesFromTheSource() {
    ImageUiFixture f;
    f.Photo("a.jpg", 1200, 900);
    AddThroughDialog(f, f.photos, {"a.jpg"});
    // The picture is remembered by its path in the page rather than by a node pointer, because a
    // pointer might not outlast the page step. The path can be resolved again in later steps.
    page::ElementPath imgPath;
    f.host.RunPageStep(f.doc.WorkImages(), [&](page::JHtmlPage& page, const fs::path&) {
      for (page::Node* img : page.Doc().ElementsByTag("img"))
        if (img->GetAttribute("BFID") == "UI")
          imgPath = *page::ElementPathOf(*img);
    });
    QVERIFY(!imgPath.empty());
    fs::path copy = fs::path(f.doc.WorkImages()) / "a.jpg";
    QCOMPARE(PixelSize(copy), QSize(234, 175));
    // The hook calls back into the same handler, as the page does when its own change looks like a
    // resize. A pointer is needed because the hooks are built before the handlers exist. If the
    // inner call were not ignored, each would start another; the count must end at one.
    int reentered = 0;
    JPageElementHandlers* self = nullptr;
    ElementHandlerHooks hooks;
    hooks.updateEstimate = [&] {
      ++reentered;
      self->OnResizeEnd(imgPath, 10, 10); // the page's own change: ignored
    };
    JPageElementHandlers handlers(f.doc, f.images, f.progress, hooks);
    self = &handlers;
    f.progress.calls.clear();
    // The copy renders on the workers: the handler returns while the render waits for
    // decode memory that others hold, and the page takes the copy once it is ready.
    const std::string before = ReadBytes(copy);
    std::optional<DecodeBudget::Grant> held = ProcessDecodeBudget().Reserve(ProcessDecodeBudget().Total());
    QVERIFY(handlers.OnResizeEnd(imgPath, 300, 224));
    QVERIFY(handlers.Busy() && handlers.Rendering());
    // The call reports the event as handled but does not queue it. The final width of 300 shows
    // that the 100 was dropped.
    QVERIFY(handlers.OnResizeEnd(imgPath, 100, 75)); // ignored while the first one runs
    QTest::qWait(0);
    QCOMPARE(ReadBytes(copy), before);
    QCOMPARE(reentered, 0);
    held.reset();
    QTRY_VERIFY(!handlers.Busy());
    QCOMPARE(reentered, 1);
    // 300 wide from the 1200 x 900 photo is 225 high: the pixel the drag rounded off
    // comes back, so this copy and every later one have the same size.
    QCOMPARE(PixelSize(copy), QSize(300, 225));
    QCOMPARE(f.progress.calls.front(), std::string("Start 3 Optimizing"));
    f.host.RunPageStep(f.doc.WorkImages(), [&](page::JHtmlPage& page, const fs::path&) {
      page::Node* img = page::ElementAtPath(page.Doc(), imgPath);
      QCOMPARE(img->GetAttribute("width").value_or(""), std::string("300"));
      QCOMPARE(img->GetAttribute("height").value_or(""), std::string("225"));
    });
    // Writes the copy again from the photo and the record alone. The same size shows that the
    // resize was stored as a setting and not only applied to the file.
    QVERIFY(f.images.Regenerate("a.jpg", f.doc.WorkImages()));
    QCOMPARE(PixelSize(copy), QSize(300, 225));
    // A table resize runs none of the picture steps.
    page::ElementPath tablePath;
    f.host.RunPageStep(f.doc.WorkImages(), [&](page::JHtmlPage& page, const fs::path&) {
      tablePath = *page::ElementPathOf(*page.Doc().ElementsByTag("table").front());
    });
    f.progress.calls.clear();
    QVERIFY(handlers.OnResizeEnd(tablePath, 500, 400));
    QVERIFY(f.progress.calls.empty());
    QCOMPARE(PixelSize(copy), QSize(300, 225));
  }

  void DoubleClicksAndDrags() {
    ImageUiFixture f;
    page::ElementPath placeholder;
    f.host.RunPageStep(f.doc.WorkImages(), [&](page::JHtmlPage& page, const fs::path&) {
      for (page::Node* img : page.Doc().ElementsByTag("img"))
        if (img->GetAttribute("BFID") == "PH")
          placeholder = *page::ElementPathOf(*img);
    });
    QVERIFY(!placeholder.empty());
    int adds = 0, modifies = 0;
    ElementHandlerHooks hooks;
    hooks.addImages = [&] { ++adds; };
    hooks.modifyImages = [&](const std::string&) { ++modifies; };
    JPageElementHandlers handlers(f.doc, f.images, f.progress, hooks);
    f.host.EnterPreview();
    // In the preview the double click is taken but opens nothing, and a drag is refused. The same
    // path gives different results once the page is back in edit mode.
    QVERIFY(handlers.OnDoubleClick(placeholder));
    QCOMPARE(adds, 0);
    QVERIFY(f.host.IsPreview());
    QVERIFY(!handlers.OnDragStart(placeholder));
    f.host.EnterEdit();
    QVERIFY(handlers.OnDoubleClick(placeholder));
    QCOMPARE(adds, 1);
    // An empty slot has no picture to modify, so the double click leads to adding one and the
    // other hook stays unused.
    QCOMPARE(modifies, 0);
    QVERIFY(handlers.OnDragStart(placeholder));
    page::ElementPath body{1};
    QVERIFY(!handlers.OnDragStart(body)); // holds the layout blocks
  }

  void PreviewOfAMissingFile() {
    ImageUiFixture f;
    std::string path = f.Photo("wide.jpg", 2000, 500);
    JImageWindow window(f.prompter);
    window.resize(100, 100);
    QSignalSpy ready(&window, &JImageWindow::PictureReady);
    window.SetImage(path);
    QVERIFY(ready.wait(5000));
    QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), QSize(100, 100));
    fs::remove(path);
    window.SetImage(path);
    // The file existed a moment ago, so the window must not go on showing the old picture. It
    // drops the path and reports the problem before SetImage returns.
    QVERIFY(window.Path().empty());
    QVERIFY(!f.prompter.shown.empty());
  }

  void AddDialogKeepsItsPlacement() {
    ImageUiFixture f;
    ProfileIni profile(f.env.Root() / "profile.ini");
    ImageDialogServices services = f.Services();
    services.profile = &profile;
    // Inside the screen's free area (the offscreen screen is 800 x 600).
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(free.left() + 30, free.top() + 20, 740, 540);
    {
      JAddImagesDialog dialog(services);
      QVERIFY(dialog.BeginSession());
      dialog.setGeometry(placed);
      dialog.accept();
    }
    // The stored right edge is left plus width, one more than QRect::right gives, since QRect
    // counts the last pixel as inside. With a free area starting at 0 that is 30 + 740 = 770.
    QCOMPARE(profile.ReadInt("AddImages", "wp.right").value_or(0), placed.left() + placed.width());
    // Opening three times shows that the place does not drift. An error of a pixel or a window
    // frame in saving or restoring would add up from one opening to the next.
    for (int opening = 0; opening < 3; ++opening) {
      JAddImagesDialog again(services);
      QVERIFY(again.BeginSession());
      QCOMPARE(again.geometry(), placed);
      again.reject();
    }
    // One that does not fit the screen any more is not taken.
    profile.WriteInt("AddImages", "wp.right", free.right() + 200);
    JAddImagesDialog larger(services);
    QVERIFY(larger.BeginSession());
    QCOMPARE(larger.size(), QSize(720, 520));
    larger.reject();
  }

  void Screenshots() {
    ImageUiFixture f;
    for (const std::string& name : Numbered(6))
      f.Photo(name, 320, 240);
    AddThroughDialog(f, f.photos, {"p1.jpg", "p2.jpg"});
    JAddImagesDialog add(f.Services());
    QVERIFY(add.BeginSession());
    add.ChooseFolder(f.photos);
    add.show();
    add.FolderList().SelectByName("p3.jpg");
    // The spy is made after the row is selected. That is early enough because the preview becomes
    // ready later, while the wait below runs the event loop.
    QSignalSpy ready(&add.Preview(), &JImageWindow::PictureReady);
    QVERIFY(ready.wait(5000));
    // The pictures are saved for people to look at. Nothing is compared with them, so a change in
    // looks does not fail this test.
    add.grab().save("/tmp/brimfold_add_images.png");
    add.resize(900, 640);
    add.grab().save("/tmp/brimfold_add_images_large.png");
    add.accept();
    JManipImagesDlg manip(f.Services());
    QVERIFY(manip.BeginSession());
    manip.show();
    manip.grab().save("/tmp/brimfold_modify_images.png");
    manip.ShowTab(JManipImagesDlg::RotateTab);
    manip.grab().save("/tmp/brimfold_modify_images_rotate.png");
    manip.reject();
    JImageBar bar(f.doc, {}, {});
    bar.grab().save("/tmp/brimfold_image_bar.png");
  }
};

// Provides main with a QApplication, which the widgets need, and runs the slots above. The class
// is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(ImageUiTest)
#include "image_ui_test.moc"
