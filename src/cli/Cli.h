#pragma once

#include "CommandLine.h"
#include "TerminalProgress.h"
#include "TerminalPrompter.h"

#include "base/Settings.h"
#include "publish/FtpComponent.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::cli {

// Exit status: done, the operation failed or was refused (its message printed), wrong usage.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// What every command works with.
struct CliContext {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  GlobalOptions global;
  TerminalPrompter& prompter;
  TerminalProgress& progress;
  JSettings settings;
};

struct Command {
  std::string_view name;  // one or two words: "ls", "bookmarks add"
  std::string_view usage; // what follows the name
  std::string_view help;  // what it does and prints
  std::vector<OptionInfo> options;
  std::size_t minOperands = 0;
  std::size_t maxOperands = 0;
  std::function<int(CliContext&, const ParsedArgs&)> run;
};

// Every command of the tool, in the order the overview lists them.
const std::vector<Command>& AllCommands();
// The command named by the first one or two of `words` (how many in `used`), or none.
const Command* FindCommand(const std::vector<std::string>& words, std::size_t& used);

// The FTP component's options of a command that connects: --trust-certificate
// vouches for an FTPS certificate by its fingerprint.
FtpComponent::Options ComponentOptions(const ParsedArgs& args);

// A failure of the tool itself (not a message of the program): "brimfold-cli: " + text.
int Fail(CliContext& context, std::string_view text);

} // namespace brimfold::cli
