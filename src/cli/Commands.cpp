/*
 * Holds the table that defines the command line: each entry joins a command's name, its help
 * texts, the options it accepts, its operand limits and the function that runs it. The table is
 * built on the first call of AllCommands and then shared by the lookup, the help and the manual,
 * so a new entry reaches all of them. FindCommand matches typed words against it and tells how
 * many of them made up the name. Two small helpers for the command functions stand at the end.
 */
#include "BookmarkCommands.h"
#include "Cli.h"
#include "Help.h"
#include "ListCommand.h"
#include "PageCommands.h"
#include "ShareCommands.h"
#include "SettingsCommand.h"

#include "base/Version.h"

#include <ostream>

namespace brimfold::cli {
namespace {

// The largest std::size_t, used as an upper limit that no number of operands can exceed.
constexpr std::size_t kMany = static_cast<std::size_t>(-1);

// Makes one "settings" command with an exact operand count, since the same number serves as
// minimum and maximum. The lambda captures the verb by value because it lives on in the table
// after this call returns. The verb goes back in front of the operands: "settings set A B" reaches
// RunSettingsCommand as "set", "A", "B".
Command SettingsVerb(std::string_view name, std::string_view usage, std::string_view help, std::size_t operands,
                     std::string verb) {
  return {name, usage, help, {}, operands, operands,
          [verb](CliContext& context, const ParsedArgs& args) {
            std::vector<std::string> words{verb};
            words.insert(words.end(), args.Operands().begin(), args.Operands().end());
            return RunSettingsCommand(words, context.out, context.err);
          }};
}

// Tries the readings of its operands in turn: none gives the overview, a full command name gives
// its usage and help, and a single word that begins two-word commands gives their usage lines.
// What is left is wrong usage.
int HelpCommand(CliContext& context, const ParsedArgs& args) {
  if (args.Operands().empty()) {
    PrintOverview(context.out);
    return kDone;
  }
  std::size_t used = 0;
  // Every operand has to belong to the name. "bookmarks add" uses 2 of 2 and is found, while "ls
  // extra" uses 1 of 2 and goes on to the error below.
  if (const Command* command = FindCommand(args.Operands(), used); command && used == args.Operands().size()) {
    PrintUsage(context.out, *command);
    context.out << '\n' << command->help << '\n';
    return kDone;
  }
  // "bookmarks" alone names no command, so FindCommand returns none and the group is tried here.
  if (args.Operands().size() == 1 && PrintGroup(context.out, args.Operands()[0]))
    return kDone;
  // There is at least one operand at this point, as the empty case returned above, so the first
  // may be read unchecked.
  throw UsageError("no command \"" + args.Operands()[0] + (args.Operands().size() > 1 ? " " + args.Operands()[1] : "") +
                   "\"");
}

// The order of the calls is the order in which the overview and the manual print the commands.
// Names and texts are held as string views, so they must be literals or other text that outlives
// the table. The two numbers after the options are the least and the most operands, not counting
// the words of the name.
std::vector<Command> BuildCommands() {
  std::vector<Command> commands;
  // The page is the value of -o and no operand, so the operands are photos alone and may be none.
  // The option table says whether an option takes a value; it cannot say that one is required.
  commands.push_back(
      {"new", "[--template T] [--thumbnails] [--force] -o PAGE [PHOTO...]",
       "Makes a page from template T (a path, or a name in the \"TemplateDirectory\" setting such as default.htm; "
       "without it the \"DefaultTemplate\" setting) with the photos placed in order, thumbnails on when asked, and "
       "saves it to PAGE with its image folder and sidecar. An existing PAGE is replaced only with --force. "
       "Photos may be JPEG, PNG, BMP, HEIC/HEIF, AVIF, WebP, GIF (its first frame) or TIFF; each becomes a JPEG "
       "copy named with \".jpg\".",
       {{"--template", true}, {"--thumbnails", false}, {"--force", false}, {"-o", true}}, 0, kMany, NewPage});
  // Two operands at least: the page and one photo.
  commands.push_back({"add", "PAGE PHOTO...",
                      "Adds photos to the page as the add-images dialog's Add does. A photo whose name is on the page "
                      "already replaces that picture when the answer is Yes (--yes), else it is skipped.",
                      {}, 2, kMany, AddPictures});
  commands.push_back({"remove", "PAGE NAME...",
                      "Takes pictures off the page; the page keeps the template's minimum of blocks, showing "
                      "placeholders there.",
                      {}, 2, kMany, RemovePictures});
  // Exactly three operands, whose order matters: the page, the picture to replace, then the new
  // photo.
  commands.push_back({"replace", "PAGE NAME PHOTO", "Puts PHOTO in the place of the picture NAME.", {}, 3, 3,
                      ReplacePicture});
  commands.push_back({"swap", "PAGE NAME NAME", "Swaps two pictures' blocks, captions included.", {}, 3, 3,
                      SwapPictures});
  // An empty --alt is stored as a value, so Has reports it and Value returns an empty string,
  // which tells it apart from an --alt that was not given. Numbers arrive as text here; their
  // ranges are no part of the table.
  commands.push_back({"modify", "PAGE NAME... [--size PERCENT] [--quality Q] [--rotate top|right|bottom|left] "
                                "[--brightness B] [--alt TEXT]",
                      "Changes the size (1 to 100), JPEG quality (1 to 100), rotation (where the picture's top edge "
                      "goes) and brightness (-100 to 100) of pictures, rewriting their copies from the originals. "
                      "--alt gives them the text that stands for them where they are not seen (screen readers, "
                      "search); without one a picture has its photo's own description, else its caption, else a "
                      "text made from its file name, and --alt \"\" gives it that back.",
                      {{"--size", true}, {"--quality", true}, {"--rotate", true}, {"--brightness", true}, {"--alt", true}},
                      2, kMany, ModifyPictures});
  // A name of two words is one entry. In "thumbnails on PAGE" the first two words are the name,
  // which leaves one operand.
  commands.push_back({"thumbnails on", "PAGE",
                      "Shows the page's pictures as thumbnails, each linked to a page of its large picture.", {}, 1,
                      1, ThumbnailsOnCommand});
  commands.push_back({"thumbnails off", "PAGE", "Shows the page's pictures in full again.", {}, 1, 1,
                      ThumbnailsOffCommand});
  commands.push_back({"images", "PAGE",
                      "Prints one line per picture slot in page order: name, width x height of its copy, bytes of "
                      "its copy and UI (a picture) or PH (a placeholder), separated by tabs.",
                      {}, 1, 1, ListImages});
  commands.push_back({"estimate", "PAGE",
                      "Prints the page's download time over a 28k modem, a 56k modem and cable or DSL.", {}, 1, 1,
                      EstimateCommand});
  commands.push_back({"save-as", "PAGE NEW",
                      "Saves the page under a new name with its pictures and sidecar (the Save As name rule applies: "
                      "blanks and punctuation become _, .htm is added) and prints the path written.",
                      {}, 2, 2, SaveAsCommand});
  commands.push_back({"spell", "PAGE [--dictionary NAME]",
                      "Checks the spelling of the page's text and prints one line per problem, such as "
                      "\"Not in dictionary: teh\"; exits with 1 when there were problems.",
                      {{"--dictionary", true}}, 1, 1, SpellCommand});
  // --all is a flag, so "--all=x" is wrong usage, while --trust-certificate takes the fingerprint
  // as its value, under the same name that ComponentOptions reads.
  commands.push_back({"publish", "PAGE [--bookmark NAME] [--folder SUB] [--all] [--trust-certificate SHA256:...]",
                      "Quick post: sends the page and its files to the server of the bookmark (the default one "
                      "unless named) into SUB below its server folder (without --folder the folder the page was last "
                      "published to, else the sub-folder of the last publish), and prints the page's web address. "
                      "Only files the server does not have as they were last sent are sent (--all sends "
                      "everything), pictures before the page; files the page names outside its folder, or that "
                      "are no pictures or pages, are never sent and make the post incomplete; server "
                      "copies of pictures the page no longer uses are deleted with --yes. When any file does not "
                      "arrive, the files and the server's replies are listed and the exit status is 1. An FTPS "
                      "certificate that no known authority vouches for is refused with its fingerprint (--yes never "
                      "trusts one); --trust-certificate with that fingerprint, once confirmed with the host, trusts "
                      "it from then on.",
                      {{"--bookmark", true}, {"--folder", true}, {"--all", false}, {"--trust-certificate", true}}, 1, 1,
                      PublishCommand});
  commands.push_back({"address", "PAGE", "Prints the web address of the published page.", {}, 1, 1,
                      AddressCommand});
  commands.push_back({"image-address", "PAGE NAME", "Prints the web address of one picture of the published page.",
                      {}, 2, 2, ImageAddressCommand});
  // As with --alt of modify, an empty --snippet is a value of its own and differs from leaving the
  // option out.
  commands.push_back({"auction", "PAGE [--snippet TEXT] [--check]",
                      "Prints the auction version of the published page: its body in the auction table, with every "
                      "picture's web address in place of the local one, its styles kept to itself, and the short "
                      "description marketplaces show phone buyers (the page's title and first paragraph, or "
                      "TEXT; --snippet \"\" leaves it out). With --check it prints instead, one a line, what "
                      "marketplaces refuse in it (scripts, forms, frames, outside styles or fonts, addresses that "
                      "are not https, local pictures, pictures without alt text, more characters than the "
                      "\"ListingSizeLimit\" setting, a phone snippet of more than 800), and exits with 1 when "
                      "there is anything.",
                      {{"--snippet", true}, {"--check", false}}, 1, 1, AuctionCommand});
  commands.push_back({"bookmarks list", "",
                      "Prints the server bookmarks in list order, one a line: name, server, port, server folder and "
                      "web folder, separated by tabs. The default bookmark has a * before its name.",
                      {}, 0, 0, ListBookmarks});
  // --password-stdin is a flag on purpose of the rule in the help text: "--password-stdin=x" is
  // refused, and a word after it counts as an operand, of which NAME is the one allowed. The
  // parser does not know that --password-stdin, --key and --agent are alternatives, since the
  // table has no way to express it.
  commands.push_back(
      {"bookmarks add",
       "NAME --server S [--protocol ftp|ftps|sftp] [--port N] --user U (--password-stdin | --key FILE | --agent) "
       "[--anonymous] --server-folder F --web-folder W",
       "Adds a server bookmark after the bookmark editor's checks. The password is read from the first line of "
       "standard input (--password-stdin), never from the command line. A server written as ftps://host or "
       "sftp://host, or --protocol, chooses the protocol; the port (1 to 65535) is 21, or 22 for SFTP, unless "
       "given. An SFTP bookmark may log in with a private key file (--key) or the ssh-agent (--agent) and then "
       "stores no password; the server's host key must be in ~/.ssh/known_hosts.",
       {{"--server", true},
        {"--protocol", true},
        {"--key", true},
        {"--agent", false},
        {"--port", true},
        {"--user", true},
        {"--password-stdin", false},
        {"--anonymous", false},
        {"--server-folder", true},
        {"--web-folder", true}},
       1, 1, AddBookmark});
  commands.push_back({"bookmarks remove", "NAME",
                      "Removes a server bookmark; when it was the default, the default setting is cleared.", {}, 1,
                      1, RemoveBookmark});
  commands.push_back({"bookmarks default", "NAME", "Makes a bookmark the one publish uses when none is named.",
                      {}, 1, 1, SetDefaultBookmark});
  // The second operand is optional; ListServerFolder tests the operand count before it reads
  // FOLDER. The option has to be listed here for ComponentOptions to find a value.
  commands.push_back({"ls", "BOOKMARK [FOLDER] [--trust-certificate SHA256:...]",
                      "Connects with a bookmark and lists its server folder, or FOLDER below it (from the server's "
                      "root when FOLDER begins with /): one line per entry with its type (d or -), size, date "
                      "(2026-12-15 13:48, local time) and name, separated by tabs; control characters in names are "
                      "escaped.",
                      {{"--trust-certificate", true}}, 1, 2, ListServerFolder});
  // The number is the exact operand count: one name to get, a name and a value to set, nothing to
  // list.
  commands.push_back(SettingsVerb("settings get", "NAME", "Prints the value of a setting.", 1, "get"));
  commands.push_back(SettingsVerb("settings set", "NAME VALUE", "Stores a setting.", 2, "set"));
  commands.push_back(SettingsVerb("settings list", "", "Prints every setting with its value.", 0, "list"));
  // At most two operands, because a command's name has one or two words.
  commands.push_back({"help", "[COMMAND]", "Prints the overview, or the usage and help of COMMAND (as COMMAND --help).",
                      {}, 0, 2, HelpCommand});
  commands.push_back({"version", "", "Prints the version (as --version or -V).", {}, 0, 0,
                      [](CliContext& context, const ParsedArgs&) {
                        context.out << "brimfold-cli " << kVersion << '\n';
                        return kDone;
                      }});
  return commands;
}

} // namespace

// The local static is built once, on the first call, and does not change afterwards. Pointers and
// references to its entries therefore stay valid until the program ends.
const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = BuildCommands();
  return commands;
}

// Returns a pointer into the shared table, which the caller must not delete. `used` is written on
// a match and left as it was otherwise, so read it after testing the result. For "bookmarks add
// home" it becomes 2, and the operands start at the third word.
const Command* FindCommand(const std::vector<std::string>& words, std::size_t& used) {
  for (const Command& command : AllCommands()) {
    std::string name(command.name);
    std::size_t space = name.find(' ');
    // The size tests come before the indexing, so an empty list or a single word is never read
    // past its end. A one-word command matches on the first word alone; giving one the first word
    // of a two-word command and placing it earlier would hide that command.
    if (space == std::string::npos ? !words.empty() && words[0] == name
                                   : words.size() > 1 && words[0] == name.substr(0, space) &&
                                         words[1] == name.substr(space + 1)) {
      used = space == std::string::npos ? 1 : 2;
      return &command;
    }
  }
  return nullptr;
}

// Without the option the fingerprint is left empty. The value is passed on as typed, with no check
// of its form here.
FtpComponent::Options ComponentOptions(const ParsedArgs& args) {
  FtpComponent::Options options;
  options.trustFingerprint = args.Value("--trust-certificate").value_or(std::string());
  return options;
}

// The progress display is cleared before the message is written, so the two do not mix on a
// terminal. Returning the status lets a command end with "return Fail(...)".
int Fail(CliContext& context, std::string_view text) {
  context.progress.Clear();
  context.err << "brimfold-cli: " << text << '\n';
  return kFailed;
}

} // namespace brimfold::cli
