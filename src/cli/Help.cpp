/*
 * Prints help from the command table and the texts shared with the manual, so new commands appear
 * without a change here.
 */
#include "Help.h"

#include <ostream>

namespace brimfold::cli {

void PrintOverview(std::ostream& out) {
  out << "usage: brimfold-cli [--yes | --no] COMMAND [ARGUMENTS]\n"
         "       brimfold-cli --version | -V\n"
         "       brimfold-cli COMMAND --help\n\n"
      << kAnswersText << "\nExit status:";
  // The status kDone comes first in the list and takes a blank; the later ones take a comma.
  for (const ExitStatusText& exit : kExitStatuses)
    out << (exit.status == kDone ? " " : ", ") << exit.status << ' ' << exit.meaning;
  out << ".\n\ncommands:\n";
  for (const Command& command : AllCommands())
    out << "  " << command.name << (command.usage.empty() ? "" : " ") << command.usage << '\n';
}

void PrintUsage(std::ostream& out, const Command& command) {
  out << "usage: brimfold-cli " << command.name << (command.usage.empty() ? "" : " ") << command.usage << '\n';
}

bool PrintGroup(std::ostream& out, const std::string& group) {
  bool any = false;
  // The added blank makes "book" miss "bookmarks list".
  for (const Command& command : AllCommands())
    if (command.name.starts_with(group + " ")) {
      PrintUsage(out, command);
      any = true;
    }
  return any;
}

} // namespace brimfold::cli
