/*
 * Finds and replaces pieces of HTML by plain text search, without building a tree. Searches return
 * positions in the text they were given, so a caller can cut or replace there directly; any edit
 * that shifts the text makes earlier positions stale. Attribute names must follow white space,
 * which keeps a longer name with the same ending from matching.
 */
#include "page/MarkupText.h"

#include "page/DomNode.h"

namespace brimfold::page {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
} // namespace

// An empty needle matches at from itself as long as that is within the text. The bound is written
// as a sum because subtracting sizes would wrap around for a needle longer than the text.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i)
    if (EqualsIgnoringCase(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text would match at every position and the loop would not end properly.
  if (from.empty()) return;
  // Resuming after the inserted text lets "a" be replaced by "aa" without matching its own output.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

std::size_t FindAttributeText(std::string_view html, std::string_view name, std::string_view value,
                              std::size_t from) {
  // Only the double-quoted form without blanks around "=" is found. The search looks for the value
  // first, then compares the name before it: in ' BFID="PH"' the match is at 5, so the name starts
  // at 1.
  std::string quoted = "=\"" + std::string(value) + "\"";
  for (std::size_t pos = html.find(quoted, from); pos != std::string_view::npos; pos = html.find(quoted, pos + 1)) {
    // Leaves room for the name and one character before it, so reading html[start - 1] stays
    // inside the text.
    if (pos < name.size() + 1) continue;
    std::size_t start = pos - name.size();
    // The "=" may lie at or after from while the name begins before it; such a match belongs to
    // the range already searched.
    if (start < from) continue;
    if (EqualsIgnoringCase(html.substr(start, name.size()), name) && IsSpace(html[start - 1])) return start;
  }
  return std::string_view::npos;
}

bool ContainsAttributeText(std::string_view html, std::string_view name, std::string_view value) {
  return FindAttributeText(html, name, value) != std::string_view::npos;
}

std::size_t CountAttributeText(std::string_view html, std::string_view name, std::string_view value) {
  std::size_t count = 0;
  for (std::size_t pos = FindAttributeText(html, name, value); pos != std::string_view::npos;
       pos = FindAttributeText(html, name, value, pos + 1))
    ++count;
  return count;
}

// Meant for a pos inside a tag. Between tags, the range would run from the previous tag's "<" to
// the next ">". The outputs are usable only when it returns true.
bool TagAround(std::string_view html, std::size_t pos, std::size_t& begin, std::size_t& end) {
  begin = html.rfind('<', pos);
  std::size_t close = html.find('>', pos);
  if (begin == std::string_view::npos || close == std::string_view::npos) return false;
  end = close + 1;
  return true;
}

// Accepts double-quoted, single-quoted and bare values. In '<img src="a.gif">' with begin 0, the
// name is at 5 and the quote at 9, giving valueBegin 10 and valueLength 5. Positions found in the
// tag are shifted by begin so that they refer to html.
bool FindAttributeValue(std::string_view html, std::size_t begin, std::size_t end, std::string_view name,
                        std::size_t& valueBegin, std::size_t& valueLength) {
  std::string_view tag = html.substr(begin, end - begin);
  std::string pattern = std::string(name) + "=";
  for (std::size_t p = FindIgnoringCase(tag, pattern); p != std::string_view::npos;
       p = FindIgnoringCase(tag, pattern, p + 1)) {
    // Skips a match inside a longer name, such as "src=" in "data-src=", and goes on to the next.
    if (p == 0 || !IsSpace(tag[p - 1])) continue;
    std::size_t v = p + pattern.size();
    if (v >= tag.size()) return false;
    char quote = tag[v];
    if (quote == '"' || quote == '\'') {
      std::size_t closing = tag.find(quote, v + 1);
      if (closing == std::string_view::npos) return false;
      valueBegin = begin + v + 1;
      valueLength = closing - v - 1;
    } else {
      // A bare value ends at white space, ">" or the end of the tag, and may be empty, which still
      // counts as found.
      std::size_t stop = v;
      while (stop < tag.size() && !IsSpace(tag[stop]) && tag[stop] != '>') ++stop;
      valueBegin = begin + v;
      valueLength = stop - v;
    }
    return true;
  }
  return false;
}

} // namespace brimfold::page
