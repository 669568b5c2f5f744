#pragma once

#include "tools/SpellOptions.h"

#include <string_view>

class QWidget;

namespace brimfold::ui {

// A window's placement in the profile as the ten values "wp.showCmd",
// "wp.flags", "wp.ptMinPosition.x/y", "wp.ptMaxPosition.x/y", "wp.left",
// "wp.right", "wp.top" and "wp.bottom" under a section per window.

// Applies the saved placement when its rectangle meets the screen; with
// `positionOnly` the window keeps its size. False when nothing was applied.
bool RestorePlacement(QWidget& window, const tools::ProfileStore& profile, std::string_view section,
                      bool positionOnly = false);
void SavePlacement(const QWidget& window, tools::ProfileStore& profile, std::string_view section);

} // namespace brimfold::ui
