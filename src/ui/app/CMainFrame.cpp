/*
 * Builds the main window from the command table and keeps its panes, menus and keyboard focus in
 * step. Each table row that is not a separator becomes a QAction filed by id in one map;
 * triggering it passes the id to the handler, and the updater walks the same map to refresh the
 * actions' states. That refresh runs before a menu opens and, through an application-wide event
 * filter, before a command key is looked up. One flag, set together with the lower pane, decides
 * whether callers are given the page view or the server view.
 */
#include "app/CMainFrame.h"

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/JPropertyView.h"
#include "app/PagePane.h"
#include "page/JHtmlView.h"
#include "tools/JFileBar.h"
#include "tools/JViewModeDlg.h"
#include "tools/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include <algorithm>

namespace brimfold::ui {

namespace {

// A splitter whose bar stays where the frame put it.
class FixedSplitter : public QSplitter {
public:
  using QSplitter::QSplitter;

protected:
  // QSplitter calls this for its handles. A disabled handle gets no mouse input, so it cannot be
  // dragged, and the arrow replaces the resize cursor.
  QSplitterHandle* createHandle() override {
    auto* handle = new QSplitterHandle(orientation(), this);
    handle->setEnabled(false);
    handle->setCursor(Qt::ArrowCursor);
    return handle;
  }
};

// The first widget inside `container` that Tab would stop at.
QWidget* FirstTabStop(QWidget* container) {
  if (!container || !container->isVisible())
    return nullptr;
  // The focus chain is a ring through the whole window: the walk also meets widgets outside the
  // container, which the ancestor test skips, and it ends on coming back to the container.
  for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain())
    if (container->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      return w;
  return nullptr;
}

} // namespace

CMainFrame::CMainFrame(JPropertyView* taskPane, JHtmlView* pageView, QWidget* parent)
    : QMainWindow(parent), m_pTaskPane(taskPane), m_pageView(pageView), m_pageSide(new PagePane(pageView)),
      m_ftpView(new QWidget),
      m_lowerPane(new QStackedWidget), m_wndSplitter(new FixedSplitter(Qt::Vertical)),
      m_wndViewMode(new JViewModeDlg), m_message(new QLabel) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(QStringLiteral("Brimfold"));
  setWindowIcon(QIcon(QStringLiteral(":/brimfold/icons/app.svg")));
  // The flat buttons of the task pane, its bars and the view switch show clearly where
  // the keyboard is.
  setStyleSheet(QStringLiteral("QToolButton:focus{border:2px solid palette(highlight);border-radius:3px}"));

  // The server view arrives with the publishing windows; until then its pane is plain.
  m_ftpView->setObjectName(QStringLiteral("JFtpView"));
  m_ftpView->setAutoFillBackground(true);
  m_lowerPane->addWidget(m_pageSide);
  m_lowerPane->addWidget(m_ftpView);

  m_wndSplitter->addWidget(m_pTaskPane);
  m_wndSplitter->addWidget(m_lowerPane);
  m_wndSplitter->setChildrenCollapsible(false);
  m_wndSplitter->setHandleWidth(3);
  // Stretch 0 above and 1 below sends extra height to the lower pane.
  m_wndSplitter->setStretchFactor(0, 0);
  m_wndSplitter->setStretchFactor(1, 1);
  m_pTaskPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setCentralWidget(m_wndSplitter);

  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(m_wndViewMode);
  statusBar()->addWidget(m_message, 1);

  // The menus and keys, from the command table.
  std::map<MenuId, QMenu*> menus;
  for (const CommandRow& row : MainWindowCommands()) {
    // Held by reference, so the first row of a menu stores the new QMenu in the map and later rows
    // find it. The menus therefore stand in the order in which the table first names them.
    QMenu*& menu = menus[row.menu];
    if (!menu) {
      menu = menuBar()->addMenu(MenuTitle(row.menu));
      connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
    }
    if (row.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = AddCommand(menu, row.id, row.text, row.prompt, row.keys);
    action->setCheckable(row.checkable);
  }
  // The table must have a File menu and a FileMru1 row: at() throws without the first, and the
  // anchor is dereferenced just below.
  m_fileMenu = menus.at(MenuId::File);
  m_recentAnchor = Action(cmd::FileMru1);
  m_recentAnchor->setEnabled(false);

  // A key is looked up among the enabled commands only: their states are brought up to
  // date first, as before a menu opens.
  qApp->installEventFilter(this);

  // The task pane's height: the buttons, the estimate and one row of bars.
  m_pTaskPane->setFixedHeight(m_pTaskPane->sizeHint().height());
  // A task pane that needs 700 pixels gives 730, so 800 wins; one that needs 900 gives 930.
  setMinimumSize(std::max(800, m_pTaskPane->minimumSizeHint().width() + 30), 600);
}

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt,
                                const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, this);
  action->setData(id);
  action->setStatusTip(prompt);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  // The handler is read when the action fires, not when it is connected, so it can be set after
  // the menus are built.
  connect(action, &QAction::triggered, this, [this, id] {
    if (m_handler)
      m_handler(id);
  });
  if (menu)
    menu->addAction(action);
  m_actions[id] = action;
  return action;
}

QAction* CMainFrame::Action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

bool CMainFrame::IsPreviewPressed() const { return m_wndViewMode->IsPreview(); }

void CMainFrame::UpdateCommandUi() {
  if (!m_updater)
    return;
  for (auto& [id, action] : m_actions)
    m_updater(id, action);
}

// Rebuilds the entries under the four consecutive ids from FileMru1. The anchor is never deleted:
// it marks the place in the menu and shows only while the list is empty. Files past the fourth are
// ignored.
void CMainFrame::SetRecentFiles(const QStringList& files) {
  for (int i = 0; i < 4; ++i)
    if (QAction* old = Action(cmd::FileMru1 + i); old && old != m_recentAnchor) {
      // Leaves the map first, so the updater cannot reach a dying action. Deletion is deferred
      // because this can run from within that action's own triggered signal.
      m_actions.erase(cmd::FileMru1 + i);
      old->deleteLater();
    }
  m_recentAnchor->setVisible(files.isEmpty());
  for (int i = 0; i < files.size() && i < 4; ++i) {
    // The number is filled in before the path, so a "%1" inside a file name stays as it is.
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]), this);
    action->setStatusTip(QStringLiteral("Open this document"));
    const int id = cmd::FileMru1 + i;
    connect(action, &QAction::triggered, this, [this, id] {
      if (m_handler)
        m_handler(id);
    });
    m_fileMenu->insertAction(m_recentAnchor, action);
    m_actions[id] = action;
  }
  if (!files.isEmpty())
    m_actions[cmd::FileMru1]->setData(cmd::FileMru1);
}

void CMainFrame::SetFtpView(QWidget* view) {
  QWidget* old = m_ftpView;
  m_ftpView = view;
  m_lowerPane->insertWidget(m_lowerPane->indexOf(old), view);
  m_lowerPane->removeWidget(old);
  old->deleteLater();
  // Removing the old pane while it was showing makes the stack choose another page, so the new
  // view has to be made current again.
  if (m_serverShown)
    m_lowerPane->setCurrentWidget(view);
}

void CMainFrame::SwitchLowerPane(bool toServer) {
  m_serverShown = toServer;
  m_lowerPane->setCurrentWidget(toServer ? m_ftpView : static_cast<QWidget*>(m_pageSide));
  m_pTaskPane->SetPageView(toServer ? nullptr : m_pageView);
  m_wndViewMode->setVisible(!toServer);
}

void CMainFrame::FocusNextPane(bool forward) {
  struct Part {
    QWidget* entry;                     // what takes the focus; none when the part cannot now
    std::function<bool(QWidget*)> has; // whether a widget is inside the part
  };
  const auto inside = [](QWidget* holder) {
    return [holder](QWidget* w) { return holder && (w == holder || holder->isAncestorOf(w)); };
  };
  QWidget* lower = m_lowerPane->currentWidget();
  QWidget* task = nullptr;
  for (TaskButton button : JPropertyView::kTaskOrder) {
    QToolButton* widget = m_pTaskPane->TaskButtonWidget(button);
    // The first enabled button is the fallback and an enabled checked one replaces it: with A, B
    // and C enabled and C checked, A is taken first, then C.
    if (widget->isEnabled() && (!task || widget->isChecked()))
      task = widget;
  }
  const std::vector<Part> parts = {
      {lower == m_pageSide ? static_cast<QWidget*>(m_pageView) : FirstTabStop(lower), inside(lower)},
      {task,
       [this](QWidget* w) {
         return std::any_of(JPropertyView::kTaskOrder.begin(), JPropertyView::kTaskOrder.end(),
                            [this, w](TaskButton button) { return m_pTaskPane->TaskButtonWidget(button) == w; });
       }},
      {FirstTabStop(m_pTaskPane->FileBar()), inside(m_pTaskPane->FileBar())},
      {FirstTabStop(m_pTaskPane->CurrentBar()), inside(m_pTaskPane->CurrentBar())},
      {FirstTabStop(m_wndViewMode), inside(m_wndViewMode)},
  };
  const int count = static_cast<int>(parts.size());
  // Focus outside all parts, or nowhere, counts as being in the lower pane.
  int current = 0;
  if (QWidget* focus = QApplication::focusWidget())
    for (int i = 0; i < count; ++i)
      if (parts[static_cast<std::size_t>(i)].has(focus))
        current = i;
  for (int step = 1; step < count; ++step) {
    // Going back adds count - step rather than subtracting, which keeps the index from going
    // negative: from part 0 of 5, step 1 gives 4. Steps stop short of count, so the current part
    // is not tried again and the focus stays put when no other part has an entry.
    const Part& next = parts[static_cast<std::size_t>((current + (forward ? step : count - step)) % count)];
    if (next.entry) {
      next.entry->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

void CMainFrame::RestorePlacement(const tools::ProfileStore& profile) {
  // Without a placement that fits, the window takes what the screen has room for.
  if (!brimfold::ui::RestorePlacement(*this, profile, "MainFrame"))
    PlaceOnScreen(*this, QSize(1100, 820));
}

void CMainFrame::SavePlacement(tools::ProfileStore& profile) const {
  brimfold::ui::SavePlacement(*this, profile, "MainFrame");
}

bool CMainFrame::event(QEvent* event) {
  // Prompts go to the message pane, so the view-mode switch is never covered.
  if (event->type() == QEvent::StatusTip) {
    m_message->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Typing (keys without Ctrl or Alt, other than the function keys) is no command.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+S and Shift+F6 pass this test; Shift+A and Delete do not.
    const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
                         (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events for the whole application, so keys meant for dialogs and other
    // windows are left out here. The event is never consumed.
    if (command && widget && widget->window() == this)
      UpdateCommandUi();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Without a close handler the window simply closes.
  if (m_closeHandler && !m_closeHandler()) {
    event->ignore();
    return;
  }
  event->accept();
}

} // namespace brimfold::ui
