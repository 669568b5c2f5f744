/*
 * Runs three groups of widget tests under one QApplication, each group even if an earlier one
 * failed, and gives them a helper that grabs a window and saves the picture when the environment
 * names a folder.
 */
#include "UiToolsTest.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace brimfold::ui::test {

bool Shot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("BRIMFOLD_UI_SHOTS");
  // The web views paint a moment after their page loaded.
  if (!folder.isEmpty()) QTest::qWait(1500);
  const QPixmap picture = window.grab();
  if (picture.isNull()) return false;
  if (!folder.isEmpty()) picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
  return true;
}

} // namespace brimfold::ui::test

int main(int argc, char** argv) {
  // Takes effect only if set before the QApplication is built.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  using namespace brimfold::ui::test;
  int failed = 0;
  failed += RunSpellDialogTests(argc, argv);
  failed += RunChooserTests(argc, argv);
  failed += RunConverterDialogTests(argc, argv);
  // Reduces the sum to 0 or 1, as a large count could be cut to 0 in an exit status.
  return failed == 0 ? 0 : 1;
}
