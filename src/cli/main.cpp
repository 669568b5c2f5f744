/*
 * Turns the command line into one call of a command's run function. Global options are taken
 * first, then the command is found by its leading words, and only then are the remaining arguments
 * parsed against that command's own options and operand limits. Requests for help end before the
 * progress display and the prompter exist. The exit status is one of the shared codes or whatever
 * the command returns.
 */
#include "Cli.h"
#include "Help.h"

#include "base/Version.h"

#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using namespace brimfold::cli;

// The command named by the first one or two words.
const Command* FindCommand(const std::vector<std::string>& args, std::size_t& words) {
  // `args` must not be empty, since args[0] is read unchecked; main tests that first. A name such
  // as "bookmarks add" is split at its space, both words must match, and `words` becomes 2.
  for (const Command& command : AllCommands()) {
    std::string name(command.name);
    std::size_t space = name.find(' ');
    if (space == std::string::npos ? args[0] == name
                                   : args.size() > 1 && args[0] == name.substr(0, space) &&
                                         args[1] == name.substr(space + 1)) {
      words = space == std::string::npos ? 1 : 2;
      return &command;
    }
  }
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "brimfold-cli " << brimfold::kVersion << '\n';
    return kDone;
  }
  GlobalOptions global;
  try {
    global = TakeGlobalOptions(args);
  } catch (const UsageError& error) {
    std::cerr << "brimfold-cli: " << error.what() << '\n';
    PrintOverview(std::cerr);
    return kUsage;
  }
  if (args.empty()) {
    // Help that was asked for goes to standard output and succeeds; a bare call is a usage error.
    PrintOverview(global.help ? std::cout : std::cerr);
    return global.help ? kDone : kUsage;
  }
  std::size_t words = 0;
  const Command* command = FindCommand(args, words);
  if (!command) {
    if (global.help && PrintGroup(std::cout, args[0]))
      return kDone;
    // Buffered because the result of PrintGroup decides whether the heading, which must come
    // first, is printed at all.
    std::ostringstream group;
    if (PrintGroup(group, args[0])) {
      std::cerr << "brimfold-cli: " << args[0] << " needs one of these forms:\n" << group.str();
    } else {
      std::cerr << "brimfold-cli: unknown command \"" << args[0] << "\"\n";
      PrintOverview(std::cerr);
    }
    return kUsage;
  }
  if (global.help) {
    PrintUsage(std::cout, *command);
    std::cout << '\n' << command->help << '\n';
    return kDone;
  }

  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(words), args.end());
  bool terminal = isatty(STDERR_FILENO) != 0;
  // Declared before the prompter, which keeps a pointer to it, and outside the try so that the
  // handler below can still clear the bar.
  TerminalProgress progress(std::cerr, terminal);
  TerminalPrompter prompter(std::cerr, std::cin, global.answers, terminal && isatty(STDIN_FILENO) != 0, &progress);
  try {
    ParsedArgs parsed(rest, command->options);
    std::size_t operands = parsed.Operands().size();
    if (operands < command->minOperands || operands > command->maxOperands)
      throw UsageError(operands < command->minOperands ? "missing operands" : "too many operands");
    CliContext context{std::cout, std::cerr, std::cin, global, prompter, progress, {}};
    return command->run(context, parsed);
  } catch (const UsageError& error) {
    std::cerr << "brimfold-cli: " << error.what() << '\n';
    PrintUsage(std::cerr, *command);
    return kUsage;
  } catch (const std::exception& error) {
    progress.Clear();
    std::cerr << "brimfold-cli: " << error.what() << '\n';
    return kFailed;
  }
}
