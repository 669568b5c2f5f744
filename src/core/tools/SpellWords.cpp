/*
 * Splits UTF-8 text into words by classing one character at a time and moving on by its length in
 * bytes. The word search and the white-space helpers share one classifier, so they agree on what a
 * space is. Positions are byte offsets and should fall on the first byte of a character.
 */
#include "tools/SpellWords.h"

namespace brimfold::tools {
namespace {

enum class CharClass { Word, Joiner, Space, Other };

// Gives 0 past the end, so the classifier can look ahead without bounds checks of its own.
unsigned char ByteAt(std::string_view text, std::size_t pos) {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
}

// The class of the character at `pos` and its length in bytes.
CharClass Classify(std::string_view text, std::size_t pos, std::size_t& length) {
  const unsigned char c = ByteAt(text, pos);
  length = 1;
  if (c < 0x80) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return CharClass::Word;
    if (c == '\'' || c == '.' || c == '-' || c == '_' || c == '@') return CharClass::Joiner;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return CharClass::Space;
    return CharClass::Other;
  }
  if (c >= 0xF0) length = 4;
  else if (c >= 0xE0) length = 3;
  else if (c >= 0xC0) length = 2;
  // A sequence cut off by the end of the text is shortened, so adding the length never moves a
  // caller past the end.
  if (pos + length > text.size()) length = text.size() - pos;
  const unsigned char c1 = ByteAt(text, pos + 1);
  const unsigned char c2 = ByteAt(text, pos + 2);
  // U+0080..U+00BF: the no-break space, guillemets, signs.
  if (c == 0xC2) return c1 == 0xA0 ? CharClass::Space : CharClass::Other;
  // U+2000..U+206F: typographic spaces, dashes, quotes, ellipsis; U+2019 is the
  // typographic apostrophe.
  if (c == 0xE2 && (c1 == 0x80 || c1 == 0x81)) {
    if (c1 == 0x80 && c2 == 0x99) return CharClass::Joiner;
    if (c1 == 0x80 && c2 <= 0x8A) return CharClass::Space;
    return CharClass::Other;
  }
  return CharClass::Word;
}

} // namespace

std::vector<WordSpan> FindWords(std::string_view text) {
  std::vector<WordSpan> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    if (Classify(text, pos, length) != CharClass::Word) {
      pos += length;
      continue;
    }
    const std::size_t begin = pos;
    std::size_t end = pos + length;
    pos = end;
    while (pos < text.size()) {
      const CharClass cls = Classify(text, pos, length);
      if (cls == CharClass::Word) {
        pos += length;
        end = pos;
      } else if (cls == CharClass::Joiner) {
        std::size_t next = 0;
        // A joiner counts only when a word character follows directly. "don't" is one span of 5
        // bytes, while in "a--b" the first hyphen is followed by another, so the words are "a" and
        // "b".
        if (pos + length >= text.size() || Classify(text, pos + length, next) != CharClass::Word) break;
        pos += length;
      } else {
        break;
      }
    }
    words.push_back({begin, end - begin});
    pos = end;
  }
  return words;
}

std::size_t SpaceLengthAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  std::size_t length = 0;
  return Classify(text, pos, length) == CharClass::Space ? length : 0;
}

bool IsAllSpace(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = SpaceLengthAt(text, pos);
    // Inside the text a length of 0 can only mean a character that is not white space.
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

} // namespace brimfold::tools
