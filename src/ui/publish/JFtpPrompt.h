#pragma once

#include "base/Prompter.h"
#include "publish/FtpBrowserRules.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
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

// The question before a transfer overwrites something: Overwrite, Skip or
// Rename (the new copy gets `renamed`), and "for all" for the rest of the
// transfer. Closing the window skips.
class JOverwritePrompt : public QDialog {
  Q_OBJECT
public:
  JOverwritePrompt(const QString& message, const QString& renamed, QWidget* parent = nullptr);

  OverwriteChoice Choice() const { return m_choice; }
  QPushButton* Button(OverwriteAnswer answer) const;
  QCheckBox* ForAll() const { return m_forAll; }

private:
  OverwriteChoice m_choice;
  QPushButton* m_overwrite;
  QPushButton* m_skip;
  QPushButton* m_rename;
  QCheckBox* m_forAll;
};

// Shows the FTP manager's prompts as JFtpPrompt. The log function is asked at
// each prompt, so the button works only while a browser view is shown.
class FtpPrompter : public Prompter {
public:
  using LogSource = std::function<JFtpPrompt::ShowLogFn()>;
  FtpPrompter(QWidget* parent, LogSource logSource);

  void Message(const std::string& text, MessageIcon icon) override;
  Answer Ask(const std::string& text, AskButtons buttons) override;
  // The FTP manager's overwrite question (JFtpManager::SetOverwriteQuestion).
  OverwriteChoice AskOverwrite(const std::string& text, const std::string& renamed);
  // The FTP manager's question for a key's passphrase, typed hidden; nothing on Cancel.
  std::optional<std::string> AskSecret(const std::string& prompt);

private:
  QWidget* m_parent;
  LogSource m_logSource;
};

} // namespace brimfold::ui
