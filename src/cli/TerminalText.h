#pragma once

#include <string>
#include <string_view>

namespace brimfold::cli {

// Text from outside (server names and replies, file names) made safe to print:
// control characters, C1 controls and bytes that are not UTF-8 are written as
// \t, \r, \n or \xHH escapes, so nothing can move the cursor, clear the screen
// or shift a column. With `keepLineBreaks`, "\n" stays a line break (messages).
std::string TerminalSafe(std::string_view text, bool keepLineBreaks = false);

} // namespace brimfold::cli
