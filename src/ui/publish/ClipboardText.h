#pragma once

#include <string>

namespace brimfold::ui {

// Puts text on the clipboard as plain UTF-8 text, and also as text/html when
// `asHtml` is set (auction sites take either). True when the clipboard holds the
// text afterwards.
bool PutTextOnClipboard(const std::string& text, bool asHtml = false);

} // namespace brimfold::ui
