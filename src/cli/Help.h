#pragma once

#include "Cli.h"

#include <iosfwd>
#include <string>

namespace brimfold::cli {

// The tool's own help: the overview, one command's usage line, a group's forms.
// The manual pages are written from the same texts (Manual.h).
void PrintOverview(std::ostream& out);
void PrintUsage(std::ostream& out, const Command& command);
// The usage lines of the commands whose first word is `group` ("bookmarks"); false when there are none.
bool PrintGroup(std::ostream& out, const std::string& group);

// The sentences the overview and the manual share.
inline constexpr const char* kAnswersText =
    "Questions are answered by --yes or --no, else asked on a terminal, else answered No (or Cancel).";
struct ExitStatusText {
  int status;
  const char* meaning;
};
inline constexpr ExitStatusText kExitStatuses[] = {
    {kDone, "done"}, {kFailed, "the operation failed or was refused"}, {kUsage, "wrong usage"}};

} // namespace brimfold::cli
