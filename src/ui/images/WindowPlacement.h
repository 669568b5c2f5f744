#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace brimfold::ui {

// A dialog's placement in the profile, as the ten values of a section that the
// main frame also writes ("wp.showCmd", "wp.left", ...). A stored rectangle is
// applied only when it meets the screen; with `positionOnly` the window keeps its size.
void RestoreWindowPlacement(QWidget& window, QSettings& profile, const QString& section, bool positionOnly);
void SaveWindowPlacement(const QWidget& window, QSettings& profile, const QString& section);

} // namespace brimfold::ui
