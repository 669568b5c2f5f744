/*
 * Keeps a window's normal rectangle in a settings section and puts it back later. Right and bottom
 * are stored one past the last pixel, while QRect counts that pixel as inside, so saving adds 1
 * and restoring takes it off again.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace brimfold::ui {

void RestoreWindowPlacement(QWidget& window, QSettings& profile, const QString& section, bool positionOnly) {
  profile.beginGroup(section);
  const QRect normal(QPoint(profile.value(QStringLiteral("wp.left"), -1).toInt(),
                            profile.value(QStringLiteral("wp.top"), -1).toInt()),
                     QPoint(profile.value(QStringLiteral("wp.right"), -1).toInt() - 1,
                            profile.value(QStringLiteral("wp.bottom"), -1).toInt() - 1));
  profile.endGroup();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenRect = screen ? screen->geometry() : QRect();
  // With nothing stored, left is -1 and right is -1 - 1 = -2, which gives width 0 and leaves the
  // window as it is. Without a screen the null rectangle meets nothing, with the same result.
  if (normal.width() <= 0 || normal.height() <= 0 || !normal.intersects(screenRect))
    return;
  if (positionOnly)
    window.move(normal.topLeft());
  else
    window.setGeometry(normal);
}

void SaveWindowPlacement(const QWidget& window, QSettings& profile, const QString& section) {
  // The normal rectangle is the one a maximized window returns to; the plain geometry stands in
  // when there is none.
  const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  profile.beginGroup(section);
  profile.setValue(QStringLiteral("wp.showCmd"), window.isMaximized() ? 3 : 1);
  profile.setValue(QStringLiteral("wp.flags"), 0);
  profile.setValue(QStringLiteral("wp.ptMinPosition.x"), -1);
  profile.setValue(QStringLiteral("wp.ptMinPosition.y"), -1);
  profile.setValue(QStringLiteral("wp.ptMaxPosition.x"), -1);
  profile.setValue(QStringLiteral("wp.ptMaxPosition.y"), -1);
  profile.setValue(QStringLiteral("wp.left"), normal.left());
  profile.setValue(QStringLiteral("wp.right"), normal.right() + 1);
  profile.setValue(QStringLiteral("wp.top"), normal.top());
  profile.setValue(QStringLiteral("wp.bottom"), normal.bottom() + 1);
  profile.endGroup();
}

} // namespace brimfold::ui
