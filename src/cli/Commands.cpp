#include "BookmarkCommands.h"
#include "Cli.h"
#include "ListCommand.h"
#include "SettingsCommand.h"

#include <ostream>

namespace brimfold::cli {
namespace {

constexpr std::size_t kMany = static_cast<std::size_t>(-1);

Command SettingsVerb(std::string_view name, std::string_view usage, std::string_view help, std::size_t operands,
                     std::string verb) {
  return {name, usage, help, {}, operands, operands,
          [verb](CliContext& context, const ParsedArgs& args) {
            std::vector<std::string> words{verb};
            words.insert(words.end(), args.Operands().begin(), args.Operands().end());
            return RunSettingsCommand(words, context.out, context.err);
          }};
}

std::vector<Command> BuildCommands() {
  std::vector<Command> commands;
  commands.push_back({"bookmarks list", "",
                      "Prints the server bookmarks in list order, one a line: name, server, port, server folder and "
                      "web folder, separated by tabs. The default bookmark has a * before its name.",
                      {}, 0, 0, ListBookmarks});
  commands.push_back(
      {"bookmarks add",
       "NAME --server S [--port N] --user U --password-stdin [--anonymous] --server-folder F --web-folder W",
       "Adds a server bookmark after the bookmark editor's checks. The password is read from the first line of "
       "standard input (--password-stdin), never from the command line. A server written as ftps://host or "
       "sftp://host uses that protocol.",
       {{"--server", true},
        {"--port", true},
        {"--user", true},
        {"--password-stdin", false},
        {"--anonymous", false},
        {"--server-folder", true},
        {"--web-folder", true}},
       1, 1, AddBookmark});
  commands.push_back({"bookmarks remove", "NAME", "Removes a server bookmark.", {}, 1, 1, RemoveBookmark});
  commands.push_back({"bookmarks default", "NAME", "Makes a bookmark the one publish uses when none is named.",
                      {}, 1, 1, SetDefaultBookmark});
  commands.push_back({"ls", "BOOKMARK [FOLDER]",
                      "Connects with a bookmark and lists its server folder, or FOLDER below it (from the server's "
                      "root when FOLDER begins with /): one line per entry with its type (d or -), size, date and "
                      "name, separated by tabs.",
                      {}, 1, 2, ListServerFolder});
  commands.push_back(SettingsVerb("settings get", "NAME", "Prints the value of a setting.", 1, "get"));
  commands.push_back(SettingsVerb("settings set", "NAME VALUE", "Stores a setting.", 2, "set"));
  commands.push_back(SettingsVerb("settings list", "", "Prints every setting with its value.", 0, "list"));
  (void)kMany;
  return commands;
}

} // namespace

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = BuildCommands();
  return commands;
}

int Fail(CliContext& context, std::string_view text) {
  context.progress.Clear();
  context.err << "brimfold-cli: " << text << '\n';
  return kFailed;
}

} // namespace brimfold::cli
