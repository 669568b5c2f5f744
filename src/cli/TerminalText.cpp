/*
 * Walks the text once, copying printable ASCII and accepted multi-byte sequences and writing
 * visible escapes for the rest. TerminalSafe decides on bytes below 0x80 itself and asks
 * Utf8Length about the others, where 0 means that nothing starting there may be copied.
 */
#include "TerminalText.h"

namespace brimfold::cli {
namespace {

// The byte 0x1b becomes the four characters \x1b: its high half gives 1, its low half b.
std::string Hex(unsigned char byte) {
  static const char* digits = "0123456789abcdef";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

// The length of the valid UTF-8 sequence that starts at `i`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
  // Tested before the following bytes are read, so a sequence cut off by the end of the text is
  // not read past it.
  if (length == 0 || i + length > text.size())
    return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xc0) != 0x80)
      return 0;
  // Overlong forms and surrogates are no text.
  if ((lead == 0xe0 && byte(i + 1) < 0xa0) || (lead == 0xed && byte(i + 1) >= 0xa0) ||
      (lead == 0xf0 && byte(i + 1) < 0x90) || (lead == 0xf4 && byte(i + 1) >= 0x90))
    return 0;
  return length;
}

} // namespace

std::string TerminalSafe(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n' && keepLineBreaks)
        out += '\n';
      else if (c == '\n')
        out += "\\n";
      else if (c == '\t')
        out += "\\t";
      else if (c == '\r')
        out += "\\r";
      else if (c < 0x20 || c == 0x7f)
        out += Hex(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t length = Utf8Length(text, i);
    // U+0080 to U+009F are the C1 controls (CSI among them).
    if (length == 0 || (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0)) {
      // A rejected lead byte uses up one byte only, so the text after it survives: c3 41 gives
      // \xc3A. A C1 control is escaped whole: c2 9b gives \xc2\x9b.
      std::size_t bad = length == 0 ? 1 : 2;
      for (std::size_t k = 0; k < bad; ++k)
        out += Hex(static_cast<unsigned char>(text[i + k]));
      i += bad;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

} // namespace brimfold::cli
