#pragma once

#include "tools/SpellOptions.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>
#include <string_view>

class QWidget;

namespace brimfold::ui {

// A window's placement in the profile as the ten values "wp.showCmd",
// "wp.flags", "wp.ptMinPosition.x/y", "wp.ptMaxPosition.x/y", "wp.left",
// "wp.right", "wp.top" and "wp.bottom" under a section per window. The rectangle
// is the window's own area inside the window manager's frame (the frame's size is
// the window manager's and unknown before the window shows), so a window comes
// back exactly where it was left.

// Applies the saved placement when its rectangle fits into the free area of a
// screen (so it meets that screen); with `positionOnly` the window keeps its size,
// which must fit there at the saved place. False when nothing was applied.
// The saved rectangle of the window's own area, when the profile holds a sound one.
std::optional<QRect> SavedRect(const tools::ProfileStore& profile, std::string_view section);
// Whether `rect` lies whole in the free area (without panels and docks) of a screen.
bool FitsOnAScreen(const QRect& rect);
// The window manager's frame around `window`: the real one once the window has shown
// with it, else that of the window it belongs to, else room for a title bar and borders.
QMargins FrameMargins(const QWidget& window);
bool RestorePlacement(QWidget& window, const tools::ProfileStore& profile, std::string_view section,
                      bool positionOnly = false);
void SavePlacement(const QWidget& window, tools::ProfileStore& profile, std::string_view section);
// Gives the window `preferred` size, less where the free area of its screen is
// smaller (room left for the window manager's frame), centred in that area.
void PlaceOnScreen(QWidget& window, QSize preferred);

} // namespace brimfold::ui
