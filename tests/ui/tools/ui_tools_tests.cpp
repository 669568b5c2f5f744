#include "UiToolsTest.h"
#include "../Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace brimfold::ui::test {

using brimfold::test::SaveShot;

bool Shot(QWidget& window, const QString& name) {
  if (window.grab().isNull()) return false;
  // The web views paint a moment after their page loaded: the picture waits for them.
  SaveShot(window, name);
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
