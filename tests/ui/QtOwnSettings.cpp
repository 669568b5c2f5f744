// Qt keeps its own settings (the file dialog's history) in the first config folder the
// process saw, which is the home of whichever test ran first and is gone when it ends;
// the dialogs would write it anew. They get a folder of their own for the whole run.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {

void KeepQtSettingsInTheRunsFolder() {
  static QTemporaryDir folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(KeepQtSettingsInTheRunsFolder)
