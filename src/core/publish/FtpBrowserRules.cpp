/*
 * Holds the decisions behind the FTP browser's commands as plain functions: checking a typed name,
 * finding a free one, and wording the delete and overwrite questions. The outside world is reached
 * only through what callers pass in, namely the taken callback and the question stored in an
 * OverwriteRule. AskThroughPrompter makes such a question from a yes/no prompter. Decide keeps a
 * "for all" answer in the rule object, so a new transfer needs a new OverwriteRule.
 */
#include "publish/FtpBrowserRules.h"

#include "publish/ServerPath.h"


namespace brimfold {

std::optional<std::string> ItemNameProblem(const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos)
    return "Error: Please type a name.";
  if (name == "." || name == "..")
    return "Error: \"" + name + "\" cannot be used as a name.";
  if (name.find_first_of("/\\") != std::string::npos)
    return "Error: A name cannot contain / or \\.";
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "Error: A name cannot contain control characters.";
  return std::nullopt;
}

std::string FreeName(const std::string& name, bool folder, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name))
    return name;
  // "photo.jpg" -> "photo (2).jpg"; a leading dot (".htaccess") is no extension.
  const std::size_t dot = folder ? std::string::npos : name.find_last_of('.');
  // The last dot splits the name, so "a.tar.gz" becomes "a.tar (2).gz", while ".htaccess" stays
  // whole and becomes ".htaccess (2)".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  // Ends only when taken returns false for some number.
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!taken(candidate))
      return candidate;
  }
}

std::string DeleteQuestion(const std::vector<std::string>& folders, const std::vector<std::string>& files) {
  constexpr std::size_t kShown = 10;
  std::string text = "These will be removed from the server:";
  std::size_t shown = 0;
  // shown also counts items past the limit: 8 folders and 5 files make 13, so ten are listed and
  // the text ends with "and 3 more".
  for (const std::string& folder : folders)
    if (shown++ < kShown)
      text += "\n  " + WithSlashes(folder) + "  (folder, with everything in it)";
  for (const std::string& file : files)
    if (shown++ < kShown)
      text += "\n  " + WithSlashes(file);
  if (shown > kShown)
    text += "\n  and " + std::to_string(shown - kShown) + " more";
  return text + "\nContinue?";
}

OverwriteQuestion AskThroughPrompter(Prompter& prompter) {
  // The question keeps a reference, so the prompter must outlive it.
  return [&prompter](const std::string& text, const std::string&) {
    const bool yes = prompter.Ask(text + "\nOverwrite it?", AskButtons::YesNo) == Answer::Yes;
    return OverwriteChoice{yes ? OverwriteAnswer::Overwrite : OverwriteAnswer::Skip, false};
  };
}

OverwriteAnswer OverwriteRule::Decide(const std::string& name, bool folder, const std::string& where, bool onServer,
                                      const std::string& renamed) {
  if (m_forAll)
    return *m_forAll;
  const std::string place = onServer ? WithSlashes(where) : where;
  std::string text = folder ? "The folder \"" + name + "\" already exists in " + place +
                                  (onServer ? " on the server" : "") +
                                  ".\nOverwriting replaces the files in it that have the same names."
                            : "The file \"" + name + "\" already exists in " + place +
                                  (onServer ? " on the server" : "") + ".";
  const OverwriteChoice choice = m_ask(text, renamed);
  if (choice.forAll)
    m_forAll = choice.answer;
  return choice.answer;
}

} // namespace brimfold
