#pragma once

#include "CommandLine.h"

#include "base/Prompter.h"

#include <iosfwd>

namespace brimfold::cli {

class TerminalProgress;

// Tells the user on standard error. Questions are answered by --yes or --no,
// else asked on the terminal when there is one, else given the safe answer
// (No, or Cancel) so that a script never waits.
class TerminalPrompter : public Prompter {
public:
  // `in` is read for answers only when `interactive` (standard input and error are terminals).
  TerminalPrompter(std::ostream& err, std::istream& in, AnswerPolicy policy, bool interactive,
                   TerminalProgress* progress = nullptr);

  void Message(const std::string& text, MessageIcon icon) override;
  Answer Ask(const std::string& text, AskButtons buttons) override;

private:
  void Write(const std::string& text);

  std::ostream& m_err;
  std::istream& m_in;
  AnswerPolicy m_policy;
  bool m_interactive;
  TerminalProgress* m_progress;
};

} // namespace brimfold::cli
