#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/JPropertyView.h"
#include "base/Version.h"
#include "page/JHtmlView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
  // Chromium refuses to start its sandbox as root; a root session runs without it.
  if (geteuid() == 0)
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brimfold"));
  QApplication::setApplicationVersion(QString::fromLatin1(brimfold::kVersion));
  // Every window and dialog shows the application icon; the desktop entry's name lets the window
  // system pair our windows with the installed entry and its icon.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/brimfold/icons/app.svg")));
  QApplication::setDesktopFileName(QStringLiteral("brimfold"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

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

  brimfold::ui::AppOptions options;
  if (!parser.positionalArguments().isEmpty())
    options.page = QFileInfo(parser.positionalArguments().first()).absoluteFilePath().toStdString();
  options.showFirstRunHelp = !parser.isSet(screenshot);
  brimfold::ui::CShowloomApp showloom(options);

  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(0, qApp, [&showloom, file] {
      brimfold::ui::JHtmlView* view = showloom.PageView();
      if (!view)
        return;
      // The picture is taken once the page has loaded and the engine has painted it,
      // whichever comes last (a long page may show its start before it is parsed whole).
      auto loaded = std::make_shared<bool>(!view->IsLoading());
      auto painted = std::make_shared<bool>(false);
      auto shoot = [&showloom, file, loaded, painted] {
        if (*loaded && *painted)
          QApplication::exit(showloom.Frame()->grab().save(file) ? 0 : 1);
      };
      QObject::connect(view, &brimfold::ui::JHtmlView::DocumentComplete, qApp, [loaded, shoot] {
        *loaded = true;
        shoot();
      });
      QObject::connect(view, &brimfold::ui::JHtmlView::Painted, qApp, [painted, shoot] {
        *painted = true;
        shoot();
      });
    });
  }
  if (!showloom.InitInstance())
    return 1;
  return QApplication::exec();
}
