/*
 * Rewrites text so that control characters show as visible escapes, for whole strings and for
 * streams. TerminalSafe walks the bytes, handling ASCII one by one and longer UTF-8 sequences as a
 * unit, which it decodes to find controls above ASCII. TerminalSafeBuffer collects what is written
 * to it and passes it through the same function. Since a write may end in the middle of a sequence
 * or a CR LF pair, it holds such a tail in m_pending until more arrives or a flush forces it out.
 */
#include "TerminalText.h"

namespace brimfold::cli {
namespace {

std::string Hex(unsigned char byte) {
  static const char* digits = "0123456789abcdef";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

// The length of the valid UTF-8 sequence that starts at `i`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
  // The bounds check must precede the loop, which reads every byte up to `length`.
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

// Expects a sequence that Utf8Length accepted. The bytes e2 80 ae give 2 << 12 | 0 << 6 | 2e,
// which is U+202E, one of the overrides IsControl looks for.
char32_t CodePoint(std::string_view sequence) {
  auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[k])); };
  switch (sequence.size()) {
  case 2: return (byte(0) & 0x1f) << 6 | (byte(1) & 0x3f);
  case 3: return (byte(0) & 0x0f) << 12 | (byte(1) & 0x3f) << 6 | (byte(2) & 0x3f);
  default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3f) << 12 | (byte(2) & 0x3f) << 6 | (byte(3) & 0x3f);
  }
}

// C1 controls (CSI among them) and the marks, embeddings, overrides and isolates that
// change the order in which a line shows its characters.
bool IsControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Four digits are enough because the largest value IsControl reports is U+2069.
std::string CodePointEscape(char32_t c) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += digits[(c >> shift) & 15];
  return out;
}

} // namespace

std::string TerminalSafe(std::string_view text, KeptLayout kept) {
  const bool lines = kept != KeptLayout::None;
  const bool columns = kept == KeptLayout::LinesAndColumns;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n')
        out += lines ? "\n" : "\\n";
      else if (c == '\t')
        out += columns ? "\t" : "\\t";
      else if (c == '\r')
        out += columns && i + 1 < text.size() && text[i + 1] == '\n' ? "\r" : "\\r";
      else if (c < 0x20 || c == 0x7f)
        out += Hex(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      // Only this one byte is escaped, and the scan resumes at the next, so a broken sequence does
      // not swallow valid text behind it.
      out += Hex(c);
      ++i;
      continue;
    }
    const char32_t code = CodePoint(text.substr(i, length));
    out += IsControl(code) ? CodePointEscape(code) : std::string(text.substr(i, length));
    i += length;
  }
  return out;
}

bool TerminalSafeBuffer::Emit() {
  // A UTF-8 sequence cut at the end waits for the rest.
  std::size_t keep = 0;
  // Three bytes back suffice, as a sequence has at most four. With e2 80 at the end, the lead is
  // found at back = 2 and needs 3 bytes, so 2 are kept; once the third has come, nothing is kept.
  for (std::size_t back = 1; back <= 3 && back <= m_pending.size(); ++back) {
    const auto c = static_cast<unsigned char>(m_pending[m_pending.size() - back]);
    if ((c & 0xc0) == 0x80)
      continue;
    const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    keep = length > back ? back : 0;
    break;
  }
  // A CR waits for the LF that may follow it.
  if (keep == 0 && !m_pending.empty() && m_pending.back() == '\r')
    keep = 1;
  const std::string safe =
      TerminalSafe(std::string_view(m_pending).substr(0, m_pending.size() - keep), KeptLayout::LinesAndColumns);
  // The passed-on part is dropped before the write's result is known, so a failed write is not
  // repeated.
  m_pending.erase(0, m_pending.size() - keep);
  return m_target.sputn(safe.data(), static_cast<std::streamsize>(safe.size())) ==
         static_cast<std::streamsize>(safe.size());
}

// No put area is ever set up, so single characters arrive here and join the same pending text as
// longer writes.
TerminalSafeBuffer::int_type TerminalSafeBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TerminalSafeBuffer::xsputn(const char* text, std::streamsize count) {
  m_pending.append(text, static_cast<std::size_t>(count));
  // A newline anywhere sends all pending text, including what follows it, except for a held tail.
  if (m_pending.find('\n') != std::string::npos && !Emit())
    return 0;
  return count;
}

int TerminalSafeBuffer::sync() {
  if (!m_pending.empty() && !Emit())
    return -1;
  // What waited for the rest of a sequence goes out as it is escaped.
  if (!m_pending.empty()) {
    // A flush between the bytes of one character therefore prints them as separate \xHH escapes,
    // and a lone CR as \r.
    const std::string safe = TerminalSafe(m_pending, KeptLayout::LinesAndColumns);
    m_pending.clear();
    m_target.sputn(safe.data(), static_cast<std::streamsize>(safe.size()));
  }
  return m_target.pubsync();
}

} // namespace brimfold::cli
