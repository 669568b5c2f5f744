#include "app/CMainFrame.h"

#include "app/CommandIds.h"
#include "app/JPropertyView.h"
#include "app/PagePane.h"
#include "page/JHtmlView.h"
#include "tools/JViewModeDlg.h"
#include "tools/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace brimfold::ui {

namespace {

// A splitter whose bar stays where the frame put it.
class FixedSplitter : public QSplitter {
public:
  using QSplitter::QSplitter;

protected:
  QSplitterHandle* createHandle() override {
    auto* handle = new QSplitterHandle(orientation(), this);
    handle->setEnabled(false);
    handle->setCursor(Qt::ArrowCursor);
    return handle;
  }
};

} // namespace

CMainFrame::CMainFrame(JPropertyView* taskPane, JHtmlView* pageView, QWidget* parent)
    : QMainWindow(parent), m_pTaskPane(taskPane), m_pageView(pageView), m_pageSide(new PagePane(pageView)),
      m_ftpView(new QWidget),
      m_lowerPane(new QStackedWidget), m_wndSplitter(new FixedSplitter(Qt::Vertical)),
      m_wndViewMode(new JViewModeDlg), m_message(new QLabel) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(QStringLiteral("Brimfold"));
  setWindowIcon(QIcon(QStringLiteral(":/brimfold/icons/app.svg")));

  // The server view arrives with the publishing windows; until then its pane is plain.
  m_ftpView->setObjectName(QStringLiteral("JFtpView"));
  m_ftpView->setAutoFillBackground(true);
  m_lowerPane->addWidget(m_pageSide);
  m_lowerPane->addWidget(m_ftpView);

  m_wndSplitter->addWidget(m_pTaskPane);
  m_wndSplitter->addWidget(m_lowerPane);
  m_wndSplitter->setChildrenCollapsible(false);
  m_wndSplitter->setHandleWidth(3);
  m_wndSplitter->setStretchFactor(0, 0);
  m_wndSplitter->setStretchFactor(1, 1);
  m_pTaskPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setCentralWidget(m_wndSplitter);

  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(m_wndViewMode);
  statusBar()->addWidget(m_message, 1);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  m_fileMenu = file;
  AddCommand(file, cmd::FileNew, QStringLiteral("&New"), QStringLiteral("Load default page"),
             QKeySequence(Qt::CTRL | Qt::Key_N));
  file->addSeparator();
  AddCommand(file, cmd::FileOpen, QStringLiteral("&Open..."), QStringLiteral("Open existing page"),
             QKeySequence(Qt::CTRL | Qt::Key_O));
  AddCommand(file, cmd::OpenTemplate, QStringLiteral("Open &Template..."), QString(),
             QKeySequence(Qt::CTRL | Qt::Key_T));
  file->addSeparator();
  AddCommand(file, cmd::FileSave, QStringLiteral("&Save"), QStringLiteral("Save current page"),
             QKeySequence(Qt::CTRL | Qt::Key_S));
  AddCommand(file, cmd::FileSaveAs, QStringLiteral("Save &As..."), QStringLiteral("Save active page with new name"));
  file->addSeparator();
  m_recentAnchor = AddCommand(file, cmd::FileMru1, QStringLiteral("Recent File"), QStringLiteral("Open this document"));
  m_recentAnchor->setEnabled(false);
  file->addSeparator();
  AddCommand(file, cmd::AppExit, QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents"));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  AddCommand(edit, cmd::EditUndo, QStringLiteral("&Undo"), QStringLiteral("Undo the last action"),
             QKeySequence(Qt::CTRL | Qt::Key_Z));
  QAction* redo = AddCommand(edit, cmd::EditRedo, QStringLiteral("&Redo"),
                             QStringLiteral("Redo the previously undone action"), QKeySequence(Qt::CTRL | Qt::Key_Y));
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  edit->addSeparator();
  AddCommand(edit, cmd::GuardedCut, QStringLiteral("Cu&t"), QString(), QKeySequence(Qt::CTRL | Qt::Key_X));
  AddCommand(edit, cmd::GuardedCopy, QStringLiteral("&Copy"), QString(), QKeySequence(Qt::CTRL | Qt::Key_C));
  AddCommand(edit, cmd::EditPaste, QStringLiteral("&Paste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
  AddCommand(edit, cmd::EditSelectAll, QStringLiteral("Select &All"), QStringLiteral("Select the whole page"),
             QKeySequence(Qt::CTRL | Qt::Key_A));
  edit->addSeparator();
  AddCommand(edit, cmd::EditBookmarks, QStringLiteral("Edit FTP &Bookmarks"), QStringLiteral("Edit FTP Bookmarks"),
             QKeySequence(Qt::CTRL | Qt::Key_B));
  edit->addSeparator();
  AddCommand(edit, cmd::EditFind, QStringLiteral("&Find"), QStringLiteral("Find text"), QKeySequence(Qt::CTRL | Qt::Key_F));

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  AddCommand(tools, cmd::TemplateConverter, QStringLiteral("Make a &template from this page\u2026"),
             QStringLiteral("Turn the page in the view into a template of your own"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  AddCommand(help, cmd::HelpContents, QStringLiteral("Brimfold help..."), QString(), QKeySequence::HelpContents);
  AddCommand(help, cmd::ReportProblem, QStringLiteral("&Report a problem..."), QString());
  help->addSeparator();
  AddCommand(help, cmd::AppAbout, QStringLiteral("&About Brimfold..."),
             QStringLiteral("Display program information, version number and copyright"));

  for (QMenu* menu : {file, edit, tools, help})
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);

  // The task pane's height: the buttons, the estimate and one row of bars.
  m_pTaskPane->setFixedHeight(m_pTaskPane->sizeHint().height());
  setMinimumSize(std::max(800, m_pTaskPane->minimumSizeHint().width() + 30), 600);
  resize(1100, 820);
}

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt,
                                const QKeySequence& key) {
  auto* action = new QAction(text, this);
  action->setData(id);
  action->setStatusTip(prompt);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
  }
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

void CMainFrame::SetRecentFiles(const QStringList& files) {
  for (int i = 0; i < 4; ++i)
    if (QAction* old = Action(cmd::FileMru1 + i); old && old != m_recentAnchor) {
      m_actions.erase(cmd::FileMru1 + i);
      old->deleteLater();
    }
  m_recentAnchor->setVisible(files.isEmpty());
  for (int i = 0; i < files.size() && i < 4; ++i) {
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
  if (m_serverShown)
    m_lowerPane->setCurrentWidget(view);
}

void CMainFrame::SwitchLowerPane(bool toServer) {
  m_serverShown = toServer;
  m_lowerPane->setCurrentWidget(toServer ? m_ftpView : static_cast<QWidget*>(m_pageSide));
  m_pTaskPane->SetPageView(toServer ? nullptr : m_pageView);
  m_wndViewMode->setVisible(!toServer);
}

void CMainFrame::RestorePlacement(const tools::ProfileStore& profile) {
  brimfold::ui::RestorePlacement(*this, profile, "MainFrame");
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

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (m_closeHandler && !m_closeHandler()) {
    event->ignore();
    return;
  }
  event->accept();
}

} // namespace brimfold::ui
