/*
 * Ties one spell checker to the check dialog, the options menu and the profile. Construction sets
 * the checker up and then builds the menu from the resulting dictionary list. The menu's commands
 * change that same checker, and the next check works with it. The dialog gets the checker by
 * reference, so the checker is declared before it and outlives it.
 */
#include "SpellingTools.h"

#include "SpellOptionDialogs.h"

#include "tools/SpellingSetup.h"

#include <QWidget>

namespace brimfold::ui {

SpellingTools::SpellingTools(const JSettings& settings, tools::ProfileStore& profile, Prompter& prompter,
                             QWidget* parent)
    : QObject(parent), m_settings(settings), m_profile(profile), m_prompter(prompter), m_parent(parent),
      m_dialog(std::make_unique<JSpellDlg>(m_checker, prompter, profile, parent)),
      m_menu(std::make_unique<QMenu>(parent)) {
  // This must precede BuildMenu(), which fills the language entries from m_list at once.
  m_list = tools::SetUpSpelling(settings, m_checker, profile, prompter);
  BuildMenu();
}

SpellingTools::~SpellingTools() { tools::SaveSpellOptions(m_profile, m_checker.Options()); }

bool SpellingTools::CheckPage(page::Document& doc, const std::optional<tools::TextSelection>& selection) {
  // The dialog is reused, so a second request during a running check is turned away here.
  if (m_dialog->IsChecking()) return false;
  if (!m_checker.HasMainDictionary()) {
    m_prompter.Message("Error: No spelling dictionary could be loaded.", MessageIcon::Error);
    return false;
  }
  return m_dialog->StartCheck(doc, selection);
}

void SpellingTools::PopUpOptionsMenu(const QWidget& arrowButton) {
  m_menu->popup(arrowButton.mapToGlobal(arrowButton.rect().bottomLeft()));
}

void SpellingTools::BuildMenu() {
  connect(m_menu->addAction(tr("Spell check options...")), &QAction::triggered, this, &SpellingTools::EditOptions);
  m_editUser = m_menu->addAction(tr("Edit personal dictionary..."));
  connect(m_editUser, &QAction::triggered, this, &SpellingTools::EditUserDictionary);
  m_menu->addSeparator();
  m_languages = m_menu->addMenu(tr("Choose language"));
  connect(m_menu.get(), &QMenu::aboutToShow, this, &SpellingTools::RefreshMenu);
  RefreshMenu();
}

void SpellingTools::RefreshMenu() {
  m_editUser->setEnabled(m_checker.UserDictionary().has_value());
  // Clearing deletes the old entries with their connections, so no entry keeps an index into an
  // earlier list.
  m_languages->clear();
  if (m_list) {
    for (std::size_t i = 0; i < m_list->entries.size(); ++i) {
      QAction* entry = m_languages->addAction(QString::fromStdString(m_list->entries[i].name));
      entry->setCheckable(true);
      entry->setChecked(i == m_list->current);
      connect(entry, &QAction::triggered, this, [this, i] { ChooseDictionary(i); });
    }
  }
  m_languages->setEnabled(!m_languages->isEmpty());
}

void SpellingTools::ChooseDictionary(std::size_t index) {
  if (m_list) tools::ChooseDictionary(*m_list, index, m_checker, m_settings);
}

void SpellingTools::EditOptions() {
  auto* dialog = new JSpellOptionsDlg(m_checker.Options(), m_parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The deletion on close is deferred, so the dialog can still be read in this handler.
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    m_checker.SetOptions(dialog->Options());
    tools::SaveSpellOptions(m_profile, m_checker.Options());
  });
  // open() returns at once; the result arrives through the accepted signal.
  dialog->open();
}

void SpellingTools::EditUserDictionary() {
  const auto& file = m_checker.UserDictionary();
  if (!file) return;
  auto* dialog = new JUserDictionaryDlg(*file, m_parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // A copy, because the reference UserDictionary() returns may change once SetUserDictionary()
    // runs.
    const std::filesystem::path path = *m_checker.UserDictionary();
    if (!dialog->Save())
      m_prompter.Message("Error: Unable to save the personal dictionary : " + path.string(), MessageIcon::Error);
    m_checker.SetUserDictionary(path);
  });
  dialog->open();
}

} // namespace brimfold::ui
