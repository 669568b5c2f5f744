/*
 * Carries out the bookmark commands of the command line: listing, adding, removing and choosing
 * the default. Listing and choosing the default work on a table loaded at the start, while adding
 * and removing make their change inside the callback of the table's Update, on the table handed to
 * it. Adding runs the options through the same editor object that holds a bookmark's fields, then
 * normalizes the result and checks that it can be stored before anything is written. Wrong option
 * combinations leave as a UsageError; later failures come back as a result code, with kDone for
 * success.
 */
#include "BookmarkCommands.h"

#include "publish/BookmarkEditor.h"
#include "publish/BookmarkRules.h"
#include "publish/BookmarkTable.h"
#include "publish/StringCipher.h"

#include "TerminalText.h"

#include "base/AsciiCase.h"
#include "publish/FtpComponent.h"

#include <istream>
#include <ostream>

namespace brimfold::cli {
namespace {

BookmarkTable LoadTable(CliContext& context) {
  BookmarkTable table;
  table.LoadUserBookmarks(context.settings, context.prompter);
  return table;
}

// The first line of standard input, without its line end.
std::string ReadPassword(std::istream& in) {
  // Input that is empty or already at its end gives an empty password. The loop matters for text
  // with Windows line ends: getline drops the "\n" of "abc\r\n" but leaves "abc\r", which would
  // otherwise be taken as part of the password.
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  return line;
}


// Where each field the bookmark editor's messages name is given on the command line.
std::string FieldOnTheCommandLine(BookmarkPart part) {
  // AddBookmark shows this hint after a failed Save. A part without an option of its own here
  // falls to the general hint.
  switch (part) {
  case BookmarkPart::Name: return "give the bookmark another NAME";
  case BookmarkPart::Server: return "give the server with --server S";
  case BookmarkPart::Login: return "give the user name with --user U";
  case BookmarkPart::Password:
    return "give the password on the first line of standard input with --password-stdin (or, for SFTP, --key "
           "FILE or --agent)";
  case BookmarkPart::ServerFolder: return "give the server folder with --server-folder F";
  case BookmarkPart::WebFolder:
    return "give the web folder with --web-folder W, an address beginning with http:// or https://";
  default: return "change the value the message names";
  }
}

} // namespace

int ListBookmarks(CliContext& context, const ParsedArgs&) {
  BookmarkTable table = LoadTable(context);
  // With no default set this stays empty and compares equal to no name, so no line gets the star.
  std::optional<std::string> defaultName = table.GetDefaultBookmark(context.settings);
  for (const ServerBookmark& b : table.InOrder())
    context.out << (b.name == defaultName ? "*" : "") << TerminalSafe(b.name) << '\t' << TerminalSafe(b.server)
                << '\t' << b.port << '\t' << TerminalSafe(b.serverFolder) << '\t' << TerminalSafe(b.webFolder) << '\n';
  return kDone;
}

// Needs at least one operand, the new bookmark's name. The option checks all come before the
// settings are read, so a usage error leaves them untouched.
int AddBookmark(CliContext& context, const ParsedArgs& args) {
  std::string server = args.Value("--server").value_or("");
  if (std::optional<std::string> protocol = args.Value("--protocol")) {
    std::string wanted = ToLowerAscii(*protocol);
    if (wanted != "ftp" && wanted != "ftps" && wanted != "sftp")
      throw UsageError("--protocol takes ftp, ftps or sftp");
    FtpServerName parsed = ParseServerName(server);
    if (!parsed.scheme.empty() && ToLowerAscii(parsed.scheme) != wanted)
      throw UsageError("--server names another protocol than --protocol");
    server = wanted == "ftp" ? parsed.host : wanted + "://" + parsed.host;
  }
  const bool sftp = ParseServerName(server).protocol == FtpProtocol::Sftp;
  // Counts the login options given: two or more are refused, and none leaves the method at
  // Password.
  const int logins = args.Has("--password-stdin") + args.Has("--key") + args.Has("--agent");
  if (logins > 1)
    throw UsageError("give one of --password-stdin, --key and --agent");
  if ((args.Has("--key") || args.Has("--agent")) && !sftp)
    throw UsageError("--key and --agent log in to SFTP servers only (--protocol sftp)");
  // Taken from the rewritten server, so the default port follows --protocol too.
  std::string port = args.Value("--port").value_or(std::to_string(DefaultPort(server)));
  if (!ParsePort(port))
    throw UsageError("--port takes a number from 1 to 65535");

  JStringCipher cipher = JStringCipher::FromSettings(context.settings);
  BookmarkEditor editor = BookmarkEditor::ForNewBookmark(cipher);
  BookmarkEditor::Fields& fields = editor.fields;
  fields.name = args.Operands().at(0);
  fields.server = server;
  fields.port = port;
  fields.login = args.Value("--user").value_or("");
  fields.method = args.Has("--key") ? LoginMethod::KeyFile : args.Has("--agent") ? LoginMethod::Agent
                                                                                : LoginMethod::Password;
  fields.keyFile = args.Value("--key").value_or("");
  // Never from the command line: other users can read it there. On a terminal
  // it is asked for without echo.
  if (args.Has("--password-stdin")) {
    // Standard input is read only when the prompter returns no value; an empty answer is still an
    // answer and is used as it is.
    std::optional<std::string> typed = context.prompter.AskSecret("Password: ");
    fields.password = typed ? *typed : ReadPassword(context.in);
  }
  fields.normalLogin = !args.Has("--anonymous");
  fields.serverFolder = args.Value("--server-folder").value_or("");
  fields.webFolder = args.Value("--web-folder").value_or("");

  BookmarkTable table = LoadTable(context);
  // An early check against the table as loaded here, so the editor can refuse a taken name. The
  // Add inside Update decides again, because the stored table may have changed since.
  auto taken = [&table](const std::string& name) { return table.FindBookmark(name) != nullptr; };
  if (!editor.Save(taken, context.prompter))
    return editor.Problem() ? Fail(context, FieldOnTheCommandLine(*editor.Problem())) : kFailed;
  ServerBookmark record = editor.Result();
  NormalizeBookmark(record);
  if (std::optional<StorageProblem> problem = CheckStorable(record)) {
    context.prompter.Message(problem->message, MessageIcon::Error);
    return kFailed;
  }
  // Added to the file as it is now, under its lock: bookmarks that another
  // command or window stored meanwhile stay.
  bool nameTaken = false;
  bool written = table.Update(context.settings, context.prompter, [&](BookmarkTable& fresh) {
    nameTaken = !fresh.Add(record);
    return !nameTaken;
  });
  // Tested before the write result, since a taken name needs its own message. If the callback
  // never ran, the flag is still false and the write result decides.
  if (nameTaken) {
    context.prompter.Message("Error: A bookmark with the specified name already exists.", MessageIcon::Error);
    return kFailed;
  }
  return written ? kDone : kFailed;
}

int RemoveBookmark(CliContext& context, const ParsedArgs& args) {
  // Starts empty on purpose: the removal looks only at the table Update passes in.
  BookmarkTable table;
  const std::string& name = args.Operands().at(0);
  bool missing = false;
  bool written = table.Update(context.settings, context.prompter, [&](BookmarkTable& fresh) {
    missing = !fresh.Remove(name);
    return !missing;
  });
  if (missing)
    return Fail(context, "no bookmark called \"" + TerminalSafe(name) + "\"");
  // Leaves before the default is touched, so a removal that was not written does not also clear
  // the default.
  if (!written)
    return kFailed;
  // The default setting must not name a bookmark that is gone.
  if (context.settings.GetDefaultBookMark().value_or(std::string()) == name &&
      !context.settings.SetDefaultBookMark(""))
    return Fail(context, "could not clear the default bookmark in " + context.settings.ConfigFile().string());
  return kDone;
}

int SetDefaultBookmark(CliContext& context, const ParsedArgs& args) {
  BookmarkTable table = LoadTable(context);
  const std::string& name = args.Operands().at(0);
  // Checked first so that the default is not set to a name absent from the loaded table.
  if (!table.FindBookmark(name))
    return Fail(context, "no bookmark called \"" + TerminalSafe(name) + "\"");
  if (!context.settings.SetDefaultBookMark(name))
    return Fail(context, "could not store the default bookmark in " + context.settings.ConfigFile().string());
  return kDone;
}

} // namespace brimfold::cli
