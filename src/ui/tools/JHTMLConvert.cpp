/*
 * Drives a page converter from a dialog whose buttons each start one operation. Most go through
 * Run, which obtains the page from m_access, hands it to m_convert, performs the operation,
 * refreshes the list and reports an edit if the operation returned true. SaveTemplate follows a
 * similar path but reports no edit, and ResetSequences asks for no page. The sequences belong to
 * m_convert; m_list shows their names, and its row number serves as the sequence index.
 */
#include "JHTMLConvert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace brimfold::ui {

JHTMLConvert::JHTMLConvert(ConverterPageAccess& access, const JSettings& settings, Prompter& prompter,
                           Progress& progress, QWidget* parent)
    : QDialog(parent), m_access(access), m_convert(settings, prompter, progress) {
  setWindowTitle(QString::fromUtf8(tools::kConverterTitle));
  // Non-modal, so the user can go on selecting things in the page between operations; each
  // operation reads the selection from the context it is given.
  setModal(false);

  const auto button = [this](const QString& text, void (JHTMLConvert::*slot)()) {
    auto* b = new QPushButton(text, this);
    // Keeps the Enter key from pressing one of these buttons.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };

  auto* page = new QGridLayout;
  page->addWidget(button(tr("Set Default Font"), &JHTMLConvert::SetDefaultFont), 0, 0);
  m_replace = button(tr("Replace Images with..."), &JHTMLConvert::ShowSnippetMenu);
  page->addWidget(m_replace, 0, 1);
  page->addWidget(button(tr("Lock Selected Cell"), &JHTMLConvert::LockSelectedCell), 1, 0);
  page->addWidget(button(tr("Convert w/h to pixels"), &JHTMLConvert::ConvertToPixels), 1, 1);
  page->addWidget(button(tr("Save template"), &JHTMLConvert::SaveTemplate), 2, 0);
  // The self-test dialog is not part of this tool yet.
  auto* runTest = new QPushButton(tr("Run Test"), this);
  runTest->setEnabled(false);
  page->addWidget(runTest, 2, 1);

  auto* sequences = new QVBoxLayout;
  sequences->addWidget(button(tr("Define zero sequence"), &JHTMLConvert::DefineZeroSequence));
  sequences->addWidget(button(tr("Define Sequence"), &JHTMLConvert::DefineSequence));
  sequences->addWidget(button(tr("Define Internal Sequence"), &JHTMLConvert::DefineInternalSequence));
  sequences->addWidget(button(tr("Define Sequence same as Selected"), &JHTMLConvert::DefineSameAsSelected));
  sequences->addWidget(button(tr("Reset sequence"), &JHTMLConvert::ResetSequences));
  sequences->addStretch();

  m_list = new QListWidget(this);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(new QLabel(tr("Sequences:"), this));
  listColumn->addWidget(m_list, 1);

  auto* lower = new QHBoxLayout;
  lower->addLayout(sequences);
  lower->addLayout(listColumn, 1);

  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(page);
  layout->addLayout(lower, 1);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  resize(438, 496);
}

QStringList JHTMLConvert::SequenceNames() const {
  QStringList names;
  for (int i = 0; i < m_list->count(); ++i) names << m_list->item(i)->text();
  return names;
}

// Matches the visible, translated label exactly and returns null when no button has it.
QPushButton* JHTMLConvert::Button(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void JHTMLConvert::Run(std::function<bool(const ConverterPageAccess::Context&)> op) {
  // The operation is moved into the callback, so it stays valid even if the page is delivered
  // after Run has returned.
  m_access.WithPage([this, op = std::move(op)](const ConverterPageAccess::Context& context) {
    m_convert.SetPage(context.page);
    // Without a page the operation is not run and counts as no change, though the converter has
    // still been given the null page.
    const bool changed = context.page && op(context);
    // Runs even when nothing was changed, so the list follows the converter's state in every case,
    // and before PageEdited is told of the edit.
    RefreshList();
    if (changed) m_access.PageEdited();
  });
}

void JHTMLConvert::SetDefaultFont() {
  Run([this](const auto& c) { return m_convert.SetDefaultFont(c.selection); });
}

void JHTMLConvert::ShowSnippetMenu() {
  auto* menu = new QMenu(this);
  // popup() returns at once, so the menu lives on the heap and deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto kind : {tools::JHTMLConvert::Snippet::BasicTable, tools::JHTMLConvert::Snippet::RepeatSpaceAtBottom,
                          tools::JHTMLConvert::Snippet::RepeatFitToWidth}) {
    connect(menu->addAction(QString::fromUtf8(tools::JHTMLConvert::SnippetLabel(kind))), &QAction::triggered, this,
            [this, kind] { ReplaceImages(kind); });
  }
  menu->popup(m_replace->mapToGlobal(m_replace->rect().bottomLeft()));
}

void JHTMLConvert::ReplaceImages(tools::JHTMLConvert::Snippet kind) {
  // Replacing images needs the probe. Without one the converter is not called, and Run sees no
  // change.
  Run([this, kind](const auto& c) { return c.probe && m_convert.ReplaceImages(kind, c.selection, *c.probe); });
}

void JHTMLConvert::LockSelectedCell() {
  Run([this](const auto& c) { return m_convert.LockSelectedCell(c.selection); });
}

void JHTMLConvert::ConvertToPixels() {
  Run([this](const auto& c) { return c.probe && m_convert.ConvertToPixels(*c.probe); });
}

void JHTMLConvert::SaveTemplate() {
  // Does not use Run, because saving does not count as an edit of the page. The list is refreshed
  // all the same.
  m_access.WithPage([this](const ConverterPageAccess::Context& context) {
    m_convert.SetPage(context.page);
    m_convert.SaveTemplate();
    RefreshList();
  });
}

void JHTMLConvert::DefineZeroSequence() {
  Run([this](const auto& c) { return m_convert.DefineZeroSequence(c.selection); });
}

void JHTMLConvert::DefineSequence() {
  Run([this](const auto& c) { return m_convert.DefineSequence(c.selection); });
}

void JHTMLConvert::DefineInternalSequence() {
  Run([this](const auto& c) { return m_convert.DefineInternalSequence(c.selection); });
}

void JHTMLConvert::DefineSameAsSelected() {
  // The row is read before Run starts, because RefreshList clears the list. Row 0 gives index 0,
  // and no current row gives an empty index.
  const int row = m_list->currentRow();
  const std::optional<std::size_t> index =
      row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt;
  Run([this, index](const auto& c) { return m_convert.DefineSameAsSelected(index, c.selection); });
}

void JHTMLConvert::ResetSequences() {
  // Acts on the converter alone, so the list has to be refreshed here rather than by Run.
  m_convert.Reset();
  RefreshList();
}

void JHTMLConvert::RefreshList() {
  const int row = m_list->currentRow();
  m_list->clear();
  for (const std::string& name : m_convert.SequenceNames()) m_list->addItem(QString::fromStdString(name));
  // Clearing the list loses the current row, so it is restored by number. If row 2 was current and
  // only two names remain, no row is selected.
  if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

} // namespace brimfold::ui
