#pragma once

#include "DialogPlacement.h"
#include "base/Prompter.h"
#include "page/DomDocument.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellChecker.h"

#include <QDialog>

#include <memory>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace brimfold::ui {

// "Spell check web page": walks the words of a page (or of a selection) with
// the spelling checker and shows each problem; its buttons answer the problem
// and go on to the next one. It is modal while a check runs but never blocks
// its caller: StartCheck returns at once, and CheckFinished tells the end.
// Corrections are written into the given document; the page view saves and
// reloads the page when CheckFinished says it changed.
class JSpellDlg : public QDialog {
  Q_OBJECT

public:
  JSpellDlg(tools::SpellChecker& checker, Prompter& prompter, tools::ProfileStore& profile,
            QWidget* parent = nullptr);
  ~JSpellDlg() override;

  // Starts a check of `doc`, or of the words touched by `selection`. With no
  // problem at all the dialog never shows and the check finishes at once.
  // False (nothing started) while another check runs.
  bool StartCheck(page::Document& doc, const std::optional<tools::TextSelection>& selection = {});
  bool IsChecking() const { return m_check != nullptr; }
  // The message that the check is complete comes once the page shows its
  // corrections: after a check that changed the page, `whenShown` is given the
  // telling of it to run when the page has been shown again. Without one it is told at once.
  void SetWhenPageShown(std::function<void(std::function<void()> tell)> whenShown) {
    m_whenShown = std::move(whenShown);
  }

  // Selects the word on show in the page and tells where it shows on the screen (null
  // when it cannot), scrolled out from under `clearOf` (the shown dialog) where the page can.
  using WordLocator = std::function<void(const std::vector<tools::TextPiece>& pieces, std::optional<QRect> clearOf,
                                         std::function<void(std::optional<TargetOnScreen>)> found)>;
  // Without a locator the dialog shows at once, where it was left.
  void SetWordLocator(WordLocator locate) { m_locate = std::move(locate); }

  // The problem on show, as the dialog's fields hold it.
  QString ProblemLabel() const;
  QString ProblemWord() const;
  QString ChangeTo() const;
  void SetChangeTo(const QString& text);
  QStringList Suggestions() const;

public slots:
  void Ignore();
  void IgnoreAll();
  void Add();
  void Change();
  void ChangeAll();
  // Cancel stops the whole check; changes made before stay in the page.
  void reject() override;

signals:
  // The dialog shows the problem of a new word (which the locator has selected in the page).
  void WordShown(const std::vector<tools::TextPiece>& pieces);
  // The check is over (done or cancelled); `pageChanged` when a word was replaced or deleted.
  void CheckFinished(bool pageChanged);

private:
  void AnswerAndGoOn(tools::SpellAnswer answer);
  void GoOn();
  void ShowProblem();
  // Shows the dialog clear of the word (when it is known), or keeps it clear of it.
  void ShowAtWord(const std::optional<TargetOnScreen>& word);
  void EndCheck();
  void SuggestionClicked(QListWidgetItem* item);

  tools::SpellChecker& m_checker;
  Prompter& m_prompter;
  tools::ProfileStore& m_profile;
  std::unique_ptr<tools::PageSpellCheck> m_check;
  bool m_pageChanged = false;
  std::function<void(std::function<void()> tell)> m_whenShown;
  WordLocator m_locate;
  DialogPlacer m_place{"SpellCheckDlg", Beside::AboveOrBelow};
  // Counts the words shown, so that the place of a word already left is not acted on.
  int m_wordsShown = 0;

  QLabel* m_label = nullptr;
  QLineEdit* m_word = nullptr;
  QLineEdit* m_changeTo = nullptr;
  QListWidget* m_suggestions = nullptr;
};

} // namespace brimfold::ui
