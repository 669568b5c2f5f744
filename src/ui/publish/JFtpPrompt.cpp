#include "JFtpPrompt.h"

#include "QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brimfold::ui {

namespace {
constexpr const char* kTransferComplete = "Your web page has been posted to the Internet!";
constexpr const char* kAbortPending = "Would you like to abort pending operations?";
} // namespace

JFtpPrompt::JFtpPrompt(const QString& title, const QString& firstButton, const QString& message,
                       ShowLogFn showLog, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("JFtpPrompt"));
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  text->setMinimumWidth(420);

  m_first = new QPushButton(firstButton, this);
  m_first->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_log = new QPushButton(QStringLiteral("View session log"), this);
  m_log->setEnabled(static_cast<bool>(showLog));
  connect(m_first, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_log, &QPushButton::clicked, this, [this, showLog] {
    if (showLog)
      showLog(this);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_first);
  buttons->addWidget(cancel);
  buttons->addStretch();
  buttons->addWidget(m_log);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}

FtpPrompter::FtpPrompter(QWidget* parent, LogSource logSource)
    : m_parent(parent), m_logSource(std::move(logSource)) {}

void FtpPrompter::Message(const std::string& text, MessageIcon icon) {
  const QString title = text == kTransferComplete          ? QStringLiteral("Transfer complete")
                        : icon == MessageIcon::Warning     ? QStringLiteral("Warning")
                        : icon == MessageIcon::Information ? QStringLiteral("Information")
                                                           : QStringLiteral("Error");
  JFtpPrompt prompt(title, QStringLiteral("OK"), ToQ(text), m_logSource ? m_logSource() : nullptr, m_parent);
  prompt.exec();
}

Answer FtpPrompter::Ask(const std::string& text, AskButtons buttons) {
  const bool abort = text.find(kAbortPending) != std::string::npos;
  const bool yesNo = buttons == AskButtons::YesNo || buttons == AskButtons::YesNoCancel;
  JFtpPrompt prompt(abort ? QStringLiteral("Error") : QStringLiteral("Warning"),
                    abort ? QStringLiteral("Abort") : yesNo ? QStringLiteral("Yes") : QStringLiteral("OK"), ToQ(text),
                    m_logSource ? m_logSource() : nullptr, m_parent);
  const bool first = prompt.exec() == QDialog::Accepted;
  if (yesNo)
    return first ? Answer::Yes : Answer::No;
  return first ? Answer::Ok : Answer::Cancel;
}

} // namespace brimfold::ui
