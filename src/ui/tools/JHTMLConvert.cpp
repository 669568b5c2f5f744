/*
 * Builds the modeless template window and turns its buttons into calls on the converter held in
 * m_convert. Operations that alter the page go through Run, which lends the converter the page for
 * one edit, hands its yes or no back as keep or drop, and takes the page away again. Saving
 * borrows the page without an edit, and starting over needs no page. The list mirrors the
 * converter's sequence names: RefreshList rebuilds it after these operations, and its current row
 * is the input for repeating a picture's row like a chosen part.
 */
#include "JHTMLConvert.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace brimfold::ui {

JHTMLConvert::JHTMLConvert(ConverterPageAccess& access, const JSettings& settings, JImageManager& images,
                           Prompter& prompter, Progress& progress, QWidget* parent)
    : QDialog(parent), m_access(access), m_convert(settings, images, prompter, progress) {
  setWindowTitle(QString::fromUtf8(tools::kConverterTitle));
  setModal(false);

  // Makes a button wired to a member function without arguments. Auto-default is off because Qt
  // would otherwise let Enter press a button of the dialog, and here that could change the page.
  const auto button = [this](const QString& text, const QString& tip, void (JHTMLConvert::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    b->setToolTip(tip);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };

  auto* steps = new QLabel(
      tr("<b>1.</b> Click a photo on the page, then <b>Make it a photo slot</b>. Do the same for each photo "
         "that stands for one of the pictures you will add.<br>"
         "<b>2.</b> Click <b>Save template</b>. It is saved beside your page; to use it, choose "
         "<b>File &gt; Open Template</b> and click it under <b>Your templates</b>."),
      this);
  steps->setWordWrap(true);

  auto* photoSlots = new QGroupBox(tr("Photo slots"), this);
  auto* slotLayout = new QVBoxLayout(photoSlots);
  // Kept in a member because ShowSnippetMenu opens its menu under this button.
  m_replace = button(tr("Make it a photo slot..."),
                     tr("Turns the picture you clicked on the page into a place for photos"),
                     &JHTMLConvert::ShowSnippetMenu);
  slotLayout->addWidget(m_replace);

  auto* parts = new QGroupBox(tr("Repeating parts (optional)"), this);
  auto* partButtons = new QVBoxLayout;
  partButtons->addWidget(button(tr("Repeat the picture's row"),
                                tr("The row around the picture you clicked is copied for every further photo"),
                                &JHTMLConvert::DefineSequence));
  partButtons->addWidget(button(tr("Repeat it like the chosen part"),
                                tr("The picture's row repeats as the part chosen in the list does"),
                                &JHTMLConvert::DefineSameAsSelected));
  partButtons->addWidget(button(tr("Repeat a part inside a part"),
                                tr("The picture's table repeats inside the cell around it"),
                                &JHTMLConvert::DefineInternalSequence));
  partButtons->addWidget(button(tr("Mark the first part"),
                                tr("The picture's row is where the page starts; it is not copied"),
                                &JHTMLConvert::DefineZeroSequence));
  partButtons->addWidget(button(tr("Start the parts over"), tr("Forgets the parts listed"),
                                &JHTMLConvert::ResetSequences));
  partButtons->addStretch();
  m_list = new QListWidget(this);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(new QLabel(tr("Parts that repeat:"), this));
  listColumn->addWidget(m_list, 1);
  auto* partLayout = new QHBoxLayout(parts);
  partLayout->addLayout(partButtons);
  partLayout->addLayout(listColumn, 1);

  auto* finish = new QGroupBox(tr("Finishing touches (optional)"), this);
  auto* finishLayout = new QVBoxLayout(finish);
  finishLayout->addWidget(button(tr("Use the selected text's font for the page"),
                                 tr("The font of the text you selected becomes the page's font"),
                                 &JHTMLConvert::SetDefaultFont));
  finishLayout->addWidget(button(tr("Keep the cell's size"),
                                 tr("The cell around the picture keeps its size as photos are placed"),
                                 &JHTMLConvert::LockSelectedCell));
  finishLayout->addWidget(button(tr("Fix sizes in percent as pixels"),
                                 tr("Tables and cells sized in percent keep the size they have now"),
                                 &JHTMLConvert::ConvertToPixels));

  auto* help = new QPushButton(tr("Help"), this);
  help->setAutoDefault(false);
  // The handler is looked up at the click, so SetHelpHandler may be called after construction;
  // with none set, the click does nothing.
  connect(help, &QPushButton::clicked, this, [this] {
    if (m_help)
      m_help();
  });
  auto* save = button(tr("Save template"), tr("Saves the template beside your page"), &JHTMLConvert::SaveTemplate);
  auto* close = new QPushButton(tr("Close"), this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(help);
  bottom->addStretch();
  bottom->addWidget(save);
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(steps);
  layout->addWidget(photoSlots);
  // The stretch of 1 gives extra height to this group, and within it to the list, while the other
  // groups keep their natural height.
  layout->addWidget(parts, 1);
  layout->addWidget(finish);
  layout->addLayout(bottom);
  resize(480, 560);
}

// The switch has no default, so a compiler can warn when a kind is added without a label; a value
// outside the enumeration gives an empty string.
QString JHTMLConvert::SnippetText(tools::JHTMLConvert::Snippet kind) {
  switch (kind) {
  case tools::JHTMLConvert::Snippet::RepeatSpaceAtBottom: return tr("A slot that repeats for every photo, with space below");
  case tools::JHTMLConvert::Snippet::RepeatFitToWidth: return tr("A slot that repeats for every photo, filling its cell");
  case tools::JHTMLConvert::Snippet::BasicTable: return tr("One slot that does not repeat");
  }
  return {};
}

QStringList JHTMLConvert::SequenceNames() const {
  QStringList names;
  for (int i = 0; i < m_list->count(); ++i) names << m_list->item(i)->text();
  return names;
}

// Searches the child buttons by their visible, translated text and returns the first match, or
// null when no button has that text. Changing a label therefore changes what callers must ask for.
QPushButton* JHTMLConvert::Button(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Wraps an operation for the page access: the converter gets the page and its file, `op` runs, and
// the result decides whether the edit is kept. `op` is moved into the callback so that it lives as
// long as the callback does, even if that outlasts this call.
void JHTMLConvert::Run(std::function<bool(const ConverterPageAccess::Context&)> op) {
  m_access.Change([this, op = std::move(op)](const ConverterPageAccess::Context& context) {
    m_convert.SetPage(context.page, context.pageFile);
    // With no page, `op` is not called and the result is false, so the operations can count on a
    // page being set.
    const bool changed = context.page && op(context);
    // The page the converter worked on goes with the edit.
    m_convert.SetPage(nullptr, {});
    // Runs after a refused operation too, since the list is rebuilt from the converter's names and
    // not from the page.
    RefreshList();
    return changed;
  });
}

void JHTMLConvert::SetDefaultFont() {
  Run([this](const auto& c) { return m_convert.SetDefaultFont(c.selection); });
}

void JHTMLConvert::ShowSnippetMenu() {
  // The menu is shown with popup, which returns at once, so it cannot live on the stack; it
  // deletes itself when closed.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto kind : {tools::JHTMLConvert::Snippet::RepeatSpaceAtBottom, tools::JHTMLConvert::Snippet::RepeatFitToWidth,
                          tools::JHTMLConvert::Snippet::BasicTable}) {
    QAction* action = menu->addAction(SnippetText(kind));
    action->setToolTip(QString::fromUtf8(tools::JHTMLConvert::SnippetLabel(kind)));
    // `kind` is captured by value because the action fires after this loop has ended.
    connect(action, &QAction::triggered, this, [this, kind] { ReplaceImages(kind); });
  }
  menu->popup(m_replace->mapToGlobal(m_replace->rect().bottomLeft()));
}

void JHTMLConvert::ReplaceImages(tools::JHTMLConvert::Snippet kind) {
  // Without a probe there are no rendered sizes to work from. The test comes first because the
  // probe is dereferenced in the call, and its false result drops the edit.
  Run([this, kind](const auto& c) { return c.probe && m_convert.ReplaceImages(kind, c.selection, *c.probe); });
}

void JHTMLConvert::LockSelectedCell() {
  Run([this](const auto& c) { return m_convert.LockSelectedCell(c.selection); });
}

void JHTMLConvert::ConvertToPixels() {
  // Percent sizes become pixels by way of the rendered sizes, so this too ends with false when
  // there is no probe.
  Run([this](const auto& c) { return c.probe && m_convert.ConvertToPixels(*c.probe); });
}

void JHTMLConvert::SaveTemplate() {
  // Goes through WithPage and not Run: saving makes no edit of the page and adds no step to Undo.
  // The job may run after this method has returned.
  m_access.WithPage([this](const ConverterPageAccess::Context& context) {
    m_convert.SetPage(context.page, context.pageFile);
    (void)m_convert.SaveTemplate();
    // The context's page is lent for this job, so the converter must not keep the pointer beyond
    // it.
    m_convert.SetPage(nullptr, {});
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
  // The row is read before the edit starts, so the part chosen at the click counts even if the
  // list is rebuilt meanwhile. Qt gives -1 when nothing is chosen, which becomes an empty index;
  // row 2 becomes index 2, as the rows stand in the order of the converter's names.
  const int row = m_list->currentRow();
  const std::optional<std::size_t> index =
      row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt;
  Run([this, index](const auto& c) { return m_convert.DefineSameAsSelected(index, c.selection); });
}

void JHTMLConvert::ResetSequences() {
  // Acts on the converter's own record and needs neither selection nor page, so no edit is opened.
  // The list has to be refreshed here because Run is not involved.
  m_convert.Reset();
  RefreshList();
}

void JHTMLConvert::RefreshList() {
  // Clearing the list loses the current row, so it is noted first and set again if it still
  // exists. With row 2 chosen and three names left it is chosen again; with two names left, the
  // row is not restored.
  const int row = m_list->currentRow();
  m_list->clear();
  for (const std::string& name : m_convert.SequenceNames()) m_list->addItem(QString::fromStdString(name));
  if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
}

} // namespace brimfold::ui
