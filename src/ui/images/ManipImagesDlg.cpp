/*
 * Changes the size, quality, rotation, brightness and alt text of the pictures selected in a list,
 * within a session that is committed on OK and abandoned otherwise. A slider, number field or
 * rotate button leads to Apply, which merges the change with any plan still waiting and has
 * RenderWait call ApplyPlanned when the renders are done. ApplyPlanned puts the plan on the page,
 * then refreshes the rows, the estimate and the controls. m_plan and m_planRows hold the pending
 * work and are filled and emptied together. BeginSession has to succeed before page changes can be
 * made, and done ends what it began.
 */
#include "ManipImagesDlg.h"

#include "AltTextField.h"
#include "RenderWait.h"
#include "WindowPlacement.h"
#include "document/PageHost.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "base/Prompter.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "images/ImageManager.h"
#include "page/DownloadEstimate.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <map>

namespace brimfold::ui {

namespace fs = std::filesystem;

namespace {

const QColor kTintText(131, 111, 99);
const QColor kTintBrush(219, 205, 178);

struct RangeInfo {
  int minimum;
  int maximum;
  int start;
};
// Indexed by tab. The rotate entry is a placeholder, since that tab has buttons in place of a
// slider and a number field.
constexpr RangeInfo kRanges[4] = {{1, 100, 100}, {1, 100, 100}, {0, 0, 0}, {-100, 100, 0}};

const char* const kCaptions[4] = {"Re-size for clarity or fast downloads", "Adjust quality for clarity or fast downloads",
                                  "Rotate selected images", "Adjust brightness for clarity"};

// The orientation picture: a frame with a mark on the edge where the picture's top goes.
QPixmap OrientationPixmap(int iconId) {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(QColor(255, 255, 255));
  painter.drawRect(6, 6, 28, 28);
  painter.setBrush(Qt::darkBlue);
  if (iconId == 124) {
    painter.drawText(QRect(6, 6, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
  }
  // Quarter turns clockwise from the top: 121 gives 3, so the mark is rotated by 270 degrees and
  // points out of the left edge. Ids not named here leave it at the top.
  int turns = iconId == 120 ? 1 : iconId == 123 ? 2 : iconId == 121 ? 3 : 0;
  painter.translate(20, 20);
  painter.rotate(90.0 * turns);
  QPolygon mark;
  mark << QPoint(-8, -8) << QPoint(8, -8) << QPoint(0, -17);
  painter.drawPolygon(mark);
  return pixmap;
}

// A rotation of 0 and the -1 sent by the "Top" button both fall to the default and show the mark
// at the top.
int IconForRotation(std::int32_t rotation) {
  switch (rotation) {
  case 90:
    return 120;
  case 180:
    return 123;
  case 270:
    return 121;
  default:
    return 122;
  }
}

} // namespace

// The render wait is built from m_services because the services parameter has already been moved
// from by then.
JManipImagesDlg::JManipImagesDlg(ImageDialogServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)),
      m_renderWait(new RenderWait(m_services.images, m_services.progress, this)) {
  setWindowTitle(QStringLiteral("Modify images    (Select individual images to scroll them into view)"));
  BuildControls();
}

// The plan has to be dropped here, while the session and the render wait it needs still exist.
JManipImagesDlg::~JManipImagesDlg() { DropPlanned(); }

bool JManipImagesDlg::Busy() const { return m_renderWait->Waiting(); }

void JManipImagesDlg::BuildControls() {
  auto button = [this](const char* text, QRect rect, bool checkable = false) {
    auto* widget = new QPushButton(QString::fromLatin1(text), this);
    widget->setObjectName(QString::fromLatin1(text));
    widget->setAutoDefault(false);
    widget->setCheckable(checkable);
    widget->setGeometry(rect);
    return widget;
  };
  auto label = [this](const QString& text, QRect rect) {
    auto* widget = new QLabel(text, this);
    widget->setGeometry(rect);
    return widget;
  };
  setFixedSize(680, 440);

  m_list = new JManipListControl(m_services.icons, this);
  m_list->setGeometry(8, 8, 340, 330);
  m_list->SetImageManager(&m_services.images);
  m_list->Create(320);
  connect(m_list, &JBaseList::SelectionNotified, this, [this] { OnListSelection(); });

  QPushButton* selectAll = button("Select all", {8, 346, 100, 26});
  m_viewLarge = button("View list of large images", {114, 346, 180, 26}, true);
  m_viewThumbs = button("View list of thumbnail images", {114, 376, 180, 26}, true);
  connect(selectAll, &QPushButton::clicked, this, &JManipImagesDlg::SelectAll);
  connect(m_viewLarge, &QPushButton::clicked, this, [this] { ViewLargeList(); });
  connect(m_viewThumbs, &QPushButton::clicked, this, [this] { ViewThumbnailList(); });

  m_tabs = new QTabBar(this);
  for (const char* tab : {"Size", "Compress", "Rotate", "Brightness"})
    m_tabs->addTab(QString::fromLatin1(tab));
  m_tabs->setGeometry(360, 8, 312, 28);
  m_tabs->setExpanding(false);
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });

  m_group = new QGroupBox(this);
  m_group->setGeometry(360, 40, 312, 150);

  // The rotate tab gets no slider or edit, so its entries in m_sliders and m_edits stay null and
  // loops over those arrays must test for that.
  for (int tab : {SizeTab, CompressTab, BrightnessTab}) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(kRanges[tab].minimum, kRanges[tab].maximum);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setValue(kRanges[tab].start);
    slider->setGeometry(376, 70, 200, 30);
    auto* edit = new QLineEdit(QString::number(kRanges[tab].start), this);
    edit->setGeometry(592, 72, 56, 24);
    edit->installEventFilter(this);
    // The last accepted text, which EditLeft puts back when something other than a number is
    // typed.
    m_editTexts[static_cast<std::size_t>(tab)] = edit->text();
    m_sliders[static_cast<std::size_t>(tab)] = slider;
    m_edits[static_cast<std::size_t>(tab)] = edit;
    // Keys and clicks on the groove arrive as actions and run a batch at once. A drag only updates
    // the number through valueChanged and runs one batch when the thumb is released, so the
    // pictures are not rendered for each position passed.
    connect(slider, &QSlider::actionTriggered, this, [this, tab](int action) { OnSliderAction(tab, action); });
    connect(slider, &QSlider::valueChanged, this, [this, tab](int value) { OnSliderChanged(tab, value); });
    connect(slider, &QSlider::sliderReleased, this, [this, tab, slider] { RunBatch(tab, slider->value()); });
  }
  m_minLabel = label(QStringLiteral("1"), {376, 104, 40, 18});
  m_maxLabel = label(QStringLiteral("100"), {540, 104, 36, 18});
  m_maxLabel->setAlignment(Qt::AlignRight);
  m_faster = label(QStringLiteral("<- faster"), {376, 126, 100, 18});

  m_icon = label(QString(), {496, 100, 40, 40});
  const std::pair<const char*, std::int32_t> rotations[] = {{"Top", -1}, {"Right", 90}, {"Bottom", 180}, {"Left", 270}};
  const QRect places[] = {{480, 66, 72, 26}, {566, 106, 72, 26}, {480, 146, 72, 26}, {394, 106, 72, 26}};
  for (std::size_t i = 0; i < 4; ++i) {
    QPushButton* rotate = button(rotations[i].first, places[i]);
    std::int32_t value = rotations[i].second;
    connect(rotate, &QPushButton::clicked, this, [this, value] {
      SetIcon(IconForRotation(value));
      RotateBatch(value);
    });
    m_rotate[i] = rotate;
  }
  SetIcon(122);

  auto* estimate = new QGroupBox(QStringLiteral("Download estimate for selected images"), this);
  estimate->setGeometry(360, 200, 312, 100);
  const char* const speeds[] = {"28k Modem ...", "56k Modem ...", "Cable/DSL"};
  // The speeds as wide as their texts take in the font at hand; the times follow them.
  int speedWidth = 0;
  for (const char* speed : speeds)
    speedWidth = std::max(speedWidth, fontMetrics().horizontalAdvance(QString::fromLatin1(speed)) + 8);
  for (int i = 0; i < 3; ++i) {
    label(QString::fromLatin1(speeds[i]), {376, 224 + 24 * i, speedWidth, 20});
    // The times start 8 pixels after the speeds and end at x = 656: with a speedWidth of 100 they
    // begin at 484 and are 172 wide.
    m_estimate[static_cast<std::size_t>(i)] =
        label(QStringLiteral("0 Sec"), {384 + speedWidth, 224 + 24 * i, 656 - 384 - speedWidth, 20});
  }

  // The session is looked up when the box asks for it, because none exists yet while the controls
  // are being built.
  QCheckBox* hiDpi = MakeHiDpiCheckBox(m_services, this, [this] { return m_session ? &*m_session : nullptr; });
  hiDpi->setGeometry(360, 312, 312, 22);

  m_alt = new AltTextField(this);
  m_alt->setGeometry(360, 340, 312, 48);
  connect(m_alt, &AltTextField::TextChosen, this, [this](const QString& name, const QString& text) {
    // Alt text needs no rendering, so it goes to the page directly and not through Apply. The
    // picture's name comes with the signal, not from the list's selection.
    if (!m_session)
      return;
    PictureChanges changes;
    changes.altText = text.toStdString();
    TellFailure(ModifyPictures(*m_session, {name.toStdString()}, changes, m_services.progress),
                m_services.prompter);
    ShowAltText();
  });

  QPushButton* ok = button("OK", {416, 404, 80, 28});
  QPushButton* cancel = button("Cancel", {502, 404, 80, 28});
  QPushButton* help = button("Help", {588, 404, 80, 28});
  // Both accept and reject end in done, which is where the session is committed or abandoned.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { OpenImageHelp(m_services); });
  // Enter never closes the dialog: the hidden default button sends the focus to the list.
  auto* enter = new QPushButton(this);
  enter->setObjectName(QStringLiteral("EnterTarget"));
  enter->setDefault(true);
  enter->setGeometry(0, 0, 0, 0);
  enter->setFocusPolicy(Qt::NoFocus);
  connect(enter, &QPushButton::clicked, this, [this] { m_list->setFocus(); });
}

QSlider& JManipImagesDlg::Slider(int tab) const { return *m_sliders.at(static_cast<std::size_t>(tab)); }
QLineEdit& JManipImagesDlg::Edit(int tab) const { return *m_edits.at(static_cast<std::size_t>(tab)); }
int JManipImagesDlg::CurrentTab() const { return m_tabs->currentIndex(); }
QString JManipImagesDlg::EstimateText(int which) const { return m_estimate.at(static_cast<std::size_t>(which))->text(); }

void JManipImagesDlg::SetIcon(int id) {
  m_iconId = id;
  m_icon->setPixmap(OrientationPixmap(id));
}

// Opens the session and fills the controls from the page. It returns false, with no session left
// behind, when there is no page host or the session does not become active; the dialog must not be
// shown then.
bool JManipImagesDlg::BeginSession() {
  PageHost* host = m_services.doc.GetPageHost();
  if (!host)
    return false;
  m_session.emplace(m_services.doc);
  if (!m_session->Active()) {
    m_session.reset();
    return false;
  }
  std::vector<std::string> files = PageImagePaths(*host);
  // An image name set beforehand wins over the picture selected on the page. With neither, the
  // name stays empty and all rows are selected further down.
  if (m_initialImage.empty()) {
    std::optional<std::string> selected = host->GetSelectedImage();
    m_initialImage = selected ? FileNameOf(PageAddressToPath(*selected)) : std::string();
  }
  m_pageFolder = m_session->ImageFolder().string();
  SyncHiDpiCheckBox(*this, m_services.settings);
  m_list->ClearAll();
  m_list->Fill(files);
  m_inSession = true;

  m_thumbnailPage = host->IsThumbnailMode();
  m_viewThumbs->setEnabled(m_thumbnailPage);
  m_viewThumbs->setChecked(m_thumbnailPage);
  m_viewLarge->setChecked(!m_thumbnailPage);
  for (int tab : {SizeTab, CompressTab, BrightnessTab})
    SetEditValue(tab, kRanges[tab].start);
  m_mixed = true;
  m_minLabel->setText(QStringLiteral("1"));
  m_maxLabel->setText(QStringLiteral("100"));
  if (!m_initialImage.empty()) {
    m_list->SelectByName(m_initialImage);
    // The tab is already current, so this goes straight to loading its controls from the new
    // selection.
    ShowTab(m_tabs->currentIndex());
    UpdateEstimate();
  } else {
    SelectAll();
  }
  return true;
}

int JManipImagesDlg::RunModal() {
  if (!BeginSession())
    return QDialog::Rejected;
  return exec();
}

// Each way of closing passes through here. With a change still rendering, OK only sets a flag and
// leaves the dialog open, and ApplyPlanned calls accept later; Cancel drops the change and closes
// now, even after such an OK.
void JManipImagesDlg::done(int result) {
  if (Busy()) {
    if (result == QDialog::Accepted) {
      // OK keeps the change in progress too: the dialog closes once it is on the page.
      m_acceptWhenApplied = true;
      return;
    }
    DropPlanned();
  }
  m_acceptWhenApplied = false;
  if (m_inSession) {
    // Cleared before anything else, so a second call to done made from within this block does not
    // end the session twice.
    m_inSession = false;
    // An edit the working copy cannot take is given back; the user has been told why.
    const bool ok = result == QDialog::Accepted && m_session->Commit();
    // Commit runs only for an accepted dialog; in the other case the session is destroyed
    // uncommitted. The list is emptied after that, as its rows belong to the session just ended.
    m_session.reset();
    if (m_services.profile)
      SavePlacement(*this, *m_services.profile, "ManipImages");
    m_list->ClearAll();
    m_initialImage.clear();
    emit SessionEnded(ok);
  }
  QDialog::done(result);
}

// The tab must be 0 to 3, since it indexes kCaptions. Only the shown tab's value is read from the
// pictures, so each switch has to end with UpdateFromSelection or the new tab would show an old
// number.
void JManipImagesDlg::ShowTab(int tab) {
  if (m_tabs->currentIndex() != tab) {
    m_tabs->setCurrentIndex(tab); // comes back here through the tab bar's signal
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (m_sliders[i]) {
      m_sliders[i]->setVisible(static_cast<int>(i) == tab);
      m_edits[i]->setVisible(static_cast<int>(i) == tab);
    }
    m_rotate[i]->setVisible(tab == RotateTab);
  }
  m_icon->setVisible(tab == RotateTab);
  m_faster->setVisible(tab == SizeTab || tab == CompressTab);
  m_minLabel->setVisible(tab != RotateTab);
  m_maxLabel->setVisible(tab != RotateTab);
  m_minLabel->setText(tab == BrightnessTab ? QStringLiteral("-100") : QStringLiteral("1"));
  m_maxLabel->setText(QStringLiteral("100"));
  m_group->setTitle(QString::fromLatin1(kCaptions[tab]));
  UpdateFromSelection();
}

void JManipImagesDlg::SetEditValue(int tab, int value) {
  QLineEdit* edit = m_edits[static_cast<std::size_t>(tab)];
  QSlider* slider = m_sliders[static_cast<std::size_t>(tab)];
  // Without the blocker, setValue would reach OnSliderChanged, which clears m_mixed, and a mixed
  // selection would lose its tint.
  QSignalBlocker block(slider);
  slider->setValue(value);
  edit->setText(QString::number(value));
  m_editTexts[static_cast<std::size_t>(tab)] = edit->text();
}

// Loads the current tab's controls from the selected rows. Differing values set m_mixed and the
// last row's value is shown: sizes of 50, 80 and 80 give a tinted 80. With an empty list nothing
// is touched; with no selection the controls are disabled.
void JManipImagesDlg::UpdateFromSelection() {
  if (m_list->RecordCount() == 0)
    return;
  m_mixed = false;
  std::vector<int> rows = m_list->SelectedRows();
  bool any = !rows.empty();
  for (std::size_t i = 0; i < 4; ++i) {
    if (m_sliders[i]) {
      m_sliders[i]->setEnabled(any);
      m_edits[i]->setEnabled(any);
    }
    m_rotate[i]->setEnabled(any);
  }
  m_icon->setEnabled(any);
  ShowAltText();
  if (!any) {
    ApplyTint();
    return;
  }
  int tab = CurrentTab();
  std::optional<long long> previous;
  long long last = 0;
  for (int row : rows) {
    const std::string& name = m_list->RecordAt(row)->name;
    long long value = 0;
    switch (tab) {
    case SizeTab: {
      float factor = 1.0f;
      m_services.images.GetSizeFactor(name, factor);
      // The factor is a float that can lie just under the whole percentage, and the extra half
      // makes up for that before truncation: 0.29 is stored as about 0.28999999, which gives 29.14
      // and so 29, where a plain 100 would give 28. A factor of 1 gives 100.5 and so 100.
      value = static_cast<long long>(std::trunc(static_cast<double>(factor) * 100.5));
      break;
    }
    case CompressTab: {
      std::uint32_t quality = 0;
      m_services.images.GetQuality(name, quality);
      value = quality;
      break;
    }
    case RotateTab: {
      std::int32_t rotation = -1;
      m_services.images.GetRotation(name, rotation);
      value = rotation;
      break;
    }
    default: {
      std::int32_t brightness = 0;
      m_services.images.GetBrightness(name, brightness);
      value = brightness;
    }
    }
    // Comparing neighbours is enough to detect a difference anywhere in the selection, because
    // m_mixed is not cleared again inside the loop.
    if (previous && *previous != value)
      m_mixed = true;
    previous = value;
    last = value;
  }
  if (tab == RotateTab)
    SetIcon(m_mixed ? 124 : IconForRotation(static_cast<std::int32_t>(last)));
  else
    SetEditValue(tab, static_cast<int>(last));
  ApplyTint();
}

void JManipImagesDlg::ApplyTint() {
  for (QLineEdit* edit : m_edits) {
    if (!edit)
      continue;
    // Starting from the dialog's own palette removes an earlier tint when m_mixed is false.
    QPalette palette = this->palette();
    if (m_mixed) {
      palette.setColor(QPalette::Text, kTintText);
      palette.setColor(QPalette::Base, kTintBrush);
    }
    edit->setPalette(palette);
  }
}

// Keeps the number in step with the slider and marks the value as no longer mixed. It starts no
// batch, as it also runs for each step of a drag.
void JManipImagesDlg::OnSliderChanged(int tab, int value) {
  m_mixed = false;
  ApplyTint();
  QLineEdit* edit = m_edits[static_cast<std::size_t>(tab)];
  edit->setText(QString::number(value));
  m_editTexts[static_cast<std::size_t>(tab)] = edit->text();
}

void JManipImagesDlg::OnSliderAction(int tab, int action) {
  QSlider* slider = m_sliders[static_cast<std::size_t>(tab)];
  m_mixed = false;
  ApplyTint();
  // Qt sends actionTriggered after moving sliderPosition but before updating value, so value()
  // would still be the old number here.
  m_edits[static_cast<std::size_t>(tab)]->setText(QString::number(slider->sliderPosition()));
  switch (action) {
  case QAbstractSlider::SliderSingleStepAdd:
  case QAbstractSlider::SliderSingleStepSub:
  case QAbstractSlider::SliderPageStepAdd:
  case QAbstractSlider::SliderPageStepSub:
  case QAbstractSlider::SliderToMinimum:
  case QAbstractSlider::SliderToMaximum:
    RunBatch(tab, slider->sliderPosition());
    break;
  default: // while the thumb is dragged only the edit follows
    break;
  }
}

void JManipImagesDlg::RunBatch(int tab, int value) {
  switch (tab) {
  case SizeTab:
    // The slider counts in percent and SizeBatch takes a factor: 75 becomes 0.75.
    SizeBatch(static_cast<float>(value) * 0.01f);
    break;
  case CompressTab:
    CompressBatch(static_cast<std::uint32_t>(value));
    break;
  case BrightnessTab:
    BrightnessBatch(value);
    break;
  default:
    break;
  }
}

bool JManipImagesDlg::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still goes on to the base class, so the field handles its loss
  // of focus as usual.
  if (event->type() == QEvent::FocusOut)
    for (int tab : {SizeTab, CompressTab, BrightnessTab})
      if (watched == m_edits[static_cast<std::size_t>(tab)])
        EditLeft(tab);
  return QDialog::eventFilter(watched, event);
}

// Turns the typed text into a value within the tab's range and applies it. On the size tab "250"
// becomes 100, while an empty text or "5-" passes the character test but does not parse and
// becomes the minimum, 1. A text with any other character, such as "5a", is replaced by the last
// accepted one and nothing is applied.
void JManipImagesDlg::EditLeft(int tab) {
  QLineEdit* edit = m_edits[static_cast<std::size_t>(tab)];
  QString text = edit->text();
  for (QChar c : text)
    if (!c.isDigit() && c != QLatin1Char('-')) {
      edit->setText(m_editTexts[static_cast<std::size_t>(tab)]); // undo the typing
      return;
    }
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok)
    value = kRanges[tab].minimum;
  int clamped = std::clamp(value, kRanges[tab].minimum, kRanges[tab].maximum);
  if (clamped != value || !ok)
    edit->setText(QString::number(clamped));
  m_editTexts[static_cast<std::size_t>(tab)] = edit->text();
  {
    // The slider follows the field silently; the text and its saved copy are already up to date.
    QSignalBlocker block(m_sliders[static_cast<std::size_t>(tab)]);
    m_sliders[static_cast<std::size_t>(tab)]->setValue(clamped);
  }
  RunBatch(tab, clamped);
}

// Alt text is shown for exactly one selected row that the page has a text for; otherwise Show
// receives an empty optional. The text goes into the second or the third member of Shown,
// depending on IsSellersAltText.
void JManipImagesDlg::ShowAltText() {
  std::vector<int> rows = m_list->SelectedRows();
  PageHost* host = m_services.doc.GetPageHost();
  std::optional<AltTextField::Shown> shown;
  if (rows.size() == 1 && host) {
    const std::string name = m_list->RecordAt(rows.front())->name;
    host->InspectPage([&](const page::JHtmlPage& page) {
      if (std::optional<std::string> alt = page.AltText(name))
        shown = page.IsSellersAltText(name) ? AltTextField::Shown{name, *alt, ""} : AltTextField::Shown{name, "", *alt};
    });
  }
  m_alt->Show(shown);
}

// True when the thumbnail list is being viewed on a page that was in thumbnail mode when the
// session began. Apply then asks for the enlarged pictures to follow the change.
bool JManipImagesDlg::PairedWithLarge() const {
  PageHost* host = m_services.doc.GetPageHost();
  return m_viewThumbs->isChecked() && m_thumbnailPage && host;
}

bool JManipImagesDlg::RunOnPage(const std::function<void(page::JHtmlPage&, const fs::path&)>& step) {
  return m_session && m_session->Run(step);
}

// Plans a change for the selected rows without touching the page yet. If an earlier plan is still
// waiting, its steps are kept and planned anew with this one: a size change followed at once by a
// quality change ends up as one plan holding both.
void JManipImagesDlg::Apply(const PictureChanges& changes) {
  std::vector<int> rows = m_list->SelectedRows();
  if (rows.empty() || !m_session)
    return;
  ModifyStep step{{}, changes, PairedWithLarge() ? EnlargedFollows::Yes : EnlargedFollows::No};
  for (int row : rows) {
    step.pictures.push_back(m_list->RecordAt(row)->name);
    // Remembers the row of each picture for the refresh later on, when the selection may be a
    // different one. Entries of a plan still waiting stay in the map, as its steps are carried
    // over.
    m_planRows[step.pictures.back()] = row;
  }
  std::vector<ModifyStep> steps;
  if (m_plan) {
    // The old plan is dropped before its steps are moved into the new one, because DropModifyPlan
    // is given the whole plan.
    DropModifyPlan(*m_session, *m_plan);
    steps = std::move(m_plan->steps);
  }
  m_plan = PlanModifyPictures(*m_session, WithNewerStep(std::move(steps), std::move(step)));
  // The stored row numbers hold only while the list keeps its contents, and switching between
  // large and thumbnail pictures refills it.
  EnableWholePageControls(false);
  m_renderWait->Then(m_plan->renders, m_plan->title, [this] { ApplyPlanned(); });
}

// Called by the render wait. It does nothing if the plan or the session has gone in the meantime.
void JManipImagesDlg::ApplyPlanned() {
  if (!m_plan || !m_session)
    return;
  // Plan and rows are taken out of the members first, so these are already empty while the page is
  // being changed and a new Apply would start afresh.
  const ModifyPlan plan = std::move(*std::exchange(m_plan, std::nullopt));
  const std::map<std::string, int> rowOf = std::exchange(m_planRows, {});
  bool changed = false;
  TellFailure(ApplyModifyPictures(*m_session, plan, m_services.progress,
                                  [&](const std::string& name) {
                                    // A name without a stored row still counts as a change, but
                                    // there is no row to refresh for it.
                                    changed = true;
                                    if (auto row = rowOf.find(name); row != rowOf.end())
                                      m_list->RefreshRow(row->second);
                                  }),
              m_services.prompter);
  EnableWholePageControls(true);
  if (changed)
    UpdateEstimate();
  // The controls show what the pictures now have, unless the user holds a slider or types a value.
  const bool inUse =
      std::any_of(m_sliders.begin(), m_sliders.end(), [](QSlider* slider) { return slider && slider->isSliderDown(); }) ||
      std::any_of(m_edits.begin(), m_edits.end(), [](QLineEdit* edit) { return edit && edit->hasFocus(); });
  if (!inUse)
    UpdateFromSelection();
  // An OK pressed during rendering is completed here. The flag is cleared before accept, so it
  // cannot close a later session.
  if (std::exchange(m_acceptWhenApplied, false))
    accept();
}

// Gives up the pending change and enables the controls again; it may also be called with nothing
// pending. The wait is dropped before the plan whose renders it was given.
void JManipImagesDlg::DropPlanned() {
  m_renderWait->Drop();
  if (m_plan && m_session)
    DropModifyPlan(*m_session, *m_plan);
  m_plan.reset();
  m_planRows.clear();
  EnableWholePageControls(true);
}

void JManipImagesDlg::EnableWholePageControls(bool enable) {
  m_viewLarge->setEnabled(enable);
  // The thumbnail button stays disabled on a page without thumbnails, even when the other controls
  // are enabled again.
  m_viewThumbs->setEnabled(enable && m_thumbnailPage);
  if (auto* hiDpi = findChild<QCheckBox*>(QStringLiteral("HiDpiCopies")))
    hiDpi->setEnabled(enable);
}

void JManipImagesDlg::SizeBatch(float factor) {
  PictureChanges changes;
  // Rounded, because the factor went through float arithmetic and may come back slightly off the
  // whole percentage chosen on the slider.
  changes.sizePercent = static_cast<int>(std::lround(factor * 100.0f));
  Apply(changes);
}

void JManipImagesDlg::CompressBatch(std::uint32_t quality) {
  PictureChanges changes;
  changes.quality = quality;
  Apply(changes);
}

void JManipImagesDlg::BrightnessBatch(std::int32_t brightness) {
  PictureChanges changes;
  changes.brightness = brightness;
  Apply(changes);
}

// The value is passed on as it is, including the -1 of the "Top" button. Like the other batches it
// sets a single field, so one control does not carry along values shown on other tabs.
void JManipImagesDlg::RotateBatch(std::int32_t rotation) {
  PictureChanges changes;
  changes.rotation = rotation;
  Apply(changes);
}

void JManipImagesDlg::UpdateEstimate() {
  PageHost* host = m_services.doc.GetPageHost();
  if (!host)
    return;
  std::vector<std::string> paths;
  // Rows hold bare names as far as this dialog is concerned, so they are joined to the session's
  // image folder to give paths to measure.
  for (int row : m_list->SelectedRows())
    paths.push_back((fs::path(m_pageFolder) / m_list->RecordAt(row)->name).string());
  page::DownloadEstimate estimate = page::EstimateDownloadTime(paths, PageAddressToPath(host->Location()));
  m_estimate[0]->setText(QString::fromStdString(estimate.modem28k));
  m_estimate[1]->setText(QString::fromStdString(estimate.modem56k));
  m_estimate[2]->setText(QString::fromStdString(estimate.cable));
  m_services.doc.RecomputeEstimate();
}

// Brings the controls, the estimate and the page in line with a new selection. The page scrolls to
// the first selected row's picture, and that picture is also marked for selection only when it is
// the sole one.
void JManipImagesDlg::OnListSelection() {
  UpdateFromSelection();
  UpdateEstimate();
  std::vector<int> rows = m_list->SelectedRows();
  if (rows.empty())
    return;
  std::string name = m_list->RecordAt(rows.front())->name;
  bool select = rows.size() == 1;
  RunOnPage([&](page::JHtmlPage& page, const fs::path&) { page.ScrollToImage(name, select); });
  emit PictureShown();
}

std::string JManipImagesDlg::ShownPicture() const {
  const std::vector<int> rows = m_list->SelectedRows();
  // Has to pick the same row as OnListSelection does, or it would name a picture other than the
  // one scrolled to.
  return rows.empty() ? std::string() : m_list->RecordAt(rows.front())->name;
}

void JManipImagesDlg::SelectAll() {
  m_list->SelectAllRows();
  ShowTab(CurrentTab());
  UpdateEstimate();
}

void JManipImagesDlg::ViewLargeList() {
  // A checkable button has already toggled when clicked arrives, so the other button tells which
  // list was in view. If thumbnails were not checked, the large list is already shown and the
  // click merely unchecked its button, which is put right here.
  if (!m_viewThumbs->isChecked()) {
    m_viewLarge->setChecked(true);
    return;
  }
  SwitchList(true);
}

void JManipImagesDlg::ViewThumbnailList() {
  if (!m_viewLarge->isChecked()) {
    m_viewThumbs->setChecked(true);
    return;
  }
  SwitchList(false);
}

// Switches the page between its large and thumbnail pictures and refills the list to match. The
// names are read before the page changes and then converted one by one, so each picture keeps its
// row and the saved selection can be restored by row number.
void JManipImagesDlg::SwitchList(bool large) {
  m_viewThumbs->setChecked(!large);
  m_viewLarge->setChecked(large);
  // Selection and scroll position have to be read before ClearAll discards them.
  std::vector<int> rows = m_list->SelectedRows();
  int scroll = m_list->verticalScrollBar()->value();
  PageHost* host = m_services.doc.GetPageHost();
  std::vector<std::string> files;
  if (host)
    files = PageImagePaths(*host);
  if (large)
    m_services.doc.ShowLargeImagePage();
  else
    m_services.doc.CloseLargeImagePage();
  for (std::string& file : files)
    file = large ? WithoutThumbnailPrefix(file) : ThumbnailName(file);
  m_list->ClearAll();
  m_list->Fill(files);
  m_list->SelectRows(rows);
  // Set last, because the bar's range depends on the rows being there and selecting rows may
  // itself move the view.
  m_list->verticalScrollBar()->setValue(scroll);
  UpdateFromSelection();
}

} // namespace brimfold::ui
