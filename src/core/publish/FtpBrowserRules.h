#pragma once

#include "base/Prompter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// What to do with a file or folder that is there already.
enum class OverwriteAnswer { Overwrite, Skip, Rename };
struct OverwriteChoice {
  OverwriteAnswer answer = OverwriteAnswer::Skip;
  bool forAll = false; // the same for every further one of this transfer
};
// Asks it: `text` says what exists already, `renamed` is the name a renamed
// copy gets. The desktop application shows the three choices.
using OverwriteQuestion = std::function<OverwriteChoice(const std::string& text, const std::string& renamed)>;
// The question through a prompter without the three choices: Yes overwrites,
// No skips, one at a time.
OverwriteQuestion AskThroughPrompter(Prompter& prompter);

// The rules of the FTP browser view's commands that do not need the server:
// which names a new or renamed item may have, what the delete question lists,
// and the question before anything that exists is overwritten.

// Why `name` cannot name a new or renamed file or folder (empty, ".", "..", a
// "/" or "\", a control character); nothing when it can.
std::optional<std::string> ItemNameProblem(const std::string& name);

// `name` itself when it is not taken, else the first of "name (2).ext",
// "name (3).ext", ... that is not taken. A folder's name has no extension.
std::string FreeName(const std::string& name, bool folder, const std::function<bool(const std::string&)>& taken);

// The question before deleting server items, naming them (folders with all they hold).
std::string DeleteQuestion(const std::vector<std::string>& folders, const std::vector<std::string>& files);

// Asks, for one transfer, what to do with each name that exists already at the
// destination; an answer "for all" is taken for the rest without asking.
class OverwriteRule {
public:
  explicit OverwriteRule(OverwriteQuestion ask) : m_ask(std::move(ask)) {}

  // `name` exists in `where` (a server folder when `onServer`); `renamed` is the
  // free name a renamed copy would get.
  OverwriteAnswer Decide(const std::string& name, bool folder, const std::string& where, bool onServer,
                         const std::string& renamed);

private:
  OverwriteQuestion m_ask;
  std::optional<OverwriteAnswer> m_forAll;
};

} // namespace brimfold
