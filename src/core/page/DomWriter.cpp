/*
 * Turns a node tree into HTML text by appending to one string. Write drives the work with a stack
 * of steps: WriteStartTag opens an element and WriteLeaf handles texts, comments and doctypes,
 * with Escape applied to attribute values and ordinary text. The functions that take a tree differ
 * in where they start and whether the top node's own tags are written; two others offer Escape
 * alone.
 */
#include "page/DomWriter.h"

#include <array>
#include <string_view>
#include <vector>

namespace brimfold::page {

namespace {

bool IsVoid(std::string_view tag) {
  static constexpr std::array<std::string_view, 18> kVoid{
      "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
      "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
  for (auto v : kVoid)
    if (v == tag) return true;
  return false;
}

// Elements whose text the parser takes literally, so it must be written unescaped.
bool IsRawText(std::string_view tag) {
  static constexpr std::array<std::string_view, 7> kRaw{"script", "style", "xmp", "iframe",
                                                        "noembed", "noframes", "plaintext"};
  for (auto v : kRaw)
    if (v == tag) return true;
  return false;
}

// The parser drops a newline right after these start tags.
bool DropsLeadingNewline(std::string_view tag) { return tag == "pre" || tag == "textarea" || tag == "listing"; }

// Unchanged text is copied in runs: `start` marks the first byte not yet written, and flush
// appends the run up to the special character, then its replacement. For "a<b" in text, i = 1
// writes "a&lt;" and start becomes 2, so the final append adds "b".
void Escape(std::string& out, std::string_view text, bool inAttribute) {
  std::size_t start = 0;
  auto flush = [&](std::size_t end, std::string_view replacement) {
    out.append(text.data() + start, end - start);
    out.append(replacement);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      flush(i, "&amp;");
      start = i + 1;
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      // U+00A0 takes two bytes in UTF-8 (C2 A0), so both `start` and `i` must pass the second one.
      flush(i, "&nbsp;");
      start = i + 2;
      ++i;
    } else if (inAttribute && c == '"') {
      flush(i, "&quot;");
      start = i + 1;
    } else if (!inAttribute && c == '<') {
      flush(i, "&lt;");
      start = i + 1;
    } else if (!inAttribute && c == '>') {
      flush(i, "&gt;");
      start = i + 1;
    }
  }
  out.append(text.data() + start, text.size() - start);
}

void WriteStartTag(std::string& out, const Node& element) {
  out += '<';
  out += element.TagName();
  for (const Attribute& a : element.Attributes()) {
    out += ' ';
    out += a.name;
    out += "=\"";
    Escape(out, a.value, true);
    out += '"';
  }
  out += '>';
  if (DropsLeadingNewline(element.TagName())) {
    const Node* first = element.FirstChild();
    // Writes one newline more than the text holds, as the parser takes one away: a pre whose text
    // starts with one newline is written with two.
    if (first && first->IsText() && !first->Data().empty() && first->Data().front() == '\n') out += '\n';
  }
}

void WriteLeaf(std::string& out, const Node& node) {
  switch (node.Kind()) {
  case NodeKind::Text: {
    // The parent decides even when this text is the top node being written, so a script's text on
    // its own also comes out unescaped.
    const Node* parent = node.Parent();
    if (parent && parent->IsElement() && IsRawText(parent->TagName()))
      out += node.Data();
    else
      Escape(out, node.Data(), false);
    break;
  }
  case NodeKind::Comment:
    out += "<!--";
    out += node.Data();
    out += "-->";
    break;
  case NodeKind::Doctype:
    out += "<!DOCTYPE ";
    out += node.Data();
    out += '>';
    break;
  case NodeKind::Element:
  case NodeKind::Document: break;
  }
}

// Writes `top` (or only its content) without recursion.
void Write(std::string& out, const Node& top, bool withOwnTags) {
  struct Step {
    const Node* node;
    bool closing;
  };
  std::vector<Step> stack;
  auto pushChildren = [&](const Node& n) {
    // Pushed last to first, so that the first child is popped first.
    for (std::size_t i = n.ChildCount(); i > 0; --i) stack.push_back({n.Child(i - 1), false});
  };
  if (withOwnTags)
    stack.push_back({&top, false});
  else
    pushChildren(top);
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    const Node& n = *step.node;
    if (step.closing) {
      out += "</";
      out += n.TagName();
      out += '>';
      continue;
    }
    if (n.IsElement()) {
      WriteStartTag(out, n);
      // Void elements get no end tag, and children the tree may hold under them are not written.
      if (IsVoid(n.TagName())) continue;
      // The closing step lies under the children, so it is popped once the whole content is
      // written: for a "b" holding "x" the order is start tag, x, end tag.
      stack.push_back({&n, true});
      pushChildren(n);
    } else if (n.Kind() == NodeKind::Document) {
      pushChildren(n);
    } else {
      WriteLeaf(out, n);
    }
  }
}

} // namespace

std::string OuterHtml(const Node& node) {
  std::string out;
  Write(out, node, true);
  return out;
}

std::string InnerHtml(const Node& node) {
  std::string out;
  Write(out, node, false);
  return out;
}

std::string EscapedAttributeValue(std::string_view value) {
  std::string out;
  Escape(out, value, true);
  return out;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  Escape(out, text, false);
  return out;
}

std::string Serialize(const Document& doc) {
  std::string out;
  Write(out, doc.Root(), false);
  return out;
}

} // namespace brimfold::page
