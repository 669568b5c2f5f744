#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace brimfold::cli {

// What of the text's own layout is kept: nothing (a name or one field of a row), its
// line breaks (a message), or line breaks, tabs and CR LF pairs (whole lines of output,
// whose columns and lines are the program's own).
enum class KeptLayout { None, Lines, LinesAndColumns };

// Text from outside (server names and replies, file names, page text) made safe to
// print: control characters, C1 controls, bidirectional controls and bytes that are
// not UTF-8 are written as \t, \r, \n, \xHH or \uHHHH escapes, so nothing can move the
// cursor, clear the screen, shift a column or reorder what a line shows.
std::string TerminalSafe(std::string_view text, KeptLayout kept = KeptLayout::None);

// A stream buffer that writes everything through TerminalSafe (keeping lines and
// columns) into another one, a line at a time: every line the tool prints is clean.
class TerminalSafeBuffer : public std::streambuf {
public:
  explicit TerminalSafeBuffer(std::streambuf& target) : m_target(target) {}
  ~TerminalSafeBuffer() override { sync(); }

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

private:
  bool Emit();

  std::streambuf& m_target;
  std::string m_pending;
};

} // namespace brimfold::cli
