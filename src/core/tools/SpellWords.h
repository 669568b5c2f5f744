#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace brimfold::tools {

// A word of a text for the spelling checker: a run of letters and digits (any
// non-ASCII letter counts) that may hold single joiners between them, so that
// "don't", "well-known", "example.com" and "me@example.com" stay one word.
// Punctuation, white space (including the no-break space) and typographic
// quotes and dashes separate words.
struct WordSpan {
  std::size_t begin = 0;
  std::size_t length = 0;
  std::size_t End() const { return begin + length; }
};

// Every word of `text` (UTF-8), in order.
std::vector<WordSpan> FindWords(std::string_view text);

// How many bytes of white space start at `pos` (0 when none): ASCII white space
// or the UTF-8 no-break space.
std::size_t SpaceLengthAt(std::string_view text, std::size_t pos);
// True when the whole text is white space (also when it is empty).
bool IsAllSpace(std::string_view text);

} // namespace brimfold::tools
