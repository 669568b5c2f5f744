/*
 * Edits the alt text of one picture at a time: Show loads a picture or none, and a finished change
 * goes out through TextChosen under that picture's name.
 */
#include "AltTextField.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brimfold::ui {

AltTextField::AltTextField(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(QStringLiteral("&Description for buyers who cannot see the picture:"), this)),
      m_edit(new QLineEdit(this)) {
  setObjectName(QStringLiteral("AltTextField"));
  m_edit->setObjectName(QStringLiteral("altText"));
  m_edit->setToolTip(QStringLiteral("The picture's alt text: read out by screen readers and shown where the picture "
                                    "does not load. Left empty, the page uses the photo's own description, its "
                                    "caption or its file name."));
  m_label->setBuddy(m_edit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_label);
  layout->addWidget(m_edit);
  connect(m_edit, &QLineEdit::editingFinished, this, [this] {
    // Qt also sends editingFinished when the focus merely leaves the field, so unchanged text is
    // not reported.
    if (!m_shown || m_edit->text().toStdString() == m_shown->text)
      return;
    // Stored before the signal, because a slot may call Show and replace m_shown.
    m_shown->text = m_edit->text().trimmed().toStdString();
    emit TextChosen(QString::fromStdString(m_shown->name), m_edit->text());
  });
  Show(std::nullopt);
}

void AltTextField::Show(const std::optional<Shown>& picture) {
  // Replaced before the field is disabled: disabling a focused field can raise editingFinished,
  // and the handler must then find no picture.
  m_shown = picture;
  m_edit->setEnabled(picture.has_value());
  m_label->setEnabled(picture.has_value());
  m_edit->setText(picture ? QString::fromStdString(picture->text) : QString());
  m_edit->setPlaceholderText(picture ? QString::fromStdString(picture->made)
                                     : QStringLiteral("Select one picture to describe it"));
}

} // namespace brimfold::ui
