// Window placement on a laptop's screen of 1366 x 768 (the offscreen platform with that
// screen, and with window frames): the main window fits with its bottom bar, and the
// main window, the template chooser and the modify dialog open where they were left,
// start after start.
#include "AppDriver.h"
#include "OffscreenScreens.h"
#include "SavedPlacement.h"
#include "ManipImagesDlg.h"
#include "TestPictures.h"
#include "app/CommandIds.h"
#include "app/EditingBars.h"
#include "tools/JChooserWnd.h"

#include <QScreen>
#include <QStatusBar>


namespace brimfold {

namespace {

namespace fs = std::filesystem;
using test::App;

QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Whether the whole window, its frame and its bottom bar lie on the screen.
bool FitsWithItsBottomBar(ui::CMainFrame& frame) {
  const QStatusBar* bar = frame.statusBar();
  const QRect shownBar(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  return FreeArea().contains(frame.frameGeometry()) && bar->isVisible() && FreeArea().contains(shownBar);
}

// Starts the application and waits until its window shows where it was placed.
bool StartShown(App& a) { return a.Start() && QTest::qWaitForWindowExposed(a.app->Frame()); }

void Quit(App& a) {
  a.app->Frame()->close();
  a.app.reset();
}

} // namespace

class PlacementTest : public QObject {
  Q_OBJECT

private slots:
  void theMainWindowFitsAndOpensWhereItWasLeft() {
    App a;
    QVERIFY(StartShown(a));
    QVERIFY2(FitsWithItsBottomBar(*a.app->Frame()), qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                                                   .arg(a.app->Frame()->frameGeometry().width())
                                                                   .arg(a.app->Frame()->frameGeometry().height())
                                                                   .arg(a.app->Frame()->frameGeometry().x())
                                                                   .arg(a.app->Frame()->frameGeometry().y())));
    // It can be made as small as its minimum, which fits too.
    QVERIFY(FreeArea().size().expandedTo(a.app->Frame()->minimumSize()) == FreeArea().size());
    const QRect first = a.app->Frame()->frameGeometry();
    Quit(a);
    for (int start = 2; start <= 4; ++start) {
      QVERIFY(StartShown(a));
      QCOMPARE(a.app->Frame()->frameGeometry(), first);
      Quit(a);
    }
  }

  // A placement saved when the window was too large for this screen is not taken.
  void aSavedPlacementThatNoLongerFitsIsLeft() {
    App a;
    test::WriteMainFramePlacement(a.env.Home() / ".config/brimfold/profile.ini", QRect(3, 60, 1100, 820));
    QVERIFY(StartShown(a));
    QVERIFY(FitsWithItsBottomBar(*a.app->Frame()));
    Quit(a);
  }

  void theChooserAndTheModifyDialogOpenWhereTheyWereLeft() {
    App a;
    QVERIFY(StartShown(a));
    const fs::path photos = a.env.Root() / "photos";
    fs::create_directories(photos);
    test::WriteBytes(photos / "lamp.jpg", test::JpegBytes(test::PatternImage(320, 240)));
    QVERIFY(a.AddPhotos(photos));

    std::optional<QRect> chooserPlace;
    std::optional<QRect> modifyPlace;
    for (int opening = 1; opening <= 3; ++opening) {
      a.app->OnCommand(ui::cmd::OpenTemplate);
      QTRY_VERIFY(a.app->Bars()->TemplateChooser() && a.app->Bars()->TemplateChooser()->isVisible());
      ui::JChooserWnd* chooser = a.app->Bars()->TemplateChooser();
      QVERIFY(QTest::qWaitForWindowExposed(chooser));
      if (chooserPlace)
        QCOMPARE(chooser->frameGeometry(), *chooserPlace);
      else
        chooser->move(chooser->pos() + QPoint(40, 30));
      QTRY_VERIFY(FreeArea().contains(chooser->frameGeometry()));
      chooserPlace = chooser->frameGeometry();
      chooser->reject();
      QTRY_VERIFY(!a.app->Bars()->TemplateChooser());

      a.app->OnCommand(ui::cmd::ModifyImages);
      QTRY_VERIFY(qobject_cast<ui::JManipImagesDlg*>(a.app->Images()->OpenDialog()));
      QDialog* modify = a.app->Images()->OpenDialog();
      QVERIFY(QTest::qWaitForWindowExposed(modify));
      if (modifyPlace)
        QCOMPARE(modify->frameGeometry(), *modifyPlace);
      else
        modify->move(modify->pos() + QPoint(-30, 20));
      modifyPlace = modify->frameGeometry();
      // Beside the picture where the laptop has room, else where it covers least: on the screen.
      QVERIFY(FreeArea().contains(modify->frameGeometry()));
      modify->reject();
      QTRY_VERIFY(!a.app->Images()->OpenDialog() && !a.View().IsLoading());
    }
  }
};

} // namespace brimfold

int main(int argc, char** argv) {
  // One screen of 1366 x 768, the most common laptop size.
  return brimfold::test::RunOnScreens<brimfold::PlacementTest>(argc, argv, R"([{"name": "laptop", "x": 0, "y": 0,
    "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}])");
}

#include "placement_test.moc"
