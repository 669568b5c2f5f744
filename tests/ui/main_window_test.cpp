// The main window with the real WebEngine view, offscreen.
#include "app/MainWindow.h"

#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

namespace brimfold {

class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void showsTheDefaultTemplate() {
    test::TestEnvironment env;
    env.UseBuiltInstall();
    const QString page = ui::DefaultPagePath();
    QCOMPARE(page, QString::fromStdString((test::BuiltInstall() / "content/templates/default.htm").string()));

    ui::MainWindow window;
    QSignalSpy loaded(&window, &ui::MainWindow::PageLoaded);
    QVERIFY(window.ShowPage(page));
    window.show();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(window.PageView()->url(), QUrl::fromLocalFile(page));
    QVERIFY(!window.PageView()->title().isEmpty());
    QVERIFY(!window.grab().isNull());
  }

  void refusesAMissingPage() {
    ui::MainWindow window;
    QVERIFY(!window.ShowPage(QStringLiteral("/nonexistent/page.htm")));
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::MainWindowTest)
#include "main_window_test.moc"
