/*
 * Drives text formatting and the spell check from a row of lists and buttons. Clicks go through
 * OnButton, which handles a few ids itself and passes the others to ExecEditCommand;
 * UpdateFromPage works the other way and sets the controls from the text at the caret. The page
 * view is asked for anew on each use, because there may be none or a different one. The spell
 * check reads the page model, so places in text are converted between the model and the editor
 * script, and corrections reach the screen by a save and reload.
 */
#include "tools/JEditBar.h"

#include "ColorPopup.h"
#include "SpellingTools.h"
#include "app/EditCommandMap.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"
#include "page/PageFonts.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

#include <memory>
#include <optional>
#include <stdexcept>

namespace brimfold::ui {

namespace {

// These ids are the keys of m_buttons, are part of the object names and select the case in
// OnButton. The two arrows open a palette and a menu.
constexpr int kFontName = 32823;
constexpr int kFontSize = 32824;
constexpr int kFontColor = 32945;
constexpr int kColorArrow = 1118;
constexpr int kDefinitionList = 32822;
constexpr int kSpellCheck = 32843;
constexpr int kSpellArrow = 1119;
// The order matters, since only the position is exchanged with the page: entry 0 (8 points) stands
// for font size 1 and entry 6 (36 points) for size 7.
constexpr int kPointSizes[] = {8, 10, 12, 14, 18, 24, 36};

// Where a model text node sits for the editor script: its parent's path and its index there.
QVariantMap TextPlace(const page::Node& text, std::size_t byteOffset) {
  // The model counts UTF-8 bytes and the script UTF-16 units: in "né" the byte offset 3 becomes 2.
  // An offset past the end is cut to the text's length. The node must have a parent element, which
  // SelectWord checks before it calls this.
  const std::string before = text.Data().substr(0, std::min(byteOffset, text.Data().size()));
  return {{QStringLiteral("parent"), ToVariant(PathOf(*text.ParentElement()))},
          {QStringLiteral("index"), static_cast<int>(text.IndexInParent())},
          {QStringLiteral("offset"), static_cast<int>(QString::fromStdString(before).size())}};
}

// The model's text place for one the editor script reported; none when the trees differ there.
std::optional<tools::TextPoint> ModelPlace(const page::Document& doc, const QVariant& value) {
  // Reverses TextPlace: in "né" the script's offset 2 becomes the byte offset 3.
  const QVariantMap place = value.toMap();
  const page::Node* parent = page::ElementAtPath(doc, ToElementPath(place.value(QStringLiteral("parent"))));
  const int index = place.value(QStringLiteral("index")).toInt();
  // The index is tested before Child() is called, since the script's tree may have more or fewer
  // nodes than the model.
  if (!parent || index < 0 || static_cast<std::size_t>(index) >= parent->ChildCount())
    return std::nullopt;
  const page::Node* text = parent->Child(static_cast<std::size_t>(index));
  if (!text->IsText())
    return std::nullopt;
  const QString data = QString::fromStdString(text->Data());
  const int offset = place.value(QStringLiteral("offset")).toInt();
  // An offset equal to the length is valid: it is the place after the last character.
  if (offset < 0 || offset > data.size())
    return std::nullopt;
  return tools::TextPoint{text, static_cast<std::size_t>(data.left(offset).toUtf8().size())};
}

} // namespace

JEditBar::JEditBar(CShowloomDoc& doc, std::function<JHtmlView*()> pageView, const JSettings& settings,
                   tools::ProfileStore& profile, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pageView(std::move(pageView)) {
  setObjectName(QStringLiteral("JEditBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);

  m_cbFontName = new QComboBox(this);
  m_cbFontName->setObjectName(QStringLiteral("editBar%1").arg(kFontName));
  m_cbFontName->setToolTip(QStringLiteral("Font name"));
  m_cbFontName->addItems(PageFontFamilies());
  m_cbFontName->setMaxVisibleItems(10);
  m_cbFontName->setMinimumContentsLength(14);
  m_cbFontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_cbFontSize = new QComboBox(this);
  m_cbFontSize->setObjectName(QStringLiteral("editBar%1").arg(kFontSize));
  m_cbFontSize->setToolTip(QStringLiteral("Font size"));
  for (int size : kPointSizes)
    m_cbFontSize->addItem(QString::number(size));
  m_cbFontSize->setMaxVisibleItems(7);
  for (QComboBox* list : {m_cbFontName, m_cbFontSize}) {
    // No entry is selected and the lists stay disabled until EnableControls or UpdateFromPage says
    // otherwise.
    list->setCurrentIndex(-1);
    list->setEnabled(false);
    // Reached by the keyboard; a click leaves the focus in the page.
    list->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(list);
  }
  // The activated signal comes only from a choice by the user, so the index that UpdateFromPage
  // sets sends no command back to the page.
  connect(m_cbFontName, &QComboBox::activated, this, &JEditBar::OnFontNameChosen);
  connect(m_cbFontSize, &QComboBox::activated, this, &JEditBar::OnFontSizeChosen);
  layout->addSpacing(4);

  QFont bold = font();
  bold.setBold(true);
  QFont italic = font();
  italic.setItalic(true);
  QFont underline = font();
  underline.setUnderline(true);
  AddButton(32821, QStringLiteral("B"), QStringLiteral("Bold"), true)->setFont(bold);
  AddButton(32825, QStringLiteral("I"), QStringLiteral("Italic"), true)->setFont(italic);
  AddButton(32826, QStringLiteral("U"), QStringLiteral("Underline"), true)->setFont(underline);
  AddButton(kFontColor, QString(), QStringLiteral("Font color"), false);
  AddButton(kColorArrow, QString(), QStringLiteral("More colors"), false);
  AddButton(32842, QStringLiteral("Link"), QStringLiteral("Create or edit link associated with selected HTML element"),
            true);
  AddButton(kDefinitionList, QStringLiteral("DT"), QStringLiteral("Create list"), true);
  AddButton(32839, QStringLiteral("\u21E4"), QStringLiteral("Decrease indent"), false);
  AddButton(32840, QStringLiteral("\u21E5"), QStringLiteral("Increase indent"), false);
  AddButton(32828, QStringLiteral("Left"), QStringLiteral("Align left"), true);
  AddButton(32827, QStringLiteral("Center"), QStringLiteral("Align center"), true);
  AddButton(32829, QStringLiteral("Right"), QStringLiteral("Align right"), true);
  AddButton(kSpellCheck, QStringLiteral("ABC"), QStringLiteral("Spell check"), false);
  AddButton(kSpellArrow, QString(), QStringLiteral("Spell check options"), false);
  layout->addStretch(1);
  // Needs the font-colour button, which must have been added by now: DrawSwatch looks it up with
  // at(), which throws for a missing id.
  DrawSwatch();

  m_palette = new ColorPopup(this);
  // The palette's default entry stands for black, whatever colour comes with it.
  connect(m_palette, &ColorPopup::Chosen, this, [this](const QColor& color, bool isDefault) {
    SetCurrentColour(isDefault ? QColor(Qt::black) : color);
  });
  m_spelling = std::make_unique<SpellingTools>(settings, profile, prompter, this);
  // Tells the spelling dialog where the checked word is on the screen, so that the dialog can keep
  // clear of it. The word is selected first and then located; with no view or no such text the
  // answer is empty and comes at once.
  m_spelling->Dialog().SetWordLocator([this](const std::vector<tools::TextPiece>& pieces, std::optional<QRect> clearOf,
                                             std::function<void(std::optional<TargetOnScreen>)> found) {
    JHtmlView* view = m_pageView();
    if (!view || !SelectWord(pieces)) {
      found(std::nullopt);
      return;
    }
    view->LocateOnScreen({}, clearOf, std::move(found));
  });
  connect(&m_spelling->Dialog(), &JSpellDlg::CheckFinished, this, &JEditBar::OnCheckFinished);
  // The corrections are shown by a reload: the check's last word waits for it.
  m_spelling->Dialog().SetWhenPageShown([this](std::function<void()> tell) {
    // With no view or no load under way there is nothing to wait for, and a wait would never end.
    JHtmlView* view = m_pageView();
    if (!view || !view->IsLoading()) {
      tell();
      return;
    }
    // The slot has to cut its own connection, which connect() returns only after the slot is made;
    // the shared holder gives it access. Cutting it makes `tell` run for this load only and not
    // for later ones.
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = connect(view, &JHtmlView::DocumentComplete, this, [shown, tell] {
      disconnect(*shown);
      tell();
    });
  });
}

JEditBar::~JEditBar() = default;

// Creates a button, appends it to the layout and files it under its id, by which OnButton, Button
// and UpdateFromPage know it.
QToolButton* JEditBar::AddButton(int id, const QString& glyph, const QString& tip, bool checkable) {
  auto* button = new QToolButton(this);
  button->setObjectName(QStringLiteral("editBar%1").arg(id));
  button->setAutoRaise(true);
  // Reached by the keyboard; a click leaves the focus in the page.
  button->setFocusPolicy(Qt::TabFocus);
  button->setToolTip(tip);
  button->setStatusTip(tip);
  button->setCheckable(checkable);
  // The font-colour button has an empty glyph and is no arrow, so it gets neither here; DrawSwatch
  // gives it its icon.
  if (id == kColorArrow || id == kSpellArrow) {
    button->setIcon(QIcon(QStringLiteral(":/brimfold/icons/arrow.svg")));
    button->setIconSize(QSize(10, 16));
    button->setFixedWidth(14);
  } else if (!glyph.isEmpty()) {
    button->setText(glyph);
    button->setMinimumWidth(24);
  }
  // The clicked signal does not fire on setChecked(), so mirroring the page's state runs no
  // command.
  connect(button, &QToolButton::clicked, this, [this, id] { OnButton(id); });
  layout()->addWidget(button);
  m_buttons[id] = button;
  return button;
}

QToolButton* JEditBar::Button(int id) const {
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

void JEditBar::DrawSwatch() {
  QToolButton* button = m_buttons.at(kFontColor);
  button->setIcon(SwatchIcon(QStringLiteral("A"), m_crCurrent));
  button->setIconSize(QSize(20, 20));
}

// Switches everything alike; the next UpdateFromPage that runs sets the state again command by
// command.
void JEditBar::EnableControls(bool enable) {
  for (auto& [id, button] : m_buttons)
    button->setEnabled(enable);
  m_cbFontName->setEnabled(enable);
  m_cbFontSize->setEnabled(enable);
}

// The colour is kept and the swatch redrawn even without a page view, so the button can apply it
// later. The page gets it as text, red as "#ff0000", and then takes the focus back so that typing
// can go on.
void JEditBar::SetCurrentColour(const QColor& color) {
  m_crCurrent = color;
  DrawSwatch();
  if (JHtmlView* view = m_pageView()) {
    view->ExecCommand(QStringLiteral("foreColor"), color.name());
    view->setFocus();
  }
}

void JEditBar::OnFontNameChosen(int index) {
  JHtmlView* view = m_pageView();
  if (!view || index < 0)
    return;
  view->SetFontName(m_cbFontName->itemText(index));
  view->setFocus();
}

void JEditBar::OnFontSizeChosen(int index) {
  JHtmlView* view = m_pageView();
  if (!view || index < 0)
    return;
  // Passes the position, not the points: choosing 12 sends 2, and UpdateFromPage shows the page's
  // font size 3 at that same position.
  view->SetFontSize(index);
  view->setFocus();
}

void JEditBar::OnButton(int id) {
  // May be null: the palette and the spelling options open without a page, while the colour and
  // list cases test for it.
  JHtmlView* view = m_pageView();
  switch (id) {
  case kFontColor:
    if (view) {
      view->ExecCommand(QStringLiteral("foreColor"), m_crCurrent.name());
      view->setFocus();
    }
    return;
  case kColorArrow:
    // A colour picked here arrives in SetCurrentColour through the palette's Chosen signal.
    m_palette->Open(*m_buttons.at(kColorArrow), m_crCurrent, QStringLiteral("Automatic"), true);
    return;
  case kDefinitionList:
    if (view) {
      view->ToggleDefinitionTerm();
      view->setFocus();
    }
    return;
  case kSpellCheck:
    CheckSpelling();
    return;
  case kSpellArrow:
    m_spelling->PopUpOptionsMenu(*m_buttons.at(kSpellArrow));
    return;
  default:
    // Bold, italic, underline, link, indent and alignment end up here, told apart by their id.
    ExecEditCommand(id, view);
    return;
  }
}

void JEditBar::CheckSpelling() {
  JHtmlView* view = m_pageView();
  if (!view)
    return;
  // The check reads the page model, which must hold the latest typing first.
  view->Flush([this, view] {
    view->Request(QStringLiteral("textRange"), {}, [this](const QVariant& range) {
      // The answer comes through a callback, so the view and its page are fetched again instead of
      // relying on those from the start of the check.
      JHtmlView* current = m_pageView();
      page::JHtmlPage* page = current ? current->Page() : nullptr;
      if (!page)
        return;
      const QVariantMap ends = range.toMap();
      std::optional<tools::TextSelection> selection;
      const std::optional<tools::TextPoint> start = ModelPlace(page->Doc(), ends.value(QStringLiteral("start")));
      const std::optional<tools::TextPoint> end = ModelPlace(page->Doc(), ends.value(QStringLiteral("end")));
      // A selection needs both ends; if either has no place in the model, none is passed on.
      if (start && end)
        selection = tools::TextSelection{*start, *end};
      try {
        m_spelling->CheckPage(page->Doc(), selection);
      } catch (const std::invalid_argument&) {
        // The engine's selection ends outside the page's visible text: check the whole page.
        m_spelling->CheckPage(page->Doc());
      }
    });
  });
}

bool JEditBar::SelectWord(const std::vector<tools::TextPiece>& pieces) {
  JHtmlView* view = m_pageView();
  // TextPlace reads the parent of both end nodes without a test, so a node that is missing or
  // detached has to be caught here.
  if (!view || pieces.empty() || !pieces.front().node || !pieces.back().node ||
      !pieces.front().node->ParentElement() || !pieces.back().node->ParentElement())
    return false;
  const tools::TextPiece& first = pieces.front();
  const tools::TextPiece& last = pieces.back();
  // A word may be split over several text nodes, for example when half of it is bold: the
  // selection runs from the start of the first piece to the end of the last. A last piece with
  // offset 4 and length 5 ends at byte 9. The result true means that the request was sent, not
  // that the page has carried it out.
  view->Request(QStringLiteral("selectText"),
                {{QStringLiteral("start"), TextPlace(*first.node, first.offset)},
                 {QStringLiteral("end"), TextPlace(*last.node, last.offset + last.length)}});
  return true;
}

void JEditBar::OnCheckFinished(bool pageChanged) {
  JHtmlView* view = m_pageView();
  if (!view)
    return;
  // Without corrections there is nothing to show or save, and only the focus returns to the page.
  if (pageChanged) {
    // The corrections are in the page model, not yet in the engine: the view shows the
    // model, and the working copy takes it.
    view->ShowModel();
    // An existing working copy is kept; one is taken only when the document has none.
    if (!m_doc.HasWorkingCopy())
      m_doc.TakeWorkingCopy();
    view->SetDirty();
    m_doc.SaveAndReload(true);
  }
  view->setFocus();
}

void JEditBar::UpdateFromPage() {
  JHtmlView* view = m_pageView();
  // While the left mouse button is down, a selection may still be being dragged or a button
  // pressed, so the controls are left as they are.
  if (!isVisible() || !view || (QApplication::mouseButtons() & Qt::LeftButton))
    return;
  const JHtmlView::CommandState name = view->QueryCommand(QStringLiteral("fontName"));
  const JHtmlView::CommandState size = view->QueryCommand(QStringLiteral("fontSize"));
  const JHtmlView::FontState font = view->CurrentFont();
  m_cbFontName->setEnabled(name.enabled);
  m_cbFontSize->setEnabled(size.enabled);
  // The lists show what the text is drawn with; nothing when no entry says it.
  m_cbFontName->setCurrentIndex(name.enabled && !font.faceMixed ? m_cbFontName->findText(font.face, Qt::MatchFixedString)
                                                                : -1);
  // Size 3 selects entry 2, which is 12 points. Mixed sizes, or a size outside 1 to 7, leave the
  // list blank.
  m_cbFontSize->setCurrentIndex(size.enabled && !font.sizeMixed && font.size >= 1 && font.size <= m_cbFontSize->count()
                                    ? font.size - 1
                                    : -1);
  for (auto& [id, button] : m_buttons) {
    // Only the checked state is mirrored for this button; its enabled state stays as
    // EnableControls left it.
    if (id == kDefinitionList) {
      button->setChecked(view->IsDefinitionTerm());
    } else if (id == kColorArrow) {
      // The arrow belongs to the font-colour button and is enabled together with it.
      if (auto state = UpdateEditCommand(kFontColor, view))
        button->setEnabled(state->enabled);
    } else if (auto state = UpdateEditCommand(id, view)) {
      // Reached only when the command reports a state; a button whose command gives none is left
      // unchanged. Buttons that don't hold a pressed state take over the enabled part alone.
      button->setEnabled(state->enabled);
      if (button->isCheckable())
        button->setChecked(state->checked);
    }
  }
}

} // namespace brimfold::ui
