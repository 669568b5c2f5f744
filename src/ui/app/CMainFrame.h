#pragma once

#include "tools/SpellOptions.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;

namespace brimfold::ui {

class JHtmlView;
class JPropertyView;
class PagePane;
class JViewModeDlg;

// The main window: the task pane over the page view in a fixed split, the
// status bar with the Edit / Preview switch and the menu prompts, the menus and
// keys. Every menu item and key sends its command id to one handler, which
// routes it (task pane, document, frame, application).
class CMainFrame : public QMainWindow {
  Q_OBJECT
public:
  CMainFrame(JPropertyView* taskPane, JHtmlView* pageView, QWidget* parent = nullptr);

  JPropertyView* TaskPane() const { return m_pTaskPane; }
  // The page view while it occupies the lower pane, else null.
  JHtmlView* PageView() const { return m_serverShown ? nullptr : m_pageView; }
  QWidget* FtpView() const { return m_serverShown ? m_ftpView : nullptr; }
  JViewModeDlg* ViewMode() const { return m_wndViewMode; }
  // The page view with the phone preview beside it.
  PagePane* PageSide() const { return m_pageSide; }
  QSplitter* Splitter() const { return m_wndSplitter; }
  QLabel* MessagePane() const { return m_message; }
  QAction* Action(int id) const;
  bool IsPreviewPressed() const;

  void SetCommandHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }
  // Asked before the window closes; false keeps it open.
  void SetCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }
  // Installs the real server view in place of the plain pane it starts with.
  void SetFtpView(QWidget* view);
  // Puts the server view or the page view into the lower pane.
  void SwitchLowerPane(bool toServer);
  // The recent-file entries of the File menu.
  void SetRecentFiles(const QStringList& files);
  // Enables and checks the menu items from the current state.
  void UpdateCommandUi();
  void SetCommandUpdater(std::function<void(int, QAction*)> updater) { m_updater = std::move(updater); }

  // F6 and Shift+F6: the keyboard goes to the next (previous) part of the window: the
  // page (or the server view), the task buttons, the file bar, the current task's bar
  // and the Edit / Preview switch.
  void FocusNextPane(bool forward);

  // Window placement in the profile, section "MainFrame".
  void RestorePlacement(const tools::ProfileStore& profile);
  void SavePlacement(tools::ProfileStore& profile) const;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QAction* AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt,
                      const QList<QKeySequence>& keys);

  JPropertyView* m_pTaskPane;
  JHtmlView* m_pageView;
  PagePane* m_pageSide;
  QWidget* m_ftpView;
  QStackedWidget* m_lowerPane;
  QSplitter* m_wndSplitter;
  JViewModeDlg* m_wndViewMode;
  QLabel* m_message;
  QMenu* m_fileMenu;
  QAction* m_recentAnchor;
  std::map<int, QAction*> m_actions;
  std::function<void(int)> m_handler;
  std::function<bool()> m_closeHandler;
  std::function<void(int, QAction*)> m_updater;
  bool m_serverShown = false;
};

} // namespace brimfold::ui
