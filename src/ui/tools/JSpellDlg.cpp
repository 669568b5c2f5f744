/*
 * Drives a spelling check one problem at a time without blocking the caller. StartCheck creates
 * the check and GoOn moves it to the next problem, which ShowProblem puts into the fields; a
 * button then sends its answer through AnswerAndGoOn, which calls GoOn again until EndCheck closes
 * the round. m_check exists just while a check runs and guards the entry points. Finding the word
 * on the screen may take time, so the dialog is placed in a callback that first makes sure its
 * word is still the current one.
 */
#include "JSpellDlg.h"

#include "WaitCursor.h"
#include "WindowPlacement.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brimfold::ui {
namespace {

QString FromStd(const std::string& text) { return QString::fromStdString(text); }


} // namespace

JSpellDlg::JSpellDlg(tools::SpellChecker& checker, Prompter& prompter, tools::ProfileStore& profile,
                     QWidget* parent)
    : QDialog(parent), m_checker(checker), m_prompter(prompter), m_profile(profile) {
  setWindowTitle(tr("Spell check web page"));
  setModal(true);

  m_label = new QLabel(tr("Not in dictionary:"), this);
  m_word = new QLineEdit(this);
  m_word->setReadOnly(true);
  m_changeTo = new QLineEdit(this);
  m_suggestions = new QListWidget(this);
  auto* changeLabel = new QLabel(tr("Change To:"), this);
  changeLabel->setBuddy(m_changeTo);
  auto* suggestionsLabel = new QLabel(tr("Suggestions:"), this);
  suggestionsLabel->setBuddy(m_suggestions);

  auto* fields = new QGridLayout;
  fields->addWidget(m_label, 0, 0);
  fields->addWidget(m_word, 0, 1);
  fields->addWidget(changeLabel, 1, 0);
  fields->addWidget(m_changeTo, 1, 1);
  fields->addWidget(suggestionsLabel, 2, 0, Qt::AlignTop);
  fields->addWidget(m_suggestions, 2, 1);

  auto* buttons = new QVBoxLayout;
  // Auto-default is off so that Enter stays with the one default button, Change, whichever button
  // was used last. The button is returned so that the caller can mark it as the default.
  const auto addButton = [&](const QString& text, auto slot) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    buttons->addWidget(button);
    return button;
  };
  addButton(tr("&Ignore"), &JSpellDlg::Ignore);
  addButton(tr("I&gnore All"), &JSpellDlg::IgnoreAll);
  addButton(tr("&Add"), &JSpellDlg::Add);
  addButton(tr("&Change"), &JSpellDlg::Change)->setDefault(true);
  addButton(tr("C&hange All"), &JSpellDlg::ChangeAll);
  buttons->addStretch();
  addButton(tr("Cancel"), &JSpellDlg::reject);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);
  resize(444, 233);

  // A click on the row that is already current does not raise currentItemChanged, so this
  // connection is what puts the suggestion back after the user has typed over it.
  connect(m_suggestions, &QListWidget::itemClicked, this, &JSpellDlg::SuggestionClicked);
  connect(m_suggestions, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item) { SuggestionClicked(item); });
  connect(m_suggestions, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    SuggestionClicked(item);
    Change();
  });
}

JSpellDlg::~JSpellDlg() = default;

bool JSpellDlg::StartCheck(page::Document& doc, const std::optional<tools::TextSelection>& selection) {
  if (m_check) return false;
  // GoOn can run to the end at once: when there is no problem, CheckFinished has already been
  // emitted by the time this method returns true.
  m_check = std::make_unique<tools::PageSpellCheck>(doc, m_checker, selection);
  m_pageChanged = false;
  GoOn();
  return true;
}

QString JSpellDlg::ProblemLabel() const { return m_label->text(); }
QString JSpellDlg::ProblemWord() const { return m_word->text(); }
QString JSpellDlg::ChangeTo() const { return m_changeTo->text(); }
void JSpellDlg::SetChangeTo(const QString& text) { m_changeTo->setText(text); }

QStringList JSpellDlg::Suggestions() const {
  QStringList out;
  for (int i = 0; i < m_suggestions->count(); ++i) out << m_suggestions->item(i)->text();
  return out;
}

void JSpellDlg::Ignore() { AnswerAndGoOn(tools::SpellAnswer::Ignore); }
void JSpellDlg::IgnoreAll() { AnswerAndGoOn(tools::SpellAnswer::IgnoreAll); }
void JSpellDlg::Add() { AnswerAndGoOn(tools::SpellAnswer::Add); }

void JSpellDlg::Change() {
  if (!m_check) return;
  // Set before the answer is sent, because that answer may end the check and EndCheck reports the
  // flag.
  m_pageChanged = true; // an empty "Change To:" deletes the word
  AnswerAndGoOn(tools::SpellAnswer::Change);
}

void JSpellDlg::ChangeAll() {
  if (!m_check) return;
  // Unlike in Change, an empty field does not set the flag here.
  if (!m_changeTo->text().isEmpty()) m_pageChanged = true;
  AnswerAndGoOn(tools::SpellAnswer::ChangeAll);
}

// Escape and the window's close button arrive here as well as Cancel. During a check the base
// class is not called: EndCheck hides the dialog and reports the end, so CheckFinished is emitted
// for a cancelled check too.
void JSpellDlg::reject() {
  if (!m_check) {
    QDialog::reject();
    return;
  }
  m_check->Answer(tools::SpellAnswer::Cancel);
  EndCheck();
}

void JSpellDlg::AnswerAndGoOn(tools::SpellAnswer answer) {
  if (!m_check) return;
  m_check->Answer(answer, m_changeTo->text().toStdString());
  GoOn();
}

void JSpellDlg::GoOn() {
  if (m_check->Next())
    ShowProblem();
  else
    EndCheck();
}

void JSpellDlg::ShowProblem() {
  // Dereferenced without a test below: this method may be called only after Next has returned
  // true, as GoOn does.
  const auto kind = m_checker.Problem();
  m_label->setText(FromStd(std::string(tools::ProblemLabel(*kind))));
  m_word->setText(FromStd(m_checker.ProblemWord()));
  // Clearing can report a null current item, which SuggestionClicked ignores.
  m_suggestions->clear();
  m_changeTo->setText(FromStd(m_checker.Replacement()));
  // A doubled word gets no suggestions, so its field keeps the replacement set above.
  if (*kind != tools::ProblemKind::DoubledWord) {
    WaitCursor wait;
    for (const std::string& suggestion : m_checker.ComputeSuggestions()) m_suggestions->addItem(FromStd(suggestion));
    if (m_suggestions->count() > 0) m_suggestions->setCurrentRow(0);
    // Choosing the first row has just written that suggestion into the field through
    // currentItemChanged, so the checker's own replacement is read and set again to have the last
    // word.
    m_changeTo->setText(FromStd(m_checker.Replacement()));
  }
  const std::vector<tools::TextPiece> pieces = m_check->CurrentWordPieces();
  // For the first problem the dialog is still hidden; ShowAtWord then sets the focus and emits
  // WordShown once it is on the screen, so each problem is announced from one of the two places.
  const bool shown = isVisible();
  if (shown) {
    m_changeTo->setFocus();
    emit WordShown(pieces);
  }
  if (!m_locate) {
    ShowAtWord(std::nullopt);
    return;
  }
  // Numbers this request. If the answer for word 3 comes when word 4 is on show, 3 no longer
  // equals m_wordsShown and the answer is dropped; m_check is tested too because the check may
  // have ended.
  const int word = ++m_wordsShown;
  m_locate(pieces, shown ? std::optional<QRect>(frameGeometry()) : std::nullopt,
           [this, word](const std::optional<TargetOnScreen>& at) {
             if (word == m_wordsShown && m_check)
               ShowAtWord(at);
           });
}

void JSpellDlg::ShowAtWord(const std::optional<TargetOnScreen>& word) {
  if (!isVisible()) {
    // Placed before it is shown, so that it does not appear in one spot and jump to another.
    m_place.Place(*this, word, &m_profile);
    show();
    m_changeTo->setFocus();
    emit WordShown(m_check->CurrentWordPieces());
    return;
  }
  // Where the page could not scroll the word out from under the dialog, the dialog moves.
  m_place.NoteUserMove(*this);
  if (word && frameGeometry().intersects(word->target))
    m_place.Follow(*this, *word);
}

void JSpellDlg::EndCheck() {
  // A check without problems never showed the dialog, so there is no placement to save.
  if (isVisible()) {
    m_place.NoteUserMove(*this);
    SavePlacement(*this, m_profile, m_place.Section());
    hide();
  }
  const std::string complete = m_check->Finish();
  // Released before the signal, so IsChecking is already false for its listeners; Finish must come
  // first because it supplies the closing message.
  m_check.reset();
  setResult(QDialog::Accepted);
  emit CheckFinished(m_pageChanged);
  // The message is copied into the callback, since m_whenShown may run it after this method has
  // returned.
  auto tell = [this, complete] { m_prompter.Message(complete, MessageIcon::Information); };
  if (m_pageChanged && m_whenShown)
    m_whenShown(tell);
  else
    tell();
}

void JSpellDlg::SuggestionClicked(QListWidgetItem* item) {
  if (item) m_changeTo->setText(item->text());
}

} // namespace brimfold::ui
