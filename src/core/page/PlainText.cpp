/*
 * Turns page nodes into readable text and measures UTF-8. PlainText gathers raw text in document
 * order and leaves all blank handling to one final CollapseBlanks; PageTitleText uses
 * CollapseBlanks only to test for blankness and returns the text uncollapsed.
 */
#include "page/PlainText.h"

#include <utility>
#include <vector>

namespace brimfold::page {

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A blank is held back until the next character arrives, so a trailing one is never written, and
  // none is noted while the output is empty: "  a \t b " gives "a b".
  bool blank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool nbsp = text.compare(i, 2, "\xC2\xA0") == 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || nbsp) {
      if (nbsp) ++i;
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have 10 as their top bits and are not counted, so the three bytes of
  // "…" count as one.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

namespace {

// Elements that sit inside a line of text; every other element starts and ends one.
bool IsInline(const Node& element) {
  static constexpr std::string_view kInline[] = {"a",    "abbr", "b",     "big",  "cite", "code",   "em",
                                                 "font", "i",    "label", "mark", "q",    "s",      "small",
                                                 "span", "strike", "strong", "sub", "sup", "tt",   "u"};
  for (std::string_view tag : kInline)
    if (element.IsTag(tag)) return true;
  return false;
}

} // namespace

std::string PlainText(const Node& node) {
  std::string text;
  // (node, leaving): a block element's end is a blank as its start is.
  std::vector<std::pair<const Node*, bool>> stack{{&node, false}};
  while (!stack.empty()) {
    auto [n, leaving] = stack.back();
    stack.pop_back();
    if (n->IsText()) {
      text += n->Data();
      continue;
    }
    if (!n->IsElement() && n->Kind() != NodeKind::Document) continue;
    if (n->IsTag("script") || n->IsTag("style") || n->IsTag("template")) continue;
    const bool block = n->IsElement() && !IsInline(*n);
    if (block) text += ' ';
    if (leaving) continue;
    // Pushed before the children, this entry is popped after them and adds the closing blank.
    // Paragraphs "a" and "b" thus give "a b", while a bold "b" straight after "a" gives "ab".
    if (block) stack.emplace_back(n, true);
    // Pushed in reverse so that the first child is popped first.
    for (std::size_t i = n->ChildCount(); i > 0; --i) stack.emplace_back(n->Child(i - 1), false);
  }
  return CollapseBlanks(text);
}

std::string PageTitleText(const Document& doc) {
  std::string title = " ";
  const Node* top = doc.Body() ? doc.Body() : doc.DocumentElement();
  if (!top) return title;
  WalkTree(*top, [&](const Node& node) {
    // The single blank doubles as "nothing found yet"; an accepted text holds a visible character,
    // so it can never equal it.
    if (title != " ") return false;
    if (node.IsTag("script") || node.IsTag("style")) return false;
    if (node.IsText() && !CollapseBlanks(node.Data()).empty()) title = node.Data();
    return true;
  });
  return title;
}

} // namespace brimfold::page
