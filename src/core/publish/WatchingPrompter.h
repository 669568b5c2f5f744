#pragma once

#include "base/Prompter.h"

#include <string>

namespace brimfold {

// Passes every text on to another prompter and notes whether a failure was
// reported: a message with the error icon, or a question that begins "Error".
// Work that only reports its failures to the user (the FTP manager's queue)
// is judged by this when it runs without a window.
class WatchingPrompter : public Prompter {
public:
  explicit WatchingPrompter(Prompter& inner) : m_inner(inner) {}

  void Message(const std::string& text, MessageIcon icon) override {
    if (icon == MessageIcon::Error || text.starts_with("Error") || text.starts_with("Fatal Error"))
      m_failed = true;
    m_inner.Message(text, icon);
  }
  Answer Ask(const std::string& text, AskButtons buttons) override {
    if (text.starts_with("Error"))
      m_failed = true;
    return m_inner.Ask(text, buttons);
  }

  bool FailureSeen() const { return m_failed; }
  void Reset() { m_failed = false; }

private:
  Prompter& m_inner;
  bool m_failed = false;
};

} // namespace brimfold
