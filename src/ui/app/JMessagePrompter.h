#pragma once

#include "base/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace brimfold::ui {

// Tells and asks the user in message boxes over the main window.
class JMessagePrompter : public Prompter {
public:
  void SetParent(QWidget* parent) { m_parent = parent; }
  void Message(const std::string& text, MessageIcon icon) override;
  Answer Ask(const std::string& text, AskButtons buttons) override;

private:
  QPointer<QWidget> m_parent;
};

} // namespace brimfold::ui
