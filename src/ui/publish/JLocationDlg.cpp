/*
 * Asks for a sub-folder and shows the full server folder that results from it. The root is cleaned
 * once at the start; after that each change of the text runs Update, which cleans the input, joins
 * it to the root and refreshes the label. The caller reads the results from the getters, which
 * hold values after Cancel as well, so the dialog's result has to be checked first.
 */
#include "JLocationDlg.h"

#include "publish/ServerPath.h"

#include "QtText.h"
#include "publish/WebFolder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brimfold::ui {

JLocationDlg::JLocationDlg(const std::string& root, const std::string& proposed, QWidget* parent)
    : QDialog(parent), m_root(CleanLocationRoot(root)), m_target(m_root) {
  setWindowTitle(QStringLiteral("Specify web folder"));
  setObjectName(QStringLiteral("JLocationDlg"));

  auto* frame = new QGroupBox(this);
  auto* hint = new QLabel(
      QStringLiteral("Specify folder location to help you organize your web files. Leave blank to upload to root folder."),
      frame);
  hint->setWordWrap(true);
  m_edit = new QLineEdit(frame);
  m_edit->setObjectName(QStringLiteral("subFolder"));
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(hint);
  frameLayout->addWidget(m_edit);

  auto* placed = new QLabel(QStringLiteral("Your page will be placed in:"), this);
  m_targetLabel = new QLabel(ToQ(WithSlashes(m_root)), this);
  m_targetLabel->setObjectName(QStringLiteral("target"));
  // A label guesses the format by default; a folder name that looks like markup would then be
  // rendered and not shown as typed.
  m_targetLabel->setTextFormat(Qt::PlainText);
  QFont bold = m_targetLabel->font();
  bold.setBold(true);
  m_targetLabel->setFont(bold);

  m_everything = new QCheckBox(QStringLiteral("Send every file again, also those the server has as they were sent"),
                               this);
  m_everything->setObjectName(QStringLiteral("everything"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(placed);
  layout->addWidget(m_targetLabel);
  layout->addWidget(frame);
  layout->addWidget(m_everything);
  layout->addWidget(buttons);
  setMinimumWidth(440);

  // Connected before the proposed text is set, so that setText runs Update and fills the
  // sub-folder and target. With nothing proposed, both already fit: an empty sub-folder and the
  // root itself.
  connect(m_edit, &QLineEdit::textChanged, this, &JLocationDlg::Update);
  const std::string first = CleanProposedSubFolder(proposed);
  if (!first.empty())
    m_edit->setText(ToQ(first));
  m_edit->setFocus();
}

bool JLocationDlg::SendEverything() const { return m_everything->isChecked(); }

void JLocationDlg::Update(const QString& typed) {
  // The cleaned text is not written back to the field, so the cursor stays put while typing; the
  // label shows what will be used.
  m_sub = CleanTypedSubFolder(FromQ(typed));
  m_target = LocationTarget(m_root, m_sub);
  m_targetLabel->setText(ToQ(WithSlashes(m_target)));
}

} // namespace brimfold::ui
