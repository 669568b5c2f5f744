#pragma once

#include "page/DomNode.h"

#include <string>
#include <string_view>

namespace brimfold::page {

// Text as a reader sees it: every run of blanks, line breaks, tabs and non-breaking
// spaces becomes one blank, with none at either end.
std::string CollapseBlanks(std::string_view text);

// The text of a node and everything inside it, collapsed as above; scripts,
// styles and comments are not text.
std::string PlainText(const Node& node);

} // namespace brimfold::page
