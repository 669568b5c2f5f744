/*
 * Reads and writes the private attributes, meta tag and comment markers by which a page says how
 * it can grow. The meta content has three fields: a layout name, a cycle length and a minimum.
 * MarkNextLayout combines them with the last "BFSQ" value in the page to place a marker naming the
 * next layout. MarkerName and MarkerKey turn such a marker back into a key, and FindSequenceBlock
 * uses that key to fetch the markup to repeat. No state is kept here: everything is read from the
 * document on each call.
 */
#include "page/PageFormat.h"

#include "page/DomWriter.h"
#include "page/MarkupText.h"

#include <charconv>
#include <vector>

namespace brimfold::page {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The usual decimal conversion: leading digits (with a sign) count, anything else is 0.
int ToInt(std::string_view s) {
  // std::from_chars skips no blanks and takes no "+", so both are removed first. It leaves `value`
  // at 0 when there are no digits or the number does not fit an int: " +12px" gives 12, "abc" and
  // "99999999999" give 0.
  s = TrimBlanks(s);
  if (s.starts_with('+')) s.remove_prefix(1);
  int value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

// Reading and resetting both go through here, so they act on the same element when a page has
// several.
Node* LastMetaWithContent(const Document& doc) {
  Node* last = nullptr;
  for (Node* n : doc.ElementsByName("BFIM"))
    if (n->IsTag("meta") && n->HasAttribute("content")) last = n;
  return last;
}

} // namespace

std::optional<std::string> GetBFID(const Node& element) { return element.GetAttribute("BFID"); }
std::optional<std::string> GetBFSQ(const Node& element) { return element.GetAttribute("BFSQ"); }
std::optional<std::string> GetBFSI(const Node& element) { return element.GetAttribute("BFSI"); }
void SetBFID(Node& element, const std::string& value) { element.SetAttribute("BFID", value); }

bool IsBFLSet(const Node& element) {
  auto value = element.GetAttribute("BFL");
  return value && ToInt(*value) == 1;
}

bool HasBFIDContaining(const Node& element, std::string_view text) {
  auto id = GetBFID(element);
  return id && id->find(text) != std::string::npos;
}

std::optional<std::string> ReadMetaContent(const Document& doc) {
  Node* meta = LastMetaWithContent(doc);
  if (!meta) return std::nullopt;
  return meta->GetAttribute("content");
}

std::optional<MetaFields> ParseMetaQuietly(std::string_view content) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = content.find(',', start);
    fields.push_back(content.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // "BFLD_generic_1,1,1" gives the name "BFLD_generic_1" and the numbers 1 and 1. An empty content
  // counts as one field and a trailing comma adds an empty one, so "a,1,1," is refused. The
  // numbers are not range-checked: a field without digits becomes 0.
  if (fields.size() != 3) return std::nullopt;
  return MetaFields{std::string(TrimBlanks(fields[0])), ToInt(fields[1]), ToInt(fields[2])};
}

std::optional<MetaFields> ParseMeta(std::string_view content, Prompter& prompter) {
  auto fields = ParseMetaQuietly(content);
  if (!fields) prompter.Message(kMsgMissingMeta, MessageIcon::Error);
  return fields;
}

bool ResetMeta(Document& doc) {
  Node* meta = LastMetaWithContent(doc);
  if (!meta) return false;
  meta->SetAttribute("content", std::string(kGenericMetaContent));
  return true;
}

int MinimumBlocks(const Document& doc) {
  auto content = ReadMetaContent(doc);
  if (!content) return 1;
  auto fields = ParseMetaQuietly(*content);
  // A valid tag is taken at its word, so the result can be 0 or negative; the 1 stands in only
  // when the tag is absent or malformed.
  return fields ? fields->minimum : 1;
}

// The checks go from the missing tag to its details and stop at the first failure, so the user
// sees one message.
std::optional<MetaFields> ValidatePage(const Document& doc, Prompter& prompter) {
  auto content = ReadMetaContent(doc);
  if (!content) {
    prompter.Message(kMsgNotValidPage, MessageIcon::Error);
    return std::nullopt;
  }
  auto fields = ParseMeta(*content, prompter);
  if (!fields) return std::nullopt;
  if (fields->layoutName.find('_') == std::string::npos) {
    prompter.Message(kMsgBadMeta, MessageIcon::Error);
    return std::nullopt;
  }
  return fields;
}

Node* InsertComment(Node& element, const std::string& text, InsertPosition where) {
  // Checked before the comment is created; the other positions change nothing and give null.
  if (where != InsertPosition::AfterBegin && where != InsertPosition::AfterEnd) return nullptr;
  return element.InsertAdjacent(where, Document::CreateComment(text));
}

// Blanks inside the text go too, not just those at the ends: "<!-- BFLD_GENERIC_1 -->" gives
// "BFLD_GENERIC_1".
std::string MarkerName(std::string_view commentText) {
  std::string_view s = commentText;
  if (s.starts_with("<!--")) s.remove_prefix(4);
  if (s.ends_with("-->")) s.remove_suffix(3);
  std::string name;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') name += c;
  return name;
}

// The prefix may stand anywhere in the name, and whatever precedes it is dropped: "BFLD_GENERIC_1"
// gives "GENERIC_1".
std::string MarkerKey(std::string_view markerName) {
  for (std::string_view prefix : {kLayoutMarkerPrefix, kItemMarkerPrefix}) {
    std::size_t at = markerName.find(prefix);
    if (at != std::string_view::npos) return std::string(markerName.substr(at + prefix.size()));
  }
  return std::string(markerName);
}

bool IsLayoutMarker(const Node& node) {
  return node.IsComment() && node.Data().find(kLayoutMarkerPrefix) != std::string::npos;
}

bool IsItemMarker(const Node& node) {
  return node.IsComment() && node.Data().find(kItemMarkerPrefix) != std::string::npos;
}

void RemoveMarkers(Document& doc) {
  // The list is taken before the first removal, so changing the tree does not disturb the walk.
  std::vector<Node*> nodes = doc.AllNodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if (IsLayoutMarker(**it) || IsItemMarker(**it)) (*it)->Remove();
}

// Markers already present are not looked for; a second call without RemoveMarkers in between gives
// the cells a second marker.
void AddItemMarkers(Document& doc) {
  for (Node* td : doc.ElementsByTag("td")) {
    auto item = GetBFSI(*td);
    if (!item) continue;
    // The cell's whole markup is searched, so an image slot in a nested table also keeps the
    // marker out.
    std::string html = OuterHtml(*td);
    if (ContainsAttributeText(html, "BFID", "PH") || ContainsAttributeText(html, "BFID", "UI")) continue;
    InsertComment(*td, std::string(kItemMarkerPrefix) + *item, InsertPosition::AfterBegin);
  }
}

// All checks come before the first insertion, so any result other than Marked leaves the document
// as it was.
MarkResult MarkNextLayout(Document& doc, std::string_view metaContent, Prompter& prompter) {
  auto fields = ParseMeta(metaContent, prompter);
  if (!fields) return MarkResult::InvalidMeta;
  Node* last = nullptr;
  for (Node* n : doc.AllElements())
    if (GetBFSQ(*n)) last = n;
  if (!last) return MarkResult::NoSequence;
  std::size_t underscore = fields->layoutName.rfind('_');
  if (underscore == std::string::npos) {
    prompter.Message(kMsgBadMeta, MessageIcon::Error);
    return MarkResult::InvalidMeta;
  }
  std::string sequence = *GetBFSQ(*last);
  std::size_t lastUnderscore = sequence.rfind('_');
  // A sequence value without "_" counts as 0, which makes layout 1 the next one.
  int k = lastUnderscore == std::string::npos ? 0 : ToInt(std::string_view(sequence).substr(lastUnderscore + 1));
  // With a cycle length of 3, a last value ending in "_2" leads to 3, and one ending in "_3" wraps
  // round to 1.
  int next = k < fields->cycleLength ? k + 1 : 1;
  AddItemMarkers(doc);
  // The name is kept up to and including its last "_" and given the new number: "BFLD_generic_1"
  // with next 2 becomes "BFLD_generic_2".
  InsertComment(*last, fields->layoutName.substr(0, underscore + 1) + std::to_string(next), InsertPosition::AfterEnd);
  return MarkResult::Marked;
}

std::optional<std::string> FindSequenceBlock(const Document& doc, std::string_view markerName) {
  std::string key = MarkerKey(markerName);
  for (Node* n : doc.AllElements()) {
    auto sequence = GetBFSQ(*n);
    if (sequence && sequence->find(key) != std::string::npos) return OuterHtml(*n);
  }
  return std::nullopt;
}

Node* FindEnclosingTable(Node& node) {
  for (Node* n = &node; n; n = n->Parent())
    if (n->IsTag("table")) return n;
  return nullptr;
}

Node* FindAncestorWithBFID(std::string_view text, Node& node) {
  // The walk can start at a text or comment node, so the node type is tested before its attributes
  // are read.
  for (Node* n = &node; n; n = n->Parent())
    if (n->IsElement() && HasBFIDContaining(*n, text)) return n;
  return nullptr;
}

Node* FindSequenceRow(Node& node) {
  // Starts at the parent, so a tr passed in is not its own answer. Only the nearest row is
  // considered: if it fails a test, the rows further out are not tried.
  Node* row = node.Parent();
  while (row && !row->IsTag("tr")) row = row->Parent();
  if (!row || !GetBFSQ(*row)) return nullptr;
  std::string html = OuterHtml(*row);
  std::size_t slots = CountAttributeText(html, "BFID", "PH") + CountAttributeText(html, "BFID", "UI");
  return slots <= 1 ? row : nullptr;
}

} // namespace brimfold::page
