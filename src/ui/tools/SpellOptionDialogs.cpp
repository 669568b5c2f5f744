/*
 * Builds two dialogs that edit a copy: one maps check boxes onto the option table, the other a
 * text box onto a word file. Accepting either one stores nothing by itself. The caller fetches the
 * result with Options() or writes it with Save() while the dialog still exists.
 */
#include "SpellOptionDialogs.h"

#include "base/FileIo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace brimfold::ui {
namespace {

// "IgnoreAllCapsWords" -> "Ignore all caps words".
QString OptionLabel(std::string_view profileName) {
  // Each capital after the first character starts a new word, so a run is split letter by letter:
  // "URL" gives "U r l".
  QString label;
  for (const char c : profileName) {
    const QChar ch = QLatin1Char(c);
    if (ch.isUpper() && !label.isEmpty())
      label += QLatin1Char(' ') + ch.toLower();
    else
      label += ch;
  }
  return label;
}

QDialogButtonBox* OkCancel(QDialog& dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

} // namespace

JSpellOptionsDlg::JSpellOptionsDlg(const tools::SpellOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options) {
  setWindowTitle(tr("Spell check options"));
  auto* layout = new QVBoxLayout(this);
  // Options() pairs boxes with table entries by position, so exactly one box must be added per
  // entry, in this order.
  for (const tools::SpellOptionInfo& info : tools::SpellOptionTable()) {
    auto* box = new QCheckBox(OptionLabel(info.profileName), this);
    box->setChecked(options.*info.member);
    layout->addWidget(box);
    m_boxes.push_back(box);
  }
  layout->addWidget(OkCancel(*this));
}

tools::SpellOptions JSpellOptionsDlg::Options() const {
  // Starting from the stored copy keeps the value of a field that the table does not list.
  tools::SpellOptions options = m_options;
  std::size_t i = 0;
  for (const tools::SpellOptionInfo& info : tools::SpellOptionTable()) options.*info.member = m_boxes[i++]->isChecked();
  return options;
}

JUserDictionaryDlg::JUserDictionaryDlg(std::filesystem::path file, QWidget* parent)
    : QDialog(parent), m_file(std::move(file)) {
  setWindowTitle(tr("Personal dictionary"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Words, one a line:"), this));
  m_words = new QPlainTextEdit(this);
  if (const auto text = ReadWholeFile(m_file)) m_words->setPlainText(QString::fromStdString(*text));
  layout->addWidget(m_words);
  layout->addWidget(OkCancel(*this));
  resize(320, 360);
}

bool JUserDictionaryDlg::Save() const {
  // Blank lines go and the rest is trimmed: " lamp ", "" and "oak" are written as "lamp\noak\n".
  // With no words left the file becomes empty.
  QStringList words;
  for (const QString& line : m_words->toPlainText().split(QLatin1Char('\n'))) {
    const QString word = line.trimmed();
    if (!word.isEmpty()) words << word;
  }
  std::string text = words.join(QLatin1Char('\n')).toStdString();
  if (!text.empty()) text += '\n';
  return WriteFileAtomically(m_file, text);
}

} // namespace brimfold::ui
