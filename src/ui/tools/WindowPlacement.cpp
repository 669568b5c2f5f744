/*
 * Stores a window's rectangle and maximized state as integers in a profile section and applies
 * them again. Right and bottom are stored one past the last pixel, while QRect corners are
 * inclusive, so saving adds the width and restoring subtracts 1.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace brimfold::ui {
namespace {

constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;

} // namespace

bool RestorePlacement(QWidget& window, const tools::ProfileStore& profile, std::string_view section,
                      bool positionOnly) {
  const auto left = profile.ReadInt(section, "wp.left");
  const auto right = profile.ReadInt(section, "wp.right");
  const auto top = profile.ReadInt(section, "wp.top");
  const auto bottom = profile.ReadInt(section, "wp.bottom");
  // One missing edge or an empty or inverted rectangle rejects the whole placement before the
  // window is touched.
  if (!left || !right || !top || !bottom || *right <= *left || *bottom <= *top) return false;
  // With left 100 and width 300, 400 is stored; the corner becomes 399 and the width 300 again.
  const QRect saved(QPoint(*left, *top), QPoint(*right - 1, *bottom - 1));
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen || !screen->geometry().intersects(saved)) return false;
  window.move(saved.topLeft());
  if (!positionOnly) {
    window.resize(saved.size());
    if (profile.ReadInt(section, "wp.showCmd").value_or(kShowNormal) == kShowMaximized)
      window.setWindowState(window.windowState() | Qt::WindowMaximized);
  }
  return true;
}

void SavePlacement(const QWidget& window, tools::ProfileStore& profile, std::string_view section) {
  // For a maximized window this is the size it returns to; the current geometry stands in when
  // there is none.
  const QRect frame = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  profile.WriteInt(section, "wp.showCmd", window.isMaximized() ? kShowMaximized : kShowNormal);
  // RestorePlacement() reads none of the flags and min/max values.
  profile.WriteInt(section, "wp.flags", 0);
  profile.WriteInt(section, "wp.ptMinPosition.x", -1);
  profile.WriteInt(section, "wp.ptMinPosition.y", -1);
  profile.WriteInt(section, "wp.ptMaxPosition.x", -1);
  profile.WriteInt(section, "wp.ptMaxPosition.y", -1);
  profile.WriteInt(section, "wp.left", frame.left());
  profile.WriteInt(section, "wp.right", frame.left() + frame.width());
  profile.WriteInt(section, "wp.top", frame.top());
  profile.WriteInt(section, "wp.bottom", frame.top() + frame.height());
}

} // namespace brimfold::ui
