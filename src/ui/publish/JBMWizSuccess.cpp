/*
 * Shows a closing text for a new bookmark and offers the follow-up actions that fit it.
 * ChooseSuccessLayout decides from the record which text file is read and which extra buttons
 * appear. ManualEdit writes straight into the caller's record, so that record must outlive the
 * dialog.
 */
#include "JBMWizSuccess.h"

#include "JEditBookMarkDlg.h"
#include "QtText.h"
#include "base/FileIo.h"
#include "publish/WizardSuccess.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace brimfold::ui {

JBMWizSuccess::JBMWizSuccess(ServerBookmark& record, PublishServices services, ManualEditSaved saved,
                             QWidget* parent)
    : QDialog(parent), m_record(record), m_services(std::move(services)), m_saved(std::move(saved)) {
  setObjectName(QStringLiteral("JBMWizSuccess"));
  setWindowTitle(QStringLiteral("Bookmark creation successful"));
  const WizardSuccessLayout look = ChooseSuccessLayout(m_record);

  m_text = new QTextBrowser(this);
  // Links in the text don't navigate, which would replace it.
  m_text->setOpenLinks(false);
  QPalette palette = m_text->palette();
  // The text takes the button colour as background, so it looks like part of the dialog.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  m_text->setPalette(palette);
  // Reads through m_services because the parameter has already been moved from. A missing file
  // leaves the text empty.
  std::string html =
      ReadWholeFile(std::filesystem::path(m_services.settings.GetBm_Wiz_RTF_Dir()) / look.textFile).value_or("");
  if (look.replaceNoInformation)
    html = ReplaceNoInformation(html, m_record.extraInfo);
  m_text->setHtml(ToQ(html));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_support = new QPushButton(QStringLiteral("Your ISP's support page"), this);
  m_support->setVisible(look.showSupportPage);
  m_manualEdit = new QPushButton(QStringLiteral("Manually edit bookmark"), this);
  m_manualEdit->setVisible(look.showManualEdit);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_support, &QPushButton::clicked, this, [this] {
    // Only web addresses are handed to the desktop; the field comes from a preset file.
    const QUrl url(ToQ(m_record.supportPage));
    if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))
      QDesktopServices::openUrl(url);
  });
  connect(m_manualEdit, &QPushButton::clicked, this, &JBMWizSuccess::ManualEdit);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  buttons->addWidget(m_support);
  buttons->addWidget(m_manualEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text, 1);
  layout->addLayout(buttons);
  resize(560, 360);
}

// The record changes only when the editor is accepted. The change is made at once, so cancelling
// this dialog afterwards doesn't undo it; the saved callback, if given, then receives the updated
// record.
void JBMWizSuccess::ManualEdit() {
  const JStringCipher cipher = m_services.Cipher();
  JEditBookMarkDlg editor(BookmarkEditor(m_record, BookmarkEditor::Mode::Existing, cipher),
                          [](const std::string&) { return false; }, m_services.prompter, this);
  if (editor.exec() != QDialog::Accepted)
    return;
  ApplyManualEdit(m_record, editor.Result());
  if (m_saved)
    m_saved(m_record);
}

} // namespace brimfold::ui
