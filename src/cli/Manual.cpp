/*
 * Writes the man(7) pages of the command-line tool and of the application. The tool's page comes
 * from the command table and the shared help texts, the application's from its own --help output,
 * which ParseAppHelp takes apart first. Both go through the same helpers for the title, the
 * entries and the closing sections on environment and files. Plain text has to pass through Roff
 * exactly once, while strings that carry font escapes must bypass it.
 */
#include "Manual.h"

#include "Cli.h"
#include "Help.h"

#include "base/Version.h"

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace brimfold::cli {
namespace {

// Plain text as man(7) text: backslashes escaped, a dash that begins a word is
// an option's hyphen-minus, and a line never starts as a request.
std::string Roff(std::string_view text) {
  // "--size" becomes "\-\-size", as its first dash begins the line and its second follows a dash;
  // the dash in "re-read" stays as it is. A line such as ".htm" gets "\&" in front, since man(7)
  // would take the leading dot for a request and drop the text.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool lineStart = i == 0 || text[i - 1] == '\n';
    if (lineStart && (c == '.' || c == '\''))
      out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-' && (lineStart || std::string_view(" [|-=(\"").find(text[i - 1]) != std::string_view::npos))
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// The title goes out as given, while name and summary are escaped here. The date field of .TH is
// left empty, so the page does not depend on the day it is written.
void Header(std::ostream& out, std::string_view title, std::string_view name, std::string_view summary) {
  out << ".TH " << title << " 1 \"\" \"" << kProductName << ' ' << kVersion << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << Roff(name) << " \\- " << Roff(summary) << '\n';
}

// The term is written raw because it carries font escapes, so callers escape the plain parts of it
// themselves. The text is escaped here and must come in plain. .TP takes the line after it as the
// term, which therefore has to stay on one line.
void Entry(std::ostream& out, std::string_view term, std::string_view text) {
  out << ".TP\n" << term << '\n' << Roff(text) << '\n';
}

// What both programs read and write, and the variables that move it.
void FilesAndEnvironment(std::ostream& out, bool profile) {
  // `profile` adds the entry for the file that belongs to the application alone; the rest is the
  // same on both pages.
  out << ".SH ENVIRONMENT\n";
  Entry(out, "\\fBBRIMFOLD_INSTALL\\fR",
        "The folder holding the install data (templates, layout blocks, clip art, help). Without it the "
        "\"InstallLocation\" setting is used, else the parent of the folder that holds the program.");
  Entry(out, "\\fBXDG_CONFIG_HOME\\fR", "Where the settings live (default ~/.config).");
  Entry(out, "\\fBXDG_DATA_HOME\\fR",
        "Where the files your work writes live: bookmarks, the upload list, the user dictionary "
        "(default ~/.local/share).");
  Entry(out, "\\fBXDG_CACHE_HOME\\fR", "Where the working copies of open pages live (default ~/.cache).");
  Entry(out, "\\fBXDG_DOCUMENTS_DIR\\fR, \\fBXDG_PICTURES_DIR\\fR",
        "The documents and pictures folders, else those of ~/.config/user-dirs.dirs, else the home folder.");
  out << ".SH FILES\n";
  Entry(out, "\\fI$XDG_CONFIG_HOME/brimfold/settings.conf\\fR",
        "The settings, one name=value a line (brimfold-cli settings list shows them).");
  if (profile)
    Entry(out, "\\fI$XDG_CONFIG_HOME/brimfold/profile.ini\\fR",
          "Recent files, spelling options and window placements of the application.");
  Entry(out, "\\fI$XDG_DATA_HOME/brimfold/\\fR", "Bookmarks, the upload list and the user dictionary.");
  Entry(out, "\\fI$XDG_CACHE_HOME/brimfold/temp\\fR", "Working copies of the pages being edited.");
  Entry(out, "\\fI/usr/lib/brimfold/\\fR",
        "The install data when installed from the package (PREFIX/lib/brimfold/ after cmake --install); the "
        "programs themselves are in its bin/ folder.");
}

struct HelpEntry {
  std::string term;
  std::string text;
};

// The application's --help as QCommandLineParser prints it: a usage line, the
// description, then "Options:" and "Arguments:" sections of two-column entries
// whose text may run on over further, deeper-indented lines.
struct AppHelp {
  // What follows the program's name on the usage line, empty when nothing does.
  std::string usage;
  // The lines before the first section heading, joined with blanks.
  std::string description;
  std::vector<HelpEntry> options;
  std::vector<HelpEntry> arguments;
};

// Reads the help line by line, with `section` as its state: null until a heading is met, then the
// list that new entries go to. The headings are matched by their exact English text, so a
// translated help would end up in the description.
AppHelp ParseAppHelp(std::string_view help) {
  AppHelp parsed;
  std::vector<HelpEntry>* section = nullptr;
  std::istringstream in{std::string(help)};
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Usage: ")) {
      // 7 is the length of "Usage: ". From "Usage: brimfold [options]" the rest is "brimfold
      // [options]", and "[options]" is kept.
      std::string rest = line.substr(7);
      std::size_t programEnd = rest.find(' ');
      parsed.usage = programEnd == std::string::npos ? std::string() : rest.substr(programEnd + 1);
    } else if (line == "Options:") {
      section = &parsed.options;
    } else if (line == "Arguments:") {
      section = &parsed.arguments;
    } else if (line.empty()) {
      continue;
    } else if (!section) {
      parsed.description += (parsed.description.empty() ? "" : " ") + line;
    } else if (line.starts_with("  ") && line[2] != ' ') {
      // Two blanks in a row end the term, so the single blank inside "-h, --help" does not. In "
      // -h, --help  Shows help" the gap is at 12, the term is the 10 characters from 2, and the
      // text starts at 14. A line without a gap is all term.
      std::size_t gap = line.find("  ", 2);
      std::size_t text = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
      section->push_back({line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2),
                          text == std::string::npos ? std::string() : line.substr(text)});
    } else if (!section->empty()) {
      // A deeper-indented line continues the last entry; the test for an empty section above keeps
      // back() from being called on an empty list.
      std::size_t text = line.find_first_not_of(' ');
      if (text != std::string::npos)
        section->back().text += " " + line.substr(text);
    }
  }
  return parsed;
}

} // namespace

void WriteCliManual(std::ostream& out) {
  Header(out, "BRIMFOLD-CLI", "brimfold-cli", "make, change and publish photo web pages without a window");
  // These strings are roff already, with their dashes escaped by hand, so they are not passed
  // through Roff; the shared sentence is plain and is.
  out << ".SH SYNOPSIS\n"
      << ".B brimfold-cli\n[\\fB\\-\\-yes\\fR | \\fB\\-\\-no\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n.br\n"
      << ".B brimfold-cli \\-\\-version\n.br\n"
      << ".B brimfold-cli\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n"
      << ".SH DESCRIPTION\n"
      << "brimfold-cli does the work of brimfold(1) from a shell or a script, on the same pages, settings and "
         "bookmarks. Messages and questions go to standard error, results to standard output.\n.PP\n"
      << Roff(kAnswersText) << '\n'
      << ".SH OPTIONS\n"
      << "These stand anywhere among a command's arguments, up to a \\fB\\-\\-\\fR.\n";
  Entry(out, "\\fB\\-\\-yes\\fR", "Answers every question Yes.");
  Entry(out, "\\fB\\-\\-no\\fR", "Answers every question No.");
  Entry(out, "\\fB\\-h\\fR, \\fB\\-\\-help\\fR", "Prints the usage and help of the command, or the overview.");
  Entry(out, "\\fB\\-V\\fR, \\fB\\-\\-version\\fR", "Prints the version (alone on the command line).");
  out << ".SH COMMANDS\n";
  // The font escapes are added around the escaped name: "ls" starts its term as "\fBls\fR BOOKMARK
  // [FOLDER] [\-\-trust-certificate". The help text is handed over plain, as Entry escapes it.
  for (const Command& command : AllCommands())
    Entry(out, "\\fB" + Roff(command.name) + "\\fR" + (command.usage.empty() ? "" : " ") + Roff(command.usage),
          command.help);
  out << ".SH \"EXIT STATUS\"\n";
  for (const ExitStatusText& exit : kExitStatuses)
    Entry(out, "\\fB" + std::to_string(exit.status) + "\\fR", exit.meaning);
  FilesAndEnvironment(out, false);
  out << ".SH \"SEE ALSO\"\n.BR brimfold (1)\n";
}

// Takes the application's --help output as text. The summary, usage, options and arguments come
// from it; the longer description is written out here.
void WriteAppManual(std::ostream& out, std::string_view appHelp) {
  AppHelp help = ParseAppHelp(appHelp);
  // "Makes web pages." becomes "makes web pages". The cast to unsigned char below is needed
  // because tolower is undefined for negative values, which a char outside ASCII may have.
  std::string summary = help.description;
  if (summary.ends_with('.'))
    summary.pop_back();
  // A NAME line reads on from "brimfold -", so it starts in lower case.
  if (!summary.empty())
    summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
  Header(out, "BRIMFOLD", "brimfold", summary);
  out << ".SH SYNOPSIS\n.B brimfold\n" << Roff(help.usage) << '\n'
      << ".SH DESCRIPTION\n"
      << "Brimfold turns photos into a finished web page and puts it on your own web space: pick a template, "
         "place the photos in its picture slots, write and format the text, adjust the pictures, make "
         "thumbnails, check the spelling and publish the page to a server.\n";
  out << ".SH OPTIONS\n";
  for (const HelpEntry& option : help.options)
    Entry(out, "\\fB" + Roff(option.term) + "\\fR", option.text);
  // The heading is left out when the help lists no arguments, so no empty section is written.
  if (!help.arguments.empty()) {
    out << ".SH ARGUMENTS\n";
    for (const HelpEntry& argument : help.arguments)
      Entry(out, "\\fI" + Roff(argument.term) + "\\fR", argument.text);
  }
  FilesAndEnvironment(out, true);
  out << ".SH \"SEE ALSO\"\n.BR brimfold-cli (1)\n";
}

} // namespace brimfold::cli
