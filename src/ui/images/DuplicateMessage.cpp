/*
 * Builds a dialog whose four buttons each end it with their own result code. The constructor
 * leaves both labels empty, so SetTexts has to run before the dialog is shown.
 */
#include "DuplicateMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brimfold::ui {

JDuplicateMessage::JDuplicateMessage(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Replace file :"), this));
  m_description = new QLabel(this);
  m_question = new QLabel(this);
  m_description->setWordWrap(true);
  m_question->setWordWrap(true);
  layout->addWidget(m_description);
  layout->addWidget(m_question);
  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, int> kinds[] = {{"Yes", Yes}, {"Yes to all", YesToAll}, {"No", No}, {"No to all", NoToAll}};
  for (const auto& [text, result] : kinds) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setObjectName(QString::fromLatin1(text));
    // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter could pick
    // an answer that nobody clicked.
    button->setAutoDefault(false);
    // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
    // Clicking "No" thus calls done(3), while Escape rejects the dialog and yields 0.
    int code = result;
    connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  setMinimumWidth(460);
}

void JDuplicateMessage::SetTexts(const std::string& caption, const std::string& description,
                                 const std::string& question) {
  setWindowTitle(QString::fromStdString(caption));
  m_description->setText(QString::fromStdString(description));
  m_question->setText(QString::fromStdString(question));
}

QString JDuplicateMessage::Description() const { return m_description->text(); }
QString JDuplicateMessage::Question() const { return m_question->text(); }

} // namespace brimfold::ui
