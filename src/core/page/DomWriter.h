#pragma once

#include "page/DomDocument.h"

#include <string>

namespace brimfold::page {

// The page's HTML text, written by fixed rules so that the same tree always
// gives the same text and text searches of the page format find what they look
// for: tag names in lower case, attribute names as spelt in the tree, every
// attribute value in double quotes, U+00A0 as "&nbsp;", comments verbatim.

// The node with its content: an element's tags, a comment's "<!--...-->", a text's escaped text.
std::string OuterHtml(const Node& node);
// The content of an element or of the document, without the node's own tags.
std::string InnerHtml(const Node& node);
// The whole document.
std::string Serialize(const Document& doc);

// Text escaped as the writer escapes it, for markup that is put together as text:
// "&" and U+00A0 always, '"' in an attribute value, "<" and ">" in text.
std::string EscapedAttributeValue(std::string_view value);
std::string EscapedText(std::string_view text);

} // namespace brimfold::page
