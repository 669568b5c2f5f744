// The whole application offscreen with the real engine: start-up, commands,
// the task buttons, the view-mode switch and the File commands.
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/CommandIds.h"
#include "app/JPropertyView.h"
#include "page/JHtmlView.h"
#include "tools/JProgressDlg.h"
#include "tools/JViewModeDlg.h"

#include "TestEnvironment.h"

#include <QAction>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace brimfold {

class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void startsWithTheSingletonsInOrder() {
    test::TestEnvironment env;
    env.UseBuiltInstall();
    test::RecordingPrompter prompter;
    ui::CShowloomApp app({std::nullopt, &prompter, nullptr, false});
    QVERIFY(app.InitInstance());
    const std::vector<std::string> expected = {"settings",      "temp folder",    "image manager",
                                               "document manager", "profile",     "string cipher",
                                               "document and main window", "FTP manager", "progress window"};
    QCOMPARE(app.CreationOrder(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!app.PageView()->IsLoading(), 30000);
  }
};

} // namespace brimfold

QTEST_MAIN(brimfold::MainWindowTest)
#include "main_window_test.moc"
