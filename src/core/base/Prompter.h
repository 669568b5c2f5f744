#pragma once

#include <string>

namespace brimfold {

enum class MessageIcon { Information, Warning, Error, Question };
enum class AskButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// Everything the core must tell or ask the user goes through this: the desktop
// application shows message boxes, the command-line tool writes to the terminal,
// tests script the answers and record the texts.
class Prompter {
public:
  virtual ~Prompter() = default;
  virtual void Message(const std::string& text, MessageIcon icon) = 0;
  virtual Answer Ask(const std::string& text, AskButtons buttons) = 0;
};

} // namespace brimfold
