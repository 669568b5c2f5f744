/*
 * Runs the template bar: main buttons that apply a remembered colour or picture, and narrow arrow
 * buttons that open a popup or menu to choose another or remove it. Clicks arrive in OnButton.
 * Fill, background and clipart changes end in RunChange, which flushes the view, asks whether the
 * change is refused, and otherwise applies and commits it in an edit session; text colour goes to
 * the view as a command instead. The view is fetched anew for each action and may be null.
 * UpdateFromPage enables the buttons according to the selection.
 */
#include "tools/JTemplateBar.h"

#include "ColorPopup.h"
#include "GalleryChoosers.h"
#include "JChooserWnd.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <cstdio>

namespace brimfold::ui {

namespace {

// The ids from here to kClipArtArrow are keys into m_buttons and the cases of OnButton, and they
// also form the buttons' object names.
constexpr int kOpenTemplate = 1139;
constexpr int kColorFill = 1138;
constexpr int kFillArrow = 1140;
constexpr int kTextColor = 32961;
constexpr int kTextArrow = 1115;
constexpr int kImageFill = 32960;
constexpr int kImageArrow = 1114;
constexpr int kClipArt = 32962;
constexpr int kClipArtArrow = 1116;
// Has the same number as kClipArt without a clash: this one is sent out through the Command
// signal, while kClipArt is used just for the bar's own buttons.
constexpr int kOpenTemplateCommand = 32962;
// The values of m_nPopup, which tell OnColourChosen what the shared colour popup was opened for;
// -1 means that no choice is awaited.
constexpr int kFillPopup = 0;
constexpr int kTextPopup = 4;

// Writes the colour as upper-case hex, dropping any alpha: red 255, green 128, blue 0 gives
// "#FF8000". The buffer holds exactly the hash sign, six digits and the closing null.
std::string HexColour(const QColor& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.red(), color.green(), color.blue());
  return text;
}

} // namespace

JTemplateBar::JTemplateBar(CShowloomDoc& doc, std::function<JHtmlView*()> pageView, const JSettings& settings,
                           tools::ProfileStore& profile, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pageView(std::move(pageView)), m_settings(settings), m_profile(profile),
      m_prompter(prompter) {
  setObjectName(QStringLiteral("JTemplateBar"));
  // The layout has to be installed before the first AddButton, which appends to it through
  // layout().
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  AddButton(kOpenTemplate, QStringLiteral("Open template"), QStringLiteral("Choose template"))
      ->setIcon(QIcon(QStringLiteral(":/brimfold/icons/theme.svg")));
  layout->addSpacing(6);
  AddButton(kColorFill, QStringLiteral("Color fill"), QStringLiteral("Fill active area with current color"));
  AddButton(kFillArrow, QString(), QStringLiteral("More colors, remove color fill"));
  layout->addSpacing(6);
  AddButton(kTextColor, QStringLiteral("Text color"), QStringLiteral("Apply current color to selected text"));
  AddButton(kTextArrow, QString(), QStringLiteral("More text colors"));
  layout->addSpacing(6);
  AddButton(kImageFill, QStringLiteral("Image fill"), QStringLiteral("Tile active area with current background image"))
      ->setIcon(SwatchIcon(QStringLiteral("\u25A6"), std::nullopt, false));
  AddButton(kImageArrow, QString(), QStringLiteral("More images, remove background image"));
  layout->addSpacing(6);
  AddButton(kClipArt, QStringLiteral("Clipart"), QStringLiteral("Insert or replace clipart"))
      ->setIcon(QIcon(QStringLiteral(":/brimfold/icons/images.svg")));
  AddButton(kClipArtArrow, QString(), QStringLiteral("More clipart, remove/replace clipart"));
  layout->addStretch(1);
  // Comes after the buttons are made, because DrawSwatches looks them up with at(), which throws
  // for a missing id.
  DrawSwatches(true);

  // One popup serves both fill and text colour. Dismissing it clears m_nPopup and gives the focus
  // back to the page.
  m_popup = new ColorPopup(this);
  connect(m_popup, &ColorPopup::Chosen, this, &JTemplateBar::OnColourChosen);
  connect(m_popup, &ColorPopup::Dismissed, this, [this] {
    m_nPopup = -1;
    FocusPage();
  });

  m_backgroundMenu = new QMenu(this);
  // The two remove actions are kept in members because OnButton enables or disables them each time
  // their menu opens.
  m_removeBackground = m_backgroundMenu->addAction(QStringLiteral("Remove background image"), this,
                                                   [this] { RunAreaChange(page::AreaAction::RemoveBackground, {}); });
  m_backgroundMenu->addAction(QStringLiteral("Choose background image..."), this, &JTemplateBar::ChooseBackground);
  m_clipArtMenu = new QMenu(this);
  m_removeClipArt = m_clipArtMenu->addAction(QStringLiteral("Remove clipart image"), this,
                                             [this] { RunClipArtChange(page::ClipArtAction::Remove); });
  m_clipArtMenu->addAction(QStringLiteral("Choose clipart image..."), this, &JTemplateBar::ChooseClipArt);
}

// Creates a button, adds it at the right end of the bar and records it under its id. An empty text
// makes a narrow arrow button; otherwise the text stands beside the icon.
QToolButton* JTemplateBar::AddButton(int id, const QString& text, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setObjectName(QStringLiteral("templateBar%1").arg(id));
  button->setAutoRaise(true);
  // Keeps the keyboard focus in the page when a button is clicked.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(tip);
  button->setStatusTip(tip);
  if (text.isEmpty()) {
    button->setIcon(QIcon(QStringLiteral(":/brimfold/icons/arrow.svg")));
    button->setIconSize(QSize(10, 16));
    button->setFixedWidth(14);
  } else {
    button->setText(text);
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  connect(button, &QToolButton::clicked, this, [this, id] { OnButton(id); });
  layout()->addWidget(button);
  m_buttons[id] = button;
  return button;
}

JChooserWnd* JTemplateBar::Chooser() const { return m_chooser; }

// Gives null for an unknown id, unlike the at() lookups within this class.
QToolButton* JTemplateBar::Button(int id) const {
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

// Redraws both colour icons from the remembered colours. With `fillStrip` false the fill icon is
// given no colour, which is how it looks after a fill has been removed.
void JTemplateBar::DrawSwatches(bool fillStrip) {
  m_buttons.at(kColorFill)->setIcon(
      SwatchIcon(QStringLiteral("\u25A7"), fillStrip ? std::optional<QColor>(m_crFill) : std::nullopt, false));
  m_buttons.at(kTextColor)->setIcon(SwatchIcon(QStringLiteral("A"), m_crText));
}

void JTemplateBar::EnableControls(bool enable) {
  for (auto& [id, button] : m_buttons)
    button->setEnabled(enable);
}

void JTemplateBar::FocusPage() {
  // The view is asked for at each use and not stored, so a view that has gone or been replaced is
  // not held on to.
  if (JHtmlView* view = m_pageView())
    view->setFocus();
}

void JTemplateBar::OnButton(int id) {
  JHtmlView* view = m_pageView();
  switch (id) {
  case kOpenTemplate:
    if (view)
      emit Command(kOpenTemplateCommand);
    return;
  case kColorFill:
    ApplyFill(page::AreaAction::SetColor, m_crFill);
    return;
  case kTextColor:
    ApplyTextColour();
    return;
  case kImageFill:
    // The first use has no picture to apply and opens the chooser; later clicks apply the
    // remembered one again directly.
    if (m_strBackground.empty())
      ChooseBackground();
    else
      UseBackground();
    return;
  case kClipArt:
    if (m_strClipArt.empty())
      ChooseClipArt();
    else
      UseClipArt();
    return;
  case kFillArrow:
    // Set before the popup opens, so that the choice is matched to the fill and not to the text
    // colour.
    m_nPopup = kFillPopup;
    // The last argument is true only when the active area has a colour now, so that there is
    // something to remove.
    m_popup->Open(*m_buttons.at(kFillArrow), m_crFill, QStringLiteral("Remove color"), !AreaValue(page::AreaAction::ReadColor).empty());
    return;
  case kTextArrow:
    m_nPopup = kTextPopup;
    m_popup->Open(*m_buttons.at(kTextArrow), Qt::black, QStringLiteral("Automatic"), true);
    return;
  case kImageArrow:
    // Checked at each opening, because the selection may have moved to an area without a
    // background image since the last time.
    m_removeBackground->setEnabled(!AreaValue(page::AreaAction::ReadBackground).empty());
    m_backgroundMenu->popup(m_buttons.at(kImageArrow)->mapToGlobal(m_buttons.at(kImageArrow)->rect().bottomLeft()));
    return;
  case kClipArtArrow:
    m_removeClipArt->setEnabled(ClipArtQuery(page::ClipArtAction::IsClipArtSelected));
    m_clipArtMenu->popup(m_buttons.at(kClipArtArrow)->mapToGlobal(m_buttons.at(kClipArtArrow)->rect().bottomLeft()));
    return;
  default:
    return;
  }
}

// Routes the popup's choice by m_nPopup. For the fill, the default entry means removing the
// colour; for text, it means black. A choice that arrives while m_nPopup is -1 changes no colour.
void JTemplateBar::OnColourChosen(const QColor& color, bool isDefault) {
  if (m_nPopup == kFillPopup) {
    m_crFill = color;
    ApplyFill(isDefault ? page::AreaAction::RemoveColor : page::AreaAction::SetColor, color);
  } else if (m_nPopup == kTextPopup) {
    m_crText = isDefault ? QColor(Qt::black) : color;
    DrawSwatches(true);
    ApplyTextColour();
  }
  m_nPopup = -1;
  FocusPage();
}

void JTemplateBar::ApplyFill(page::AreaAction action, const QColor& color) {
  // The icon is redrawn after the attempt: SetColor shows the strip and RemoveColor hides it.
  // RunChange calls this step even when the change was refused.
  RunAreaChange(action, HexColour(color), [this, action] { DrawSwatches(action == page::AreaAction::SetColor); });
}

void JTemplateBar::ApplyTextColour() {
  if (JHtmlView* view = m_pageView()) {
    // The view applies the colour to its own selection, so no edit session is opened here. name()
    // gives the form "#rrggbb".
    view->ExecCommand(QStringLiteral("foreColor"), m_crText.name());
    view->setFocus();
  }
}

void JTemplateBar::ChooseBackground() {
  m_chooser = ChoosePicture(Gallery::Backgrounds, m_settings, m_profile, m_prompter, this,
                            [this](const std::string& picture) {
                              // The picture is remembered before it is applied, so the main button
                              // can repeat it without the chooser.
                              m_strBackground = picture;
                              UseBackground();
                            });
  // Cancelling makes no change, so RunChange does not run and the focus must be returned here.
  connect(m_chooser.data(), &QDialog::rejected, this, &JTemplateBar::FocusPage);
}

void JTemplateBar::ChooseClipArt() {
  m_chooser = ChoosePicture(Gallery::ClipArt, m_settings, m_profile, m_prompter, this,
                            [this](const std::string& picture) {
                              m_strClipArt = picture;
                              UseClipArt();
                            });
  connect(m_chooser.data(), &QDialog::rejected, this, &JTemplateBar::FocusPage);
}

void JTemplateBar::UseBackground() { RunAreaChange(page::AreaAction::SetBackground, m_strBackground); }

void JTemplateBar::UseClipArt() {
  // Image slots belong to the placement operations: with one selected there is nothing to edit.
  if (ClipArtQuery(page::ClipArtAction::IsImageSlotSelected)) {
    FocusPage();
    return;
  }
  RunClipArtChange(page::ClipArtAction::InsertOrReplace, m_strClipArt);
}

// Pairs the test that can refuse an area change with the function that makes it, both for the same
// action. The value is moved into the callback because the work is done inside the view's flush
// callback.
void JTemplateBar::RunAreaChange(page::AreaAction action, std::string value, std::function<void()> then) {
  RunChange([action](page::JHtmlPage&, const page::PageSelection& selection) { return AreaRefusal(selection, action); },
            [action, value = std::move(value)](EditSession& edit, const PagePlace& place) {
              return ApplyArea(edit, place, action, value);
            },
            std::move(then));
}

// The clipart counterpart of RunAreaChange; its refusal test also needs the page. Removal passes
// no picture.
void JTemplateBar::RunClipArtChange(page::ClipArtAction action, std::string picture) {
  RunChange([action](page::JHtmlPage& page,
                     const page::PageSelection& selection) { return ClipArtRefusal(page, selection, action); },
            [action, picture = std::move(picture)](EditSession& edit, const PagePlace& place) {
              return ApplyClipArt(edit, place, action, picture);
            },
            {});
}

// The shared path of page changes. `refusal` returns a reason to stop or nothing, `change` works
// in the edit session, and `then` runs at the end whether or not a change was made. Without a view
// none of them is called.
void JTemplateBar::RunChange(
    std::function<std::optional<std::string>(page::JHtmlPage&, const page::PageSelection&)> refusal,
    std::function<Outcome(EditSession&, const PagePlace&)> change, std::function<void()> then) {
  JHtmlView* view = m_pageView();
  if (!view)
    return;
  // Flushing first means that the selection and page read in the callback are those the user sees.
  // The functions are moved in, as the callback may outlive this call.
  view->Flush([this, view, refusal = std::move(refusal), change = std::move(change), then = std::move(then)] {
    // The place is taken before the edit reads the page anew into its working copy.
    const page::PageSelection selection = view->CurrentSelection();
    const PagePlace place = PlaceOf(selection);
    // A refusal (no area, an image slot selected) changes nothing, and starts no edit:
    // the buttons say so already.
    page::JHtmlPage* shown = view->Page();
    if (shown && !refusal(*shown, selection)) {
      // Commit is tried only after the change succeeded, and the view is marked dirty only after
      // the commit succeeded. The session ends with this block, before `then` runs and the focus
      // returns.
      EditSession edit(m_doc);
      // A change the working copy cannot take is given back; the user has been told why.
      if (change(edit, place).ok() && edit.Commit()) {
        // The working copy holds the change now; the page still counts as changed until saved.
        view->SetDirty();
      }
    }
    if (then)
      then();
    view->setFocus();
  });
}

// Reads through the same call that makes changes: with a read action, `value` is filled in and
// nothing is passed to set. The result is empty when there is no view or page.
std::string JTemplateBar::AreaValue(page::AreaAction action) const {
  JHtmlView* view = m_pageView();
  page::JHtmlPage* page = view ? view->Page() : nullptr;
  std::string value;
  if (page)
    page->ApplyAreaAttribute(view->CurrentSelection(), action, value, {});
  return value;
}

bool JTemplateBar::HasArea() const {
  JHtmlView* view = m_pageView();
  // The qualified name is needed: inside the class, a plain HasArea would find this member and not
  // the free function.
  return view && view->Page() && brimfold::HasArea(view->CurrentSelection());
}

bool JTemplateBar::ClipArtQuery(page::ClipArtAction action) const {
  JHtmlView* view = m_pageView();
  page::JHtmlPage* page = view ? view->Page() : nullptr;
  // Uses a query action with empty arguments, so the returned bool is the answer; without a page
  // the answer is no.
  return page && page->ClipArt(view->CurrentSelection(), action, {}, {});
}

void JTemplateBar::UpdateFromPage() {
  JHtmlView* view = m_pageView();
  // A hidden bar, a missing view or a preview leaves the buttons in the state they had.
  if (!isVisible() || !view || view->IsPreview())
    return;
  const bool area = HasArea();
  // Both halves of a pair follow the same condition: fill and background need an active area, text
  // colour needs the view's foreColor command to be available. The template button is not touched
  // here.
  for (int id : {kColorFill, kFillArrow, kImageFill, kImageArrow})
    m_buttons.at(id)->setEnabled(area);
  const bool text = view->QueryCommand(QStringLiteral("foreColor")).enabled;
  for (int id : {kTextColor, kTextArrow})
    m_buttons.at(id)->setEnabled(text);
  // The condition is reversed: clipart is open to use unless an image slot is selected, which
  // matches the test in UseClipArt.
  const bool clipArt = !ClipArtQuery(page::ClipArtAction::IsImageSlotSelected);
  for (int id : {kClipArt, kClipArtArrow})
    m_buttons.at(id)->setEnabled(clipArt);
}

} // namespace brimfold::ui
