#pragma once

#include "CommandLine.h"

#include "base/Prompter.h"

#include <iosfwd>
#include <optional>
#include <string>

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
  // A secret typed on the terminal without echo (a password, a key's passphrase);
  // nothing when standard input is no terminal or ends. Never answered by --yes.
  std::optional<std::string> AskSecret(const std::string& prompt);

private:
  void Write(const std::string& text);

  std::ostream& m_err;
  std::istream& m_in;
  AnswerPolicy m_policy;
  bool m_interactive;
  TerminalProgress* m_progress;
};

} // namespace brimfold::cli
