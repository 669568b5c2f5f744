#pragma once

#include "base/Prompter.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace brimfold::ui {

// The FTP manager's message box: a first button with a caption of the caller's
// choice, "Cancel" and "View session log", which opens the browser view's log
// over the prompt and leaves the prompt open. Accepted means the first button.
class JFtpPrompt : public QDialog {
  Q_OBJECT
public:
  using ShowLogFn = std::function<void(QWidget* parent)>;
  JFtpPrompt(const QString& title, const QString& firstButton, const QString& message, ShowLogFn showLog,
             QWidget* parent = nullptr);

  QPushButton* FirstButton() const { return m_first; }
  QPushButton* LogButton() const { return m_log; }

private:
  QPushButton* m_first;
  QPushButton* m_log;
};

// Shows the FTP manager's prompts as JFtpPrompt. The log function is asked at
// each prompt, so the button works only while a browser view is shown.
class FtpPrompter : public Prompter {
public:
  using LogSource = std::function<JFtpPrompt::ShowLogFn()>;
  FtpPrompter(QWidget* parent, LogSource logSource);

  void Message(const std::string& text, MessageIcon icon) override;
  Answer Ask(const std::string& text, AskButtons buttons) override;

private:
  QWidget* m_parent;
  LogSource m_logSource;
};

} // namespace brimfold::ui
