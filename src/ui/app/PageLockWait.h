#pragma once

#include "base/PageLock.h"

#include <filesystem>
#include <optional>

class QWidget;

namespace brimfold::ui {

// Waits for a page's lock that another window or command holds without stopping
// the window: a timer tries again, the cursor shows the wait, a small window over
// `parent` says what is awaited and offers Cancel, and everything else goes on
// painting. The attempt that ended the wait (taken, cannot be had, or still busy
// after the writer's wait); nothing when the user cancelled.
std::optional<LockAttempt> WaitForPageLock(QWidget* parent, const std::filesystem::path& page);

} // namespace brimfold::ui
