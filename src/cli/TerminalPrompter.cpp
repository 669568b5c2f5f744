/*
 * Puts messages and questions on the error stream and turns each question into one Answer.
 * Messages and questions both go through Write, which takes the progress line off first, so the
 * two share a terminal without mixing. A question is settled by the policy, by replies read from
 * the input, or by the declining choice when neither gives an answer, and an answer not typed by
 * the user is printed after an arrow. Secrets take a separate path that ignores the policy.
 */
#include "TerminalPrompter.h"

#include "TerminalProgress.h"
#include "TerminalText.h"

#include "base/AsciiCase.h"

#include <istream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

namespace brimfold::cli {
namespace {

Answer Positive(AskButtons buttons) {
  return buttons == AskButtons::YesNo || buttons == AskButtons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

// The choice that commits to nothing: YesNoCancel gives Cancel rather than No, because No may
// still carry on with the work. It stands for --no and for questions that nobody answered.
Answer Safe(AskButtons buttons) {
  switch (buttons) {
  case AskButtons::Ok: return Answer::Ok;
  case AskButtons::YesNo: return Answer::No;
  case AskButtons::OkCancel:
  case AskButtons::YesNoCancel: return Answer::Cancel;
  }
  return Answer::Cancel;
}

const char* Name(Answer answer) {
  switch (answer) {
  case Answer::Ok: return "OK";
  case Answer::Cancel: return "Cancel";
  case Answer::Yes: return "Yes";
  case Answer::No: return "No";
  }
  return "";
}

const char* Choices(AskButtons buttons) {
  switch (buttons) {
  case AskButtons::Ok: return "[o]k";
  case AskButtons::OkCancel: return "[o]k/[c]ancel";
  case AskButtons::YesNo: return "[y]es/[n]o";
  case AskButtons::YesNoCancel: return "[y]es/[n]o/[c]ancel";
  }
  return "";
}

// Only a choice that the buttons offer counts, as a whole word or its first letter: "y" to
// OkCancel gives nothing, as does an empty line, and Ask then asks again.
std::optional<Answer> Parse(std::string reply, AskButtons buttons) {
  reply = ToLowerAscii(reply);
  bool yesNo = buttons == AskButtons::YesNo || buttons == AskButtons::YesNoCancel;
  bool cancel = buttons != AskButtons::YesNo && buttons != AskButtons::Ok;
  if (yesNo && (reply == "y" || reply == "yes"))
    return Answer::Yes;
  if (yesNo && (reply == "n" || reply == "no"))
    return Answer::No;
  if (!yesNo && (reply == "o" || reply == "ok"))
    return Answer::Ok;
  if (cancel && (reply == "c" || reply == "cancel"))
    return Answer::Cancel;
  return std::nullopt;
}

// Turns the terminal's echo off while it lives.
class NoEcho {
public:
  NoEcho() {
    if (tcgetattr(STDIN_FILENO, &m_saved) != 0)
      return;
    termios quiet = m_saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Remembered so that the destructor restores the settings only if they were really changed.
    m_on = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~NoEcho() {
    if (m_on)
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

private:
  termios m_saved{};
  bool m_on = false;
};

} // namespace

TerminalPrompter::TerminalPrompter(std::ostream& err, std::istream& in, AnswerPolicy policy, bool interactive,
                                   TerminalProgress* progress)
    : m_err(err), m_in(in), m_policy(policy), m_interactive(interactive), m_progress(progress) {}

void TerminalPrompter::Write(const std::string& text) {
  if (m_progress)
    m_progress->Clear();
  // Messages carry server replies and file names: nothing in them may steer the terminal.
  m_err << TerminalSafe(text, KeptLayout::Lines);
  // Ends the message's line, so that a choice prompt or a redrawn progress bar starts on a line of
  // its own.
  if (text.empty() || text.back() != '\n')
    m_err << '\n';
  m_err.flush();
}

void TerminalPrompter::Message(const std::string& text, MessageIcon) { Write(text); }

std::optional<std::string> TerminalPrompter::AskSecret(const std::string& prompt) {
  if (!isatty(STDIN_FILENO))
    return std::nullopt;
  if (m_progress)
    m_progress->Clear();
  std::string secret;
  bool read = false;
  {
    // Echo goes off before the prompt shows: turning it off flushes the input, which
    // would lose a secret typed (or pasted) as soon as the prompt appeared.
    NoEcho quiet;
    m_err << TerminalSafe(prompt) << std::flush;
    read = static_cast<bool>(std::getline(m_in, secret));
  }
  // The Enter that ended the secret was not echoed, so the cursor is still behind the prompt.
  m_err << std::endl;
  // End of input gives nothing, while a bare Enter gives an empty secret; callers can tell the two
  // apart.
  if (!read)
    return std::nullopt;
  if (!secret.empty() && secret.back() == '\r')
    secret.pop_back();
  return secret;
}

Answer TerminalPrompter::Ask(const std::string& text, AskButtons buttons) {
  Write(text);
  if (buttons == AskButtons::Ok)
    return Answer::Ok;
  if (m_policy != AnswerPolicy::Ask) {
    Answer answer = m_policy == AnswerPolicy::Yes ? Positive(buttons) : Safe(buttons);
    m_err << "-> " << Name(answer) << (m_policy == AnswerPolicy::Yes ? " (--yes)" : " (--no)") << std::endl;
    return answer;
  }
  if (m_interactive) {
    std::string reply;
    while (true) {
      m_err << Choices(buttons) << "? " << std::flush;
      // End of input leaves the loop; otherwise an unrecognised reply would be asked about
      // forever.
      if (!std::getline(m_in, reply))
        break;
      if (std::optional<Answer> answer = Parse(reply, buttons))
        return *answer;
    }
  }
  // Reached without a terminal or when the input ended before a valid reply.
  Answer answer = Safe(buttons);
  m_err << "-> " << Name(answer) << (m_interactive ? " (no answer given" : " (no terminal to ask")
        << "; --yes or --no answers)" << std::endl;
  return answer;
}

} // namespace brimfold::cli
