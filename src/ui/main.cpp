#include "app/MainWindow.h"

#include "app/Settings.h"
#include "app/TempFolder.h"
#include "app/Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
  // Chromium refuses to start its sandbox as root; a root session runs without it.
  if (geteuid() == 0)
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brimfold"));
  QApplication::setApplicationVersion(QString::fromLatin1(brimfold::kVersion));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Turns your photos into a finished web page."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window once the page is shown, then quit."),
                                QStringLiteral("file"));
  parser.addOption(screenshot);
  parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("The page to open."), QStringLiteral("[page]"));
  parser.process(app);

  brimfold::JSettings settings;
  const brimfold::InstanceLock instance = brimfold::StartInstance(settings.GetTempDir());

  const QStringList pages = parser.positionalArguments();
  const QString page = pages.isEmpty() ? brimfold::ui::DefaultPagePath() : pages.first();

  brimfold::ui::MainWindow window;
  if (!window.ShowPage(page)) {
    QMessageBox::critical(nullptr, QStringLiteral("Brimfold"),
                          QStringLiteral("Error: Unable to open : %1").arg(page));
    return 1;
  }
  window.show();

  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QObject::connect(&window, &brimfold::ui::MainWindow::PageLoaded, &window, [&window, file](bool ok) {
      // Give the engine a moment to paint what it has laid out.
      QTimer::singleShot(500, &window, [&window, file, ok] {
        QApplication::exit(ok && window.grab().save(file) ? 0 : 1);
      });
    });
  }
  return QApplication::exec();
}
