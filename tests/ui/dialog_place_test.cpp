// Where the modify-images and spelling dialogs open: beside the picture or word they act
// on, never over it, on the screen the window is on; the page scrolls the next misspelt
// word out from under the spelling dialog; a dialog the user moved opens where it was
// left. Two offscreen screens with window frames: a desktop of 1920 x 1080 and, right of
// it, one of 1920 x 1200.
#include "AppDriver.h"
#include "OffscreenScreens.h"
#include "ManipImagesDlg.h"
#include "Screenshot.h"
#include "TestPictures.h"
#include "app/CommandIds.h"
#include "app/EditingBars.h"
#include "tools/DialogPlacement.h"
#include "tools/JEditBar.h"
#include "tools/JSpellDlg.h"
#include "tools/SpellingTools.h"

#include <QPainter>
#include <QScreen>


namespace brimfold {

namespace {

namespace fs = std::filesystem;
using test::App;

QString Describe(const QRect& r) {
  return QStringLiteral("%1 x %2 at %3, %4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Where the page's DOMRect expression `rect` lies on the screen, measured in the page.
QRect OnScreen(App& a, const QString& rect) {
  const QVariantMap box =
      a.Script(QStringLiteral("(() => { const r = %1; return r ? { left: r.left, top: r.top, width: r.width, "
                              "height: r.height } : null; })()")
                   .arg(rect))
          .toMap();
  if (box.isEmpty())
    return {};
  const double zoom = a.View().zoomFactor();
  const QRect local = QRectF(box[QStringLiteral("left")].toDouble() * zoom, box[QStringLiteral("top")].toDouble() * zoom,
                             box[QStringLiteral("width")].toDouble() * zoom,
                             box[QStringLiteral("height")].toDouble() * zoom)
                          .toAlignedRect();
  return QRect(a.View().mapToGlobal(local.topLeft()), local.size());
}

QRect PictureOnScreen(App& a, const QString& name) {
  return OnScreen(a, QStringLiteral("(Array.from(document.images).find((i) => i.getAttribute('src').endsWith('/%1')) "
                                    "|| { getBoundingClientRect: () => null }).getBoundingClientRect()")
                         .arg(name));
}

QRect SelectionOnScreen(App& a) {
  return OnScreen(a, QStringLiteral("(() => { const s = document.getSelection(); return s && s.rangeCount ? "
                                    "s.getRangeAt(0).getBoundingClientRect() : null; })()"));
}

QString SelectedText(App& a) { return a.Script(QStringLiteral("String(document.getSelection())")).toString(); }

// The page's part of the screen.
QRect PageArea(App& a) { return QRect(a.View().mapToGlobal(QPoint(0, 0)), a.View().size()); }

// The free area of the screen that holds the whole of `rect`, or an empty one.
QRect ScreenHolding(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(rect))
      return screen->availableGeometry();
  return {};
}

// With BRIMFOLD_UI_SHOTS set, saves the main window with `dialog` drawn where it is on
// the screen (frames as grey borders), so that a look shows what the dialog covers.
void ShotWithDialog(App& a, QWidget& dialog, const QString& name) {
  const QString folder = qEnvironmentVariable("BRIMFOLD_UI_SHOTS");
  if (folder.isEmpty())
    return;
  QWidget& frame = *a.app->Frame();
  const QRect area = frame.frameGeometry().united(dialog.frameGeometry());
  QImage shot(area.size(), QImage::Format_RGB32);
  shot.fill(QColor(40, 40, 48));
  QPainter painter(&shot);
  for (QWidget* window : {&frame, &dialog}) {
    painter.fillRect(window->frameGeometry().translated(-area.topLeft()), QColor(150, 150, 160));
    painter.drawImage(window->geometry().topLeft() - area.topLeft(), test::SettledGrab(*window));
  }
  painter.end();
  shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool StartShown(App& a) { return a.Start() && QTest::qWaitForWindowExposed(a.app->Frame()); }

// Starts with the default page and a photo "lamp.jpg" of 320 x 240 on it.
bool StartWithLamp(App& a) {
  if (!StartShown(a))
    return false;
  const fs::path photos = a.env.Root() / "photos";
  fs::create_directories(photos);
  test::WriteBytes(photos / "lamp.jpg", test::JpegBytes(test::PatternImage(320, 240)));
  return a.AddPhotos(photos);
}

// A page of text whose first misspelt word, "wurd", stands in the middle of the window,
// where a dialog put over the window's middle would hide it; "thier" follows three lines
// below, where a dialog below "wurd" goes. Further down, two more lines with misspelt words.
std::string SpellingPage() {
  std::string filler;
  for (int line = 0; line < 40; ++line)
    filler += "<p>The quick brown fox jumps over the lazy dog.</p>\n";
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Words</title></head>\n<body>\n"
         "<div style=\"text-align: center; margin-top: 220px\"><p>The middle wurd.</p><p>The quick brown fox.</p>"
         "<p>The lazy dog.</p><p>And thier friends.</p></div>\n" +
         filler + "<p>Teh small red wrods stand here.</p>\n" + filler + "<p>Last lyne.</p>\n</body></html>\n";
}

// Opens the spelling page with the edit bar shown.
bool StartWithWords(App& a) {
  a.page = (a.env.Root() / "docs" / "words.htm").string();
  test::TestEnvironment::WriteFile(*a.page, SpellingPage());
  if (!StartShown(a))
    return false;
  a.app->OnTaskButton(TaskButton::ChangeText);
  return true;
}

ui::JSpellDlg& Spelling(App& a) { return a.app->Bars()->EditBar()->Spelling().Dialog(); }

void StartSpellCheck(App& a) {
  QToolButton* button = a.app->Bars()->EditBar()->Button(ui::cmd::SpellCheck);
  QVERIFY(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
  QTest::mouseClick(button, Qt::LeftButton);
}

// Waits until the dialog shows `word` selected in the page, in sight and clear of the dialog.
bool ShowsClear(App& a, ui::JSpellDlg& dialog, const QString& word, QString& why) {
  const bool clear = QTest::qWaitFor(
      [&] {
        if (!dialog.isVisible() || dialog.ProblemWord() != word || SelectedText(a) != word)
          return false;
        const QRect shown = SelectionOnScreen(a);
        return !shown.isEmpty() && PageArea(a).contains(shown) && !dialog.frameGeometry().intersects(shown);
      },
      10000);
  why = QStringLiteral("%1: dialog %2, word %3, page %4")
            .arg(word, Describe(dialog.frameGeometry()), Describe(SelectionOnScreen(a)), Describe(PageArea(a)));
  return clear;
}

std::optional<ui::JManipImagesDlg*> OpenModify(App& a, const page::Node& picture) {
  if (!a.DoubleClick(picture))
    return std::nullopt;
  ui::JManipImagesDlg* modify = nullptr;
  if (!QTest::qWaitFor(
          [&] {
            modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog());
            return modify && modify->isVisible();
          },
          10000) ||
      !QTest::qWaitForWindowExposed(modify))
    return std::nullopt;
  return modify;
}

void CloseModify(App& a, QDialog& modify) {
  modify.reject();
  QVERIFY(QTest::qWaitFor([&] { return !a.app->Images()->OpenDialog() && !a.View().IsLoading(); }, 10000));
}

} // namespace

class DialogPlaceTest : public QObject {
  Q_OBJECT

private slots:
  // Beside the target where the screen has room, else at a side of the page where it
  // covers the target least; always whole on the screen.
  void placesBesideOrWhereItCoversLeast_data() {
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QRect>("page");
    QTest::addColumn<QRect>("expected");
    const QRect page(0, 100, 1920, 900);
    QTest::newRow("room on the right") << QRect(800, 400, 320, 240) << page << QRect(1132, 269, 500, 500);
    QTest::newRow("at the screen's right edge: left") << QRect(1500, 400, 320, 240) << page << QRect(988, 269, 500, 500);
    QTest::newRow("across the width: below") << QRect(100, 100, 1800, 200) << page << QRect(749, 312, 500, 500);
    QTest::newRow("across the width low down: above") << QRect(100, 700, 1800, 200) << page << QRect(749, 188, 500, 500);
    // A picture larger than the space around it: the page's corner shows most of it.
    QTest::newRow("no room: the corner covering least") << QRect(300, 200, 1400, 700) << page << QRect(0, 500, 500, 500);
  }
  void placesBesideOrWhereItCoversLeast() {
    QFETCH(QRect, target);
    QFETCH(QRect, page);
    QFETCH(QRect, expected);
    const QRect screen(0, 0, 1920, 1000);
    const QRect placed(ui::PlaceClearOf(QSize(500, 500), target, page, screen), QSize(500, 500));
    QCOMPARE(placed, expected);
    QVERIFY(screen.contains(placed));
  }

  // A word keeps its line in sight: below it, else above it, before its sides.
  void placesBelowOrAboveAWord() {
    const QRect screen(0, 0, 1920, 1000);
    const QRect page(0, 100, 1920, 900);
    const QSize frame(450, 240);
    QCOMPARE(ui::PlaceClearOf(frame, QRect(900, 400, 60, 20), page, screen, ui::Beside::AboveOrBelow),
             QPoint(704, 432));
    QCOMPARE(ui::PlaceClearOf(frame, QRect(900, 900, 60, 20), page, screen, ui::Beside::AboveOrBelow),
             QPoint(704, 648));
  }

  void theModifyDialogOpensBesideItsPictureOnTheWindowsScreen() {
    App a;
    QVERIFY(StartWithLamp(a));
    const page::Node* lamp = a.Picture("lamp");
    QVERIFY(lamp);

    // Double-clicked, and by the command with every picture selected.
    for (bool byCommand : {false, true}) {
      ui::JManipImagesDlg* modify = nullptr;
      if (byCommand) {
        a.app->OnCommand(ui::cmd::ModifyImages);
        QTRY_VERIFY((modify = qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog())) &&
                    modify->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(modify));
      } else {
        const auto opened = OpenModify(a, *lamp);
        QVERIFY(opened);
        modify = *opened;
      }
      const QRect picture = PictureOnScreen(a, QStringLiteral("lamp.jpg"));
      QVERIFY(!picture.isEmpty());
      QVERIFY2(!modify->frameGeometry().intersects(picture),
               qPrintable(Describe(modify->frameGeometry()) + QStringLiteral(" over ") + Describe(picture)));
      QCOMPARE(ScreenHolding(modify->frameGeometry()), ScreenHolding(a.app->Frame()->frameGeometry()));
      if (!byCommand)
        ShotWithDialog(a, *modify, QStringLiteral("modify_beside_picture"));
      CloseModify(a, *modify);
    }

    // The window on the second screen: the dialog follows it there.
    const QRect second = QGuiApplication::screens().at(1)->availableGeometry();
    a.app->Frame()->move(second.topLeft() + QPoint(20, 20));
    QTRY_VERIFY(second.contains(a.app->Frame()->frameGeometry()));
    const auto opened = OpenModify(a, *a.Picture("lamp"));
    QVERIFY(opened);
    const QRect picture = PictureOnScreen(a, QStringLiteral("lamp.jpg"));
    QVERIFY2(second.contains((*opened)->frameGeometry()), qPrintable(Describe((*opened)->frameGeometry())));
    QVERIFY2(!(*opened)->frameGeometry().intersects(picture),
             qPrintable(Describe((*opened)->frameGeometry()) + QStringLiteral(" over ") + Describe(picture)));
    CloseModify(a, **opened);
  }

  // The dialog stays where it opened; the page scrolls each picture chosen in its list into the free part.
  void picturesChosenInTheModifyListShowBesideIt() {
    App a;
    QVERIFY(StartShown(a));
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    const std::vector<std::string> names{"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"};
    for (const std::string& name : names)
      test::WriteBytes(photos / name, test::JpegBytes(test::PatternImage(320, 240)));
    QVERIFY(a.AddPhotos(photos));
    const auto modify = OpenModify(a, *a.Picture("p1"));
    QVERIFY(modify);
    const QPoint placed = (*modify)->pos();
    for (const std::string& name : names) {
      // A click on the picture's row, as the user chooses it.
      ui::JManipListControl& list = (*modify)->List();
      QTreeWidgetItem* row = nullptr;
      for (int i = 0; i < list.topLevelItemCount() && !row; ++i)
        if (list.RecordAt(i)->name == name)
          row = list.topLevelItem(i);
      QVERIFY(row);
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(row).center());
      const QString file = QString::fromStdString(name);
      QTRY_VERIFY2(PageArea(a).contains(PictureOnScreen(a, file)) &&
                       !(*modify)->frameGeometry().intersects(PictureOnScreen(a, file)),
                   qPrintable(file + QStringLiteral(": ") + Describe(PictureOnScreen(a, file))));
      QCOMPARE((*modify)->pos(), placed);
    }
    ShotWithDialog(a, **modify, QStringLiteral("modify_last_picture_chosen"));
    CloseModify(a, **modify);
  }

  void theSpellingDialogLeavesEachWordInSight() {
    App a;
    QVERIFY(StartWithWords(a));
    ui::JSpellDlg& dialog = Spelling(a);
    StartSpellCheck(a);
    QString why;
    QVERIFY2(ShowsClear(a, dialog, QStringLiteral("wurd"), why), qPrintable(why));
    ShotWithDialog(a, dialog, QStringLiteral("spelling_first_word"));
    const QPoint placed = dialog.pos();
    const int scrolled = a.ScrollTop();

    // The next word is under the dialog where it stands: the page scrolls it out, the dialog stays.
    dialog.Ignore();
    QVERIFY2(ShowsClear(a, dialog, QStringLiteral("thier"), why), qPrintable(why));
    QCOMPARE(dialog.pos(), placed);
    QVERIFY(a.ScrollTop() != scrolled);
    ShotWithDialog(a, dialog, QStringLiteral("spelling_next_word_scrolled"));

    // Further down the page, and at its end.
    for (const QString word : {QStringLiteral("Teh"), QStringLiteral("wrods"), QStringLiteral("lyne")}) {
      dialog.Ignore();
      QVERIFY2(ShowsClear(a, dialog, word, why), qPrintable(why));
    }
    dialog.reject();
    QTRY_VERIFY(!dialog.isVisible());
  }

  void aMovedSpellingDialogOpensWhereTheUserLeftIt() {
    App a;
    QVERIFY(StartWithWords(a));
    ui::JSpellDlg& dialog = Spelling(a);
    StartSpellCheck(a);
    QTRY_VERIFY(dialog.isVisible() && dialog.ProblemWord() == QStringLiteral("wurd"));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint left = dialog.pos() + QPoint(-200, 150);
    dialog.move(left);
    QTRY_COMPARE(dialog.pos(), left);
    // The user's place holds for the next words, whatever they lie under.
    dialog.Ignore();
    QTRY_VERIFY(dialog.ProblemWord() == QStringLiteral("thier") && SelectedText(a) == QStringLiteral("thier"));
    QCOMPARE(dialog.pos(), left);
    dialog.reject();
    QTRY_VERIFY(!dialog.isVisible());
    // A new check (of the selected word, which is still selected).
    StartSpellCheck(a);
    QTRY_VERIFY(dialog.isVisible() && dialog.ProblemWord() == QStringLiteral("thier"));
    QCOMPARE(dialog.pos(), left);
    dialog.reject();
    QTRY_VERIFY(!dialog.isVisible());
  }

  void aMovedModifyDialogOpensWhereTheUserLeftIt() {
    App a;
    QVERIFY(StartWithLamp(a));
    const auto first = OpenModify(a, *a.Picture("lamp"));
    QVERIFY(first);
    const QPoint modifyLeft = (*first)->pos() + QPoint(60, -40);
    (*first)->move(modifyLeft);
    QTRY_COMPARE((*first)->pos(), modifyLeft);
    CloseModify(a, **first);
    const auto again = OpenModify(a, *a.Picture("lamp"));
    QVERIFY(again);
    QCOMPARE((*again)->pos(), modifyLeft);
    CloseModify(a, **again);
  }
};

} // namespace brimfold

int main(int argc, char** argv) {
  return brimfold::test::RunOnScreens<brimfold::DialogPlaceTest>(argc, argv, R"([
    {"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "side", "x": 1920, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}])");
}

#include "dialog_place_test.moc"
