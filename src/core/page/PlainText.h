#pragma once

#include "page/DomDocument.h"

#include <string>
#include <string_view>

namespace brimfold::page {

// Text as a reader sees it: every run of blanks, line breaks, tabs and non-breaking
// spaces becomes one blank, with none at either end.
std::string CollapseBlanks(std::string_view text);

// How many characters (code points) a UTF-8 text holds.
std::size_t CharacterCount(std::string_view text);

// The text of a node and everything inside it, collapsed as above; scripts,
// styles and comments are not text.
std::string PlainText(const Node& node);

// The text a saved page takes as its title: the first text of the body (else of the
// document) that is not blank, as it stands; " " when there is none.
std::string PageTitleText(const Document& doc);

} // namespace brimfold::page
