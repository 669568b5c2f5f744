/*
 * Shows the FTP manager's messages and questions as modal dialogs and turns the button pressed
 * into the answer its caller expects. FtpPrompter builds a new dialog on the stack for each call,
 * runs it with exec and reads the result before the dialog goes away. Titles and button captions
 * follow from the message text, the icon and the requested buttons. The overwrite question is the
 * exception: its dialog records the answer itself, because accepted or rejected cannot tell three
 * buttons apart.
 */
#include "JFtpPrompt.h"

#include "QtText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace brimfold::ui {

namespace {
// These two texts are matched against incoming messages to choose titles and captions, the first
// as a whole and the second as a part. They must stay identical to the wording the callers send,
// or those prompts fall back to the general titles.
constexpr const char* kTransferComplete = "Your web page has been posted to the Internet!";
constexpr const char* kAbortPending = "Would you like to abort pending operations?";
} // namespace

JFtpPrompt::JFtpPrompt(const QString& title, const QString& firstButton, const QString& message,
                       ShowLogFn showLog, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("JFtpPrompt"));
  // Created without a parent because setWidget below hands the label to the scroll area, which
  // then owns it.
  auto* text = new QLabel(message);
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  // A label otherwise guesses from its content whether it is rich text; plain text shows file
  // names containing tags literally.
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A long list of files that did not arrive scrolls inside a window that fits the screen.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("messageScroll"));
  scroll->setWidget(text);
  // The label follows the width of the viewport and wraps there, which is why no horizontal scroll
  // bar is needed.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Adding the width of a scroll bar leaves about 420 pixels for the text when the vertical bar
  // appears.
  scroll->setMinimumWidth(420 + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The cap is nine tenths of the usable height: 1000 pixels allow a window of 900. Without any
  // screen the pointer is null and no cap is set.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    setMaximumHeight(screen->availableGeometry().height() * 9 / 10);

  m_first = new QPushButton(firstButton, this);
  m_first->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_log = new QPushButton(QStringLiteral("View session log"), this);
  m_log->setEnabled(static_cast<bool>(showLog));
  connect(m_first, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The lambda holds its own copy of showLog, so the function lives as long as the connection.
  // Passing `this` makes the prompt the parent of the log window.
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
  // The stretch factor gives spare height to the message, while the button row keeps its own.
  layout->addWidget(scroll, 1);
  layout->addLayout(buttons);
}

JOverwritePrompt::JOverwritePrompt(const QString& message, const QString& renamed, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("File exists"));
  setObjectName(QStringLiteral("JOverwritePrompt"));
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("message"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  text->setMinimumWidth(420);
  m_forAll = new QCheckBox(QStringLiteral("Do the same for the other items that exist already"), this);
  m_forAll->setObjectName(QStringLiteral("forAll"));
  m_overwrite = new QPushButton(QStringLiteral("Overwrite"), this);
  m_skip = new QPushButton(QStringLiteral("Skip"), this);
  m_rename = new QPushButton(QStringLiteral("Rename"), this);
  // Nothing is lost by the default.
  m_skip->setDefault(true);
  // Ties each button to its answer, so one loop can both lay out and connect them; the order here
  // is the order on screen.
  const std::pair<QPushButton*, OverwriteAnswer> buttons[] = {
      {m_overwrite, OverwriteAnswer::Overwrite}, {m_skip, OverwriteAnswer::Skip}, {m_rename, OverwriteAnswer::Rename}};
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& [button, answer] : buttons) {
    row->addWidget(button);
    // The answer is copied into the lambda because the array is gone by the time a button is
    // clicked. The choice is stored before accept ends exec, since the caller reads it straight
    // afterwards. Closing the window does not come through here, so m_choice keeps its initial
    // value.
    connect(button, &QPushButton::clicked, this, [this, answer = answer] {
      m_choice = {answer, m_forAll->isChecked()};
      accept();
    });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  auto* renaming = new QLabel(QStringLiteral("Rename keeps both: the new copy is called \"%1\".").arg(renamed), this);
  renaming->setTextFormat(Qt::PlainText); // names come from the server
  layout->addWidget(renaming);
  layout->addWidget(m_forAll);
  layout->addLayout(row);
}

// Skip also serves as the result for a value outside the enumeration, so the pointer returned is
// never null.
QPushButton* JOverwritePrompt::Button(OverwriteAnswer answer) const {
  switch (answer) {
  case OverwriteAnswer::Overwrite: return m_overwrite;
  case OverwriteAnswer::Rename: return m_rename;
  case OverwriteAnswer::Skip: break;
  }
  return m_skip;
}

FtpPrompter::FtpPrompter(QWidget* parent, LogSource logSource)
    : m_parent(parent), m_logSource(std::move(logSource)) {}

void FtpPrompter::Message(const std::string& text, MessageIcon icon) {
  // The transfer text is tested first and so gets its own title whatever the icon; an icon that is
  // neither Warning nor Information gives "Error".
  const QString title = text == kTransferComplete          ? QStringLiteral("Transfer complete")
                        : icon == MessageIcon::Warning     ? QStringLiteral("Warning")
                        : icon == MessageIcon::Information ? QStringLiteral("Information")
                                                           : QStringLiteral("Error");
  // Calling an empty std::function throws, so the source is tested first. Without a source the
  // prompt gets an empty log function and disables its log button. The result of exec is ignored,
  // as a message has no answer to return.
  JFtpPrompt prompt(title, QStringLiteral("OK"), ToQ(text), m_logSource ? m_logSource() : nullptr, m_parent);
  prompt.exec();
}

Answer FtpPrompter::Ask(const std::string& text, AskButtons buttons) {
  // Searched for as a part, because the question may follow other text in the same message. It
  // changes only the title and the first button's caption, not the answer returned.
  const bool abort = text.find(kAbortPending) != std::string::npos;
  const bool yesNo = buttons == AskButtons::YesNo || buttons == AskButtons::YesNoCancel;
  JFtpPrompt prompt(abort ? QStringLiteral("Error") : QStringLiteral("Warning"),
                    abort ? QStringLiteral("Abort") : yesNo ? QStringLiteral("Yes") : QStringLiteral("OK"), ToQ(text),
                    m_logSource ? m_logSource() : nullptr, m_parent);
  const bool first = prompt.exec() == QDialog::Accepted;
  // The prompt has two outcomes, so Cancel, Escape and closing the window all count as No for both
  // yes/no sets and as Cancel for the others. Pressing "Abort" on an OK/Cancel question therefore
  // returns Ok.
  if (yesNo)
    return first ? Answer::Yes : Answer::No;
  return first ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> FtpPrompter::AskSecret(const std::string& prompt) {
  bool ok = false;
  const QString typed = QInputDialog::getText(m_parent, QStringLiteral("Key passphrase"), ToQ(prompt),
                                              QLineEdit::Password, QString(), &ok);
  // `ok` separates Cancel from an empty entry: confirming an empty field returns an empty string,
  // not nullopt.
  return ok ? std::optional<std::string>(FromQ(typed)) : std::nullopt;
}

OverwriteChoice FtpPrompter::AskOverwrite(const std::string& text, const std::string& renamed) {
  JOverwritePrompt prompt(ToQ(text), ToQ(renamed), m_parent);
  // The return value is not needed, because Choice carries the answer however the dialog was
  // ended.
  prompt.exec();
  return prompt.Choice();
}

} // namespace brimfold::ui
