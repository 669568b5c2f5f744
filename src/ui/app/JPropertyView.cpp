/*
 * Lays out the task buttons and the download estimate above a row that holds the file bar and a
 * stack of task bars. The constructor fills maps keyed by task or bar, and later calls look
 * entries up with at(), which throws for a key that was never put in. Clicks only go out through
 * the handlers: the checked state, the step icon and the visible bar are each changed by a
 * separate call. Enabling the controls and computing the estimate need a page view and do nothing
 * until one is set.
 */
#include "app/JPropertyView.h"

#include "base/Paths.h"
#include "page/JHtmlView.h"
#include "tools/JFileBar.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brimfold::ui {

namespace {

// The icon is a bare name that the constructor puts into the resource path, so "theme" becomes
// ":/brimfold/icons/theme.svg".
struct TaskInfo {
  TaskButton button;
  const char* text;
  const char* icon;
  const char* tip;
};
// The order here is the order of the buttons from left to right. A task left out gets no map
// entries, so at() would throw for it.
constexpr TaskInfo kTasks[] = {
    {TaskButton::ChooseTheme, "Choose theme", "theme", "Choose template and modify theme"},
    {TaskButton::AddImages, "Add images", "images", "Add or modify digital images"},
    {TaskButton::ChangeText, "Change text", "text", "Add or change text"},
    {TaskButton::UploadToWeb, "Upload to web", "upload", "Transfer page to web space"},
    {TaskButton::UsePage, "Use page", "share", "Use page in e-mail or auction"},
};

// Serves both to measure a button and to tint it, so a change of font, border or padding here also
// changes the fixed size set in the constructor.
const QString kCurrentTaskStyle = QStringLiteral(
    "QToolButton{background:#cdeccd;border:1px solid #4c9a4c;border-radius:3px;font-weight:bold;padding:2px 6px}"
    "QToolButton:focus{border:2px solid palette(highlight)}");

QPixmap StepPixmap(StepIcon icon) {
  return QIcon(icon == StepIcon::Current ? QStringLiteral(":/brimfold/icons/step-current.svg")
                                         : QStringLiteral(":/brimfold/icons/step-idle.svg"))
      .pixmap(20, 20);
}

} // namespace

JPropertyView::JPropertyView(QWidget* parent) : QWidget(parent), m_fileBar(new JFileBar(this)), m_barArea(new QWidget(this)) {
  setObjectName(QStringLiteral("JPropertyView"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 6, 8, 4);
  outer->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  for (const TaskInfo& task : kTasks) {
    auto* step = new QLabel(this);
    step->setPixmap(StepPixmap(StepIcon::Idle));
    step->setFixedSize(20, 20);
    auto* button = new QToolButton(this);
    button->setText(QString::fromLatin1(task.text));
    button->setIcon(QIcon(QStringLiteral(":/brimfold/icons/%1.svg").arg(QLatin1String(task.icon))));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click flips the checked state before clicked is emitted, so the task handler already sees
    // the new state in IsChecked.
    button->setCheckable(true);
    button->setToolTip(QString::fromLatin1(task.tip));
    button->setStatusTip(QString::fromLatin1(task.tip));
    // As wide as the button is when its task is the current one (bold, tinted), so
    // the row does not move when the task changes.
    button->setStyleSheet(kCurrentTaskStyle);
    const QSize current = button->sizeHint();
    button->setStyleSheet(QString());
    // The wider of the two hints counts, with 112 by 32 as the least size: hints of 130 and 118
    // give 130, while 100 and 90 give 112.
    button->setFixedSize(std::max(112, std::max(current.width(), button->sizeHint().width())),
                         std::max(32, current.height()));
    // Reached by the keyboard; a click leaves the focus where it was (in the page).
    button->setFocusPolicy(Qt::TabFocus);
    button->setObjectName(QStringLiteral("task%1").arg(static_cast<int>(task.button)));
    // The handler is looked up at the time of the click, so it may be set after construction;
    // until then a click only flips the button.
    connect(button, &QToolButton::clicked, this, [this, id = task.button] {
      if (m_taskHandler)
        m_taskHandler(id);
    });
    top->addWidget(step);
    top->addWidget(button);
    m_taskButtons[task.button] = button;
    m_stepIcons[task.button] = step;
    // PaintTaskButton reads this map with at(), so the entry has to exist before it is called for
    // the task.
    m_current[task.button] = false;
  }
  top->addStretch(1);

  auto* estimate = new QGroupBox(QStringLiteral("Download estimate"), this);
  estimate->setObjectName(QStringLiteral("estimate"));
  auto* grid = new QGridLayout(estimate);
  grid->setContentsMargins(8, 2, 8, 4);
  grid->setVerticalSpacing(0);
  const char* rows[] = {"28k Modem ...", "56k Modem ...", "Cable/DSL"};
  for (int row = 0; row < 3; ++row) {
    grid->addWidget(new QLabel(QString::fromLatin1(rows[row]), estimate), row, 0);
    m_estimateLabels[static_cast<std::size_t>(row)] = new QLabel(QStringLiteral("0 Sec"), estimate);
    m_estimateLabels[static_cast<std::size_t>(row)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_estimateLabels[static_cast<std::size_t>(row)]->setMinimumWidth(70);
    grid->addWidget(m_estimateLabels[static_cast<std::size_t>(row)], row, 1);
  }
  top->addWidget(estimate);
  outer->addLayout(top);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  // The file bar and the task's bar share one middle line.
  bottom->addWidget(m_fileBar, 0, Qt::AlignLeft | Qt::AlignVCenter);
  auto* stack = new QStackedLayout(m_barArea);
  stack->setContentsMargins(0, 0, 0, 0);
  // Empty widgets hold the places, so ShowBar and SetBar find an entry for these bars from the
  // start.
  for (TaskBar bar : {TaskBar::Template, TaskBar::Image, TaskBar::Edit, TaskBar::Upload, TaskBar::Share}) {
    auto* placeholder = new QWidget(m_barArea);
    placeholder->setObjectName(QStringLiteral("bar%1").arg(static_cast<int>(bar)));
    m_bars[bar] = placeholder;
    stack->addWidget(placeholder);
  }
  bottom->addWidget(m_barArea, 1);
  outer->addLayout(bottom);
  connect(m_fileBar, &JFileBar::Command, this, [this](int id) {
    if (m_commandHandler)
      m_commandHandler(id);
  });

  // The first task is the current one.
  m_taskButtons[TaskButton::ChooseTheme]->setChecked(true);
  // Set piece by piece, because setChecked does not emit clicked and no task handler can be set
  // yet.
  SetStepIcon(TaskButton::ChooseTheme, StepIcon::Current);
  ShowBar(TaskBar::Template);
}

// Changes the layout and the map together: ShowBar takes its widget from the map, and the stack
// can only show a widget it holds.
void JPropertyView::SetBar(TaskBar bar, QWidget* widget) {
  auto* stack = static_cast<QStackedLayout*>(m_barArea->layout());
  QWidget* old = m_bars.at(bar);
  // Must be asked before the swap, while the old widget is still in the stack.
  const bool shown = stack->currentWidget() == old;
  stack->replaceWidget(old, widget);
  // The old widget goes once control is back in the event loop, so a pointer taken from Bar()
  // before this call must not be kept.
  old->deleteLater();
  m_bars[bar] = widget;
  if (shown)
    stack->setCurrentWidget(widget);
  else
    widget->hide();
}

bool JPropertyView::IsChecked(TaskButton button) const { return m_taskButtons.at(button)->isChecked(); }

// Does not run the task handler, since setChecked emits no clicked signal; a handler can therefore
// call this without being entered again.
void JPropertyView::SetChecked(TaskButton button, bool checked) { m_taskButtons.at(button)->setChecked(checked); }

// The flag is stored before the repaint, because PaintTaskButton chooses the style from it.
void JPropertyView::SetStepIcon(TaskButton button, StepIcon icon) {
  m_stepIcons.at(button)->setPixmap(StepPixmap(icon));
  m_stepIcons.at(button)->setProperty("current", icon == StepIcon::Current);
  m_current[button] = icon == StepIcon::Current;
  PaintTaskButton(button);
}

void JPropertyView::PaintTaskButton(TaskButton button) {
  // The current task's button is tinted green.
  m_taskButtons.at(button)->setStyleSheet(m_current.at(button) ? kCurrentTaskStyle : QString());
}

QWidget* JPropertyView::CurrentBar() const {
  return static_cast<QStackedLayout*>(m_barArea->layout())->currentWidget();
}

void JPropertyView::ShowBar(TaskBar bar) {
  static_cast<QStackedLayout*>(m_barArea->layout())->setCurrentWidget(m_bars.at(bar));
}

// A call made without a page view or during a preview is dropped, not remembered for later.
void JPropertyView::EnableControls(bool enable) {
  if (!m_pageView || m_pageView->IsPreview())
    return;
  m_fileBar->EnableControls(enable);
  // Hidden bars are included, so a bar brought up later by ShowBar already has the right state.
  for (auto& [bar, widget] : m_bars)
    widget->setEnabled(enable);
  for (auto& [button, widget] : m_taskButtons)
    widget->setEnabled(enable);
}

// Without a page view the labels keep their last text, which is "0 Sec" at the start.
void JPropertyView::RecomputeEstimate() {
  if (!m_pageView)
    return;
  std::vector<std::string> files;
  m_pageView->CollectImageFiles(page::ImageSelection::Every, files);
  // The page as it stands, typing included, not as last written.
  m_estimate = page::EstimateDownloadTime(files, PageAddressToPath(m_pageView->Location()),
                                          m_pageView->GetDocumentHtml().size());
  // The indexes follow the row order in the constructor: 28k, 56k, cable.
  m_estimateLabels[0]->setText(QString::fromStdString(m_estimate.modem28k));
  m_estimateLabels[1]->setText(QString::fromStdString(m_estimate.modem56k));
  m_estimateLabels[2]->setText(QString::fromStdString(m_estimate.cable));
}

// Checking the button does not emit clicked, so the handler is called here by hand.
void JPropertyView::ChooseTheme() {
  m_taskButtons.at(TaskButton::ChooseTheme)->setChecked(true);
  if (m_taskHandler)
    m_taskHandler(TaskButton::ChooseTheme);
}

} // namespace brimfold::ui
