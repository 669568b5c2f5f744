#pragma once

#include "JSpellDlg.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "tools/DictionaryList.h"
#include "tools/SpellChecker.h"
#include "tools/SpellOptions.h"

#include <QMenu>
#include <QObject>

#include <memory>
#include <optional>

class QWidget;

namespace brimfold::ui {

// What the edit bar keeps for spelling: the checker with its dictionary list and
// options (read at construction, the options written back to the profile at
// destruction), the reused dialog and the options menu of the arrow button.
class SpellingTools : public QObject {
  Q_OBJECT

public:
  // `parent` (the edit bar) is the window the dialog and the menu open over.
  SpellingTools(const JSettings& settings, tools::ProfileStore& profile, Prompter& prompter, QWidget* parent);
  ~SpellingTools() override;

  // The spell check command: checks the page or the selection through the
  // dialog. False when no check could start (one runs already, or no dictionary).
  bool CheckPage(page::Document& doc, const std::optional<tools::TextSelection>& selection = {});

  JSpellDlg& Dialog() { return *m_dialog; }
  tools::SpellChecker& Checker() { return m_checker; }
  const std::optional<tools::DictionaryList>& Dictionaries() const { return m_list; }

  // The options menu, brought up to date each time it is about to show; PopUpOptionsMenu
  // opens it at the arrow button's lower-left corner.
  QMenu& OptionsMenu() { return *m_menu; }
  void PopUpOptionsMenu(const QWidget& arrowButton);

  // The menu's commands.
  void ChooseDictionary(std::size_t index);
  void EditOptions();
  void EditUserDictionary();

private:
  void BuildMenu();
  // Brings the dictionary entries and their check mark up to date.
  void RefreshMenu();

  const JSettings& m_settings;
  tools::ProfileStore& m_profile;
  Prompter& m_prompter;
  QWidget* m_parent;
  tools::SpellChecker m_checker;
  std::optional<tools::DictionaryList> m_list;
  std::unique_ptr<JSpellDlg> m_dialog;
  std::unique_ptr<QMenu> m_menu;
  QAction* m_editUser = nullptr;
  QMenu* m_languages = nullptr;
};

} // namespace brimfold::ui
