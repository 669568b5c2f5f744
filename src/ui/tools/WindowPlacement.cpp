/*
 * Saves a window's rectangle and maximized state under a profile section and brings them back, or
 * sizes and centres a window on its screen. SavePlacement writes the values; SavedRect reads them
 * and refuses an incomplete or empty rectangle; RestorePlacement applies the result once
 * FitsOnAScreen accepts it. When it returns false the window is untouched, so a caller can still
 * use PlaceOnScreen, which needs no profile. FrameMargins stands apart and measures the window
 * manager's frame.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace brimfold::ui {
namespace {

constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
// Room for a window manager's title bar and borders around a window placed by us (a bottom
// border with a resize handle takes 5 px under openbox).
constexpr QMargins kFrameAllowance(4, 40, 4, 8);

} // namespace

std::optional<QRect> SavedRect(const tools::ProfileStore& profile, std::string_view section) {
  const auto left = profile.ReadInt(section, "wp.left");
  const auto right = profile.ReadInt(section, "wp.right");
  const auto top = profile.ReadInt(section, "wp.top");
  const auto bottom = profile.ReadInt(section, "wp.bottom");
  // No width or no height counts as nothing saved: left 100 with right 100 gives no rectangle,
  // left 100 with right 740 gives one 640 wide.
  if (!left || !right || !top || !bottom || *right <= *left || *bottom <= *top) return std::nullopt;
  return QRect(*left, *top, *right - *left, *bottom - *top);
}

bool FitsOnAScreen(const QRect& rect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(),
                     [&](const QScreen* screen) { return screen->availableGeometry().contains(rect); });
}

QMargins FrameMargins(const QWidget& window) {
  const auto shown = [](const QWidget& w) -> std::optional<QMargins> {
    const QRect frame = w.frameGeometry();
    const QRect own = w.geometry();
    if (frame == own) return std::nullopt;
    return QMargins(own.left() - frame.left(), own.top() - frame.top(), frame.right() - own.right(),
                    frame.bottom() - own.bottom());
  };
  if (const std::optional<QMargins> own = shown(window)) return *own;
  // A dialog not shown yet gets the frame of the window it belongs to.
  const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  if (const std::optional<QMargins> parents = parent ? shown(*parent) : std::nullopt) return *parents;
  return kFrameAllowance;
}

bool RestorePlacement(QWidget& window, const tools::ProfileStore& profile, std::string_view section,
                      bool positionOnly) {
  const std::optional<QRect> saved = SavedRect(profile, section);
  if (!saved) return false;
  const QRect placed = positionOnly ? QRect(saved->topLeft(), window.size()) : *saved;
  // A placement left on a screen that is gone, or that no longer fits, is not taken.
  if (!FitsOnAScreen(placed)) return false;
  window.setGeometry(placed);
  // Set after the geometry, so that the saved rectangle is the one the window returns to when it
  // leaves the maximized state.
  if (!positionOnly && profile.ReadInt(section, "wp.showCmd").value_or(kShowNormal) == kShowMaximized)
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

void SavePlacement(const QWidget& window, tools::ProfileStore& profile, std::string_view section) {
  // The geometry of a maximized window is that of the screen area it fills, so the normal one is
  // saved while it is valid.
  const QRect frame = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  profile.WriteInt(section, "wp.showCmd", window.isMaximized() ? kShowMaximized : kShowNormal);
  profile.WriteInt(section, "wp.flags", 0);
  profile.WriteInt(section, "wp.ptMinPosition.x", -1);
  profile.WriteInt(section, "wp.ptMinPosition.y", -1);
  profile.WriteInt(section, "wp.ptMaxPosition.x", -1);
  profile.WriteInt(section, "wp.ptMaxPosition.y", -1);
  profile.WriteInt(section, "wp.left", frame.left());
  // Not QRect::right(), which is left + width - 1: a window at 100 that is 640 wide is stored as
  // 100 and 740, and SavedRect gets 640 back by subtracting.
  profile.WriteInt(section, "wp.right", frame.left() + frame.width());
  profile.WriteInt(section, "wp.top", frame.top());
  profile.WriteInt(section, "wp.bottom", frame.top() + frame.height());
}

void PlaceOnScreen(QWidget& window, QSize preferred) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    window.resize(preferred);
    return;
  }
  const QRect free = screen->availableGeometry().marginsRemoved(kFrameAllowance);
  const QSize size = preferred.boundedTo(free.size()).expandedTo(window.minimumSize());
  QRect placed(QPoint(), size);
  placed.moveCenter(free.center());
  // A minimum size larger than the free area would, once centred, begin above or left of it; the
  // top left corner is moved back inside.
  placed.moveTop(std::max(placed.top(), free.top()));
  placed.moveLeft(std::max(placed.left(), free.left()));
  window.setGeometry(placed);
}

} // namespace brimfold::ui
