#pragma once

#include "tools/SpellOptions.h"

#include <QDialog>

#include <filesystem>
#include <vector>

class QCheckBox;
class QPlainTextEdit;

namespace brimfold::ui {

// "Spell check options...": one check box per option of the checker.
class JSpellOptionsDlg : public QDialog {
  Q_OBJECT

public:
  explicit JSpellOptionsDlg(const tools::SpellOptions& options, QWidget* parent = nullptr);
  tools::SpellOptions Options() const;

private:
  tools::SpellOptions m_options;
  std::vector<QCheckBox*> m_boxes; // in the order of the option table
};

// "Edit personal dictionary...": the words of the user dictionary, one a line.
class JUserDictionaryDlg : public QDialog {
  Q_OBJECT

public:
  explicit JUserDictionaryDlg(std::filesystem::path file, QWidget* parent = nullptr);
  // Writes the edited words back; false when the file cannot be written.
  bool Save() const;

private:
  std::filesystem::path m_file;
  QPlainTextEdit* m_words = nullptr;
};

} // namespace brimfold::ui
