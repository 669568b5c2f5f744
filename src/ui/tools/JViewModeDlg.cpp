#include "tools/JViewModeDlg.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace brimfold::ui {

namespace {

QToolButton* ModeButton(const QString& text, const QString& icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setIcon(QIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setCheckable(true);
  button->setToolTip(tip);
  // Reached by the keyboard; a click leaves the focus in the page.
  button->setFocusPolicy(Qt::TabFocus);
  button->setMinimumWidth(84);
  return button;
}

} // namespace

QString JViewModeDlg::EditTip() { return QStringLiteral("Makes the HTML page editable"); }

// The preview is the web engine that browsers are made of, so it shows the page as a browser does.
QString JViewModeDlg::PreviewTip() {
  return QStringLiteral("Allows you to preview the web page as it will appear in a web browser");
}

QString JViewModeDlg::PhoneTip() {
  return QStringLiteral("Previews the web page, and beside it the page as a phone shows it");
}

JViewModeDlg::JViewModeDlg(QWidget* parent)
    : QWidget(parent),
      m_edit(ModeButton(QStringLiteral("Edit"), QStringLiteral(":/brimfold/icons/edit.svg"),
                        EditTip(), this)),
      m_preview(ModeButton(QStringLiteral("Preview"), QStringLiteral(":/brimfold/icons/preview.svg"),
                           PreviewTip(), this)),
      m_phone(ModeButton(QStringLiteral("Phone"), QStringLiteral(":/brimfold/icons/phone.svg"),
                         PhoneTip(), this)) {
  setObjectName(QStringLiteral("JViewModeDlg"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  layout->addWidget(m_edit);
  layout->addWidget(m_preview);
  layout->addWidget(m_phone);
  m_edit->setChecked(true);
  // The buttons check themselves only through SetPreview: a press is a request.
  connect(m_edit, &QToolButton::clicked, this, [this] {
    SetPreview(m_isPreview, m_isPhone);
    emit EditPressed();
  });
  connect(m_preview, &QToolButton::clicked, this, [this] {
    SetPreview(m_isPreview, m_isPhone);
    emit PreviewPressed();
  });
  connect(m_phone, &QToolButton::clicked, this, [this] {
    SetPreview(m_isPreview, m_isPhone);
    emit PhonePressed();
  });
}

bool JViewModeDlg::IsPreview() const { return m_isPreview; }

void JViewModeDlg::SetPreview(bool preview, bool phone) {
  m_isPreview = preview;
  m_isPhone = preview && phone;
  m_edit->setChecked(!preview);
  m_preview->setChecked(preview && !m_isPhone);
  m_phone->setChecked(m_isPhone);
}

} // namespace brimfold::ui
