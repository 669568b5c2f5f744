#include "BookmarkCommands.h"

#include "publish/BookmarkEditor.h"
#include "publish/BookmarkRules.h"
#include "publish/BookmarkTable.h"
#include "publish/StringCipher.h"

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
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  return line;
}

} // namespace

int ListBookmarks(CliContext& context, const ParsedArgs&) {
  BookmarkTable table = LoadTable(context);
  std::optional<std::string> defaultName = table.GetDefaultBookmark(context.settings);
  for (const ServerBookmark& b : table.InOrder())
    context.out << (b.name == defaultName ? "*" : "") << b.name << '\t' << b.server << '\t' << b.port << '\t'
                << b.serverFolder << '\t' << b.webFolder << '\n';
  return kDone;
}

int AddBookmark(CliContext& context, const ParsedArgs& args) {
  BookmarkTable table = LoadTable(context);
  JStringCipher cipher = JStringCipher::FromSettings(context.settings);
  BookmarkEditor editor = BookmarkEditor::ForNewBookmark(cipher);
  BookmarkEditor::Fields& fields = editor.fields;
  fields.name = args.Operands().at(0);
  fields.server = args.Value("--server").value_or("");
  fields.port = args.Value("--port").value_or("21");
  fields.login = args.Value("--user").value_or("");
  // Never from the command line: other users can read it there.
  fields.password = args.Has("--password-stdin") ? ReadPassword(context.in) : std::string();
  fields.normalLogin = !args.Has("--anonymous");
  fields.serverFolder = args.Value("--server-folder").value_or("");
  fields.webFolder = args.Value("--web-folder").value_or("");

  auto taken = [&table](const std::string& name) { return table.FindBookmark(name) != nullptr; };
  if (!editor.Save(taken, context.prompter))
    return kFailed;
  ServerBookmark record = editor.Result();
  NormalizeBookmark(record);
  if (std::optional<StorageProblem> problem = CheckStorable(record)) {
    context.prompter.Message(problem->message, MessageIcon::Error);
    return kFailed;
  }
  if (!table.Add(record)) {
    context.prompter.Message("Error: A bookmark with the specified name already exists.", MessageIcon::Error);
    return kFailed;
  }
  return table.SaveUserBookmarks(context.settings, context.prompter) ? kDone : kFailed;
}

int RemoveBookmark(CliContext& context, const ParsedArgs& args) {
  BookmarkTable table = LoadTable(context);
  const std::string& name = args.Operands().at(0);
  if (!table.Remove(name))
    return Fail(context, "no bookmark called \"" + name + "\"");
  return table.SaveUserBookmarks(context.settings, context.prompter) ? kDone : kFailed;
}

int SetDefaultBookmark(CliContext& context, const ParsedArgs& args) {
  BookmarkTable table = LoadTable(context);
  const std::string& name = args.Operands().at(0);
  if (!table.FindBookmark(name))
    return Fail(context, "no bookmark called \"" + name + "\"");
  if (!context.settings.SetDefaultBookMark(name))
    return Fail(context, "could not store the default bookmark in " + context.settings.ConfigFile().string());
  return kDone;
}

} // namespace brimfold::cli
