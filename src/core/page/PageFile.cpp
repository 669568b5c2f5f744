/*
 * Moves pages between disk and Document, with checks on the way in and an encoding declaration on
 * the way out. ReadPageFile decodes the bytes, turns away binary data and markup that
 * TagNestingDepth finds too deep, and parses only what is left. WritePageFile has DeclareUtf8
 * change the document before it is serialized, so the declaration in the file agrees with its
 * bytes. Failures are told through the prompter and then returned.
 */
#include "page/PageFile.h"

#include "base/FileIo.h"
#include "base/SaveStage.h"
#include "page/DomWriter.h"
#include "page/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace brimfold::page {

namespace {
constexpr const char* kUtf8ContentType = "text/html; charset=utf-8";

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

// Elements that never hold others, or that the next of their kind closes.
bool NestsNothing(std::string_view name) {
  // Leaving these out keeps a long run of "<p>" or "<li>" without end tags from looking like deep
  // nesting.
  return IsOneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                        "keygen", "link", "meta", "param", "source", "track", "wbr", "p", "li", "dt", "dd", "tr",
                        "td", "th", "option", "optgroup", "thead", "tbody", "tfoot", "colgroup", "rb", "rp", "rt",
                        "rtc"});
}

bool HoldsRawText(std::string_view name) {
  return IsOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
}

bool IsNameChar(char c) {
  // The colon keeps a prefixed name whole: cut short, "p:x" would be taken for a "p", which does
  // not nest.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}
} // namespace

// A single pass that keeps a running depth and its peak: "<div><b></b><i>" goes 1, 2, 1, 2 and
// gives 2. End tags are not matched with start tags by name, so the result is an estimate for
// badly formed markup. Past the limit the scan stops, and the result is then just stopAbove + 1.
std::size_t TagNestingDepth(std::string_view html, std::size_t stopAbove) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t i = 0;
  // Without the end string, i moves to the end of the text, so the next search for "<" finds
  // nothing and the loop ends.
  auto skipPast = [&](std::string_view end) {
    std::size_t at = html.find(end, i);
    i = at == std::string_view::npos ? html.size() : at + end.size();
  };
  while (deepest <= stopAbove) {
    i = html.find('<', i);
    if (i == std::string_view::npos) break;
    if (html.substr(i, 4) == "<!--") {
      i += 4;
      skipPast("-->");
      continue;
    }
    const bool closing = html.substr(i, 2) == "</";
    std::size_t nameStart = i + (closing ? 2 : 1);
    std::size_t nameEnd = nameStart;
    while (nameEnd < html.size() && IsNameChar(html[nameEnd])) ++nameEnd;
    // Not a tag with a name, such as the "<" in "a < b" or in "<!DOCTYPE"; the scan goes on one
    // character later.
    if (nameEnd == nameStart) {
      ++i;
      continue;
    }
    const std::string name = ToLowerAscii(html.substr(nameStart, nameEnd - nameStart));
    i = nameEnd;
    skipPast(">");
    // i is now just past the ">", so two back is the character before it: the "/" in "<div/>".
    const bool selfClosing = i >= 2 && html[i - 2] == '/';
    if (NestsNothing(name)) continue;
    if (closing) {
      // depth is unsigned: a stray end tag at 0 must leave it there, as going below would wrap to
      // a huge number.
      depth -= depth > 0 ? 1 : 0;
      continue;
    }
    if (HoldsRawText(name)) {
      // Up to its end tag, in any case.
      for (i = html.find("</", i); i != std::string_view::npos; i = html.find("</", i + 2))
        if (EqualsIgnoringCase(html.substr(i + 2, name.size()), name)) break;
      if (i == std::string_view::npos) i = html.size();
      continue;
    }
    if (!selfClosing) deepest = std::max(deepest, ++depth);
  }
  return deepest;
}

std::optional<Document> ReadPageFile(const std::filesystem::path& path, Prompter& prompter) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) {
    prompter.Message("Error: Unable to open : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  }
  std::optional<std::string> text = DecodePageBytes(*bytes);
  // Text files never hold NUL characters; pictures, archives and the like do.
  if (!text || text->find('\0') != std::string::npos) {
    prompter.Message("Error: The file is not an HTML page : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  }
  // The limit also serves as the stopping point: a depth of 4000 passes, and at 4001 the scan ends
  // and the page is refused.
  if (TagNestingDepth(*text, kMaxPageDepth) > kMaxPageDepth) {
    prompter.Message("Error: The page " + path.string() + " nests its elements too deeply to be opened.",
                     MessageIcon::Error);
    return std::nullopt;
  }
  return Document::Parse(*text);
}

void DeclareUtf8(Document& doc) {
  bool declared = false;
  // Goes through all metas and does not stop at the first, since a later one could still name
  // another encoding. One element may match both tests.
  for (Node* meta : doc.ElementsByTag("meta")) {
    if (meta->HasAttribute("charset")) {
      meta->SetAttribute("charset", "utf-8");
      declared = true;
    }
    auto equiv = meta->GetAttribute("http-equiv");
    if (equiv && EqualsIgnoringCase(*equiv, "content-type")) {
      meta->SetAttribute("content", kUtf8ContentType);
      declared = true;
    }
  }
  if (declared) return;
  Node* head = doc.Head();
  // Without a head there is no place for the meta, and the document is left without a declaration.
  if (!head) return;
  auto meta = Node::MakeElement("meta");
  meta->SetAttribute("http-equiv", "Content-Type");
  meta->SetAttribute("content", kUtf8ContentType);
  // Placed first so that the encoding is known before any other text in the head, such as a title,
  // is read.
  head->InsertChild(0, std::move(meta));
}

bool WritePageFile(Document& doc, const std::filesystem::path& path, Prompter& prompter) {
  // This changes the caller's document, and the change stays even when the save fails.
  DeclareUtf8(doc);
  if (!WriteFileAtomically(path, Serialize(doc))) {
    // errno is read straight after the failed write; a call put in between could overwrite it.
    prompter.Message(CannotSaveMessage(path, errno), MessageIcon::Error);
    return false;
  }
  return true;
}

} // namespace brimfold::page
