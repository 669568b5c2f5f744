#include "Cli.h"
#include "Help.h"
#include "TerminalText.h"

#include "base/Version.h"

#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace brimfold::cli;

int main(int argc, char** argv) {
  // Every line goes to the terminal clean; standard output only while it is one, so
  // what a command writes into a file or a pipe (the auction HTML) stays as it is.
  TerminalSafeBuffer errBuffer(*std::cerr.rdbuf());
  std::ostream err(&errBuffer);
  TerminalSafeBuffer outBuffer(*std::cout.rdbuf());
  std::ostream terminalOut(&outBuffer);
  std::ostream& out = isatty(STDOUT_FILENO) != 0 ? terminalOut : std::cout;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    out << "brimfold-cli " << brimfold::kVersion << '\n';
    return kDone;
  }
  GlobalOptions global;
  try {
    global = TakeGlobalOptions(args);
  } catch (const UsageError& error) {
    err << "brimfold-cli: " << error.what() << '\n';
    PrintOverview(err);
    return kUsage;
  }
  if (args.empty()) {
    PrintOverview(global.help ? out : err);
    return global.help ? kDone : kUsage;
  }
  // An option before the command that is none of the tool's own.
  if (args[0].size() > 1 && args[0][0] == '-') {
    err << "brimfold-cli: unknown option " << args[0] << '\n';
    PrintOverview(err);
    return kUsage;
  }
  std::size_t words = 0;
  const Command* command = FindCommand(args, words);
  if (!command) {
    if (global.help && PrintGroup(out, args[0]))
      return kDone;
    std::ostringstream group;
    if (PrintGroup(group, args[0])) {
      err << "brimfold-cli: " << args[0] << " needs one of these forms:\n" << group.str();
    } else {
      err << "brimfold-cli: unknown command \"" << args[0] << "\"\n";
      PrintOverview(err);
    }
    return kUsage;
  }
  if (global.help) {
    PrintUsage(out, *command);
    out << '\n' << command->help << '\n';
    return kDone;
  }

  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(words), args.end());
  bool terminal = isatty(STDERR_FILENO) != 0;
  // The progress line draws itself with control sequences of its own.
  TerminalProgress progress(std::cerr, terminal);
  TerminalPrompter prompter(err, std::cin, global.answers, terminal && isatty(STDIN_FILENO) != 0, &progress);
  try {
    ParsedArgs parsed(rest, command->options);
    std::size_t operands = parsed.Operands().size();
    if (operands < command->minOperands || operands > command->maxOperands)
      throw UsageError(operands < command->minOperands ? "missing operands" : "too many operands");
    CliContext context{out, err, std::cin, global, prompter, progress, {}};
    return command->run(context, parsed);
  } catch (const UsageError& error) {
    err << "brimfold-cli: " << error.what() << '\n';
    PrintUsage(err, *command);
    return kUsage;
  } catch (const std::exception& error) {
    progress.Clear();
    err << "brimfold-cli: " << error.what() << '\n';
    return kFailed;
  }
}
