#pragma once

#include "document/Outcome.h"
#include "app/HelpWindow.h"
#include "document/DocManager.h"
#include "document/FileDialogHost.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "document/ShowloomDoc.h"
#include "document/TaskPaneHost.h"
#include "base/TempFolder.h"
#include "images/ImageManager.h"
#include "publish/BookmarkTable.h"
#include "publish/FtpManagerConnection.h"
#include "publish/JFtpManager.h"
#include "publish/StringCipher.h"

#include <QObject>
#include <QPointer>
#include <QSettings>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;

namespace brimfold::ui {

class CMainFrame;
class EditingBars;
class FtpPrompter;
class JFileDialog;
class ImageCommands;
class JHtmlView;
class JIconCache;
class JMessagePrompter;
class JPropertyView;
class JProgressDlg;
class ProfileIni;
class PublishingShell;

// What start-up is given: the page to open, and (for tests) the prompter and
// file dialog to use instead of the windows.
struct AppOptions {
  std::optional<std::string> page;
  Prompter* prompter = nullptr;
  FileDialogHost* fileDialog = nullptr;
  bool showFirstRunHelp = true;
};

// The application: creates the program's single objects in their order, opens
// the first page, routes commands, and frees everything again in its order.
class CShowloomApp : public QObject {
  Q_OBJECT
public:
  explicit CShowloomApp(AppOptions options);
  ~CShowloomApp() override;

  // Start-up; false when the first page could not be opened.
  bool InitInstance();

  // What start-up created, in order (for the record and the tests).
  const std::vector<std::string>& CreationOrder() const { return m_created; }
  CMainFrame* Frame() const { return m_frame.get(); }
  CShowloomDoc* Doc() const { return m_doc.get(); }
  JHtmlView* PageView() const { return m_view; }
  JPropertyView* TaskPane() const { return m_pane; }
  JProgressDlg* ProgressDlg() const { return m_progress.get(); }
  PublishingShell* Publishing() const { return m_publishing.get(); }
  JFtpManager* Ftp() const { return m_ftp.get(); }
  ImageCommands* Images() const { return m_imageCommands.get(); }
  Prompter& GetPrompter() const { return *m_prompter; }
  QSettings& Profile() { return *m_profile; }
  EditingBars* Bars() const { return m_bars.get(); }
  QStringList RecentFiles() const { return m_recent; }
  HelpWindow* Help() const { return m_help; }

  // Routes a command id: task pane, document, frame, application.
  void OnCommand(int id);
  void UpdateCommand(int id, QAction* action);

  // The task buttons and the lower-pane switch.
  void OnTaskButton(TaskButton button);
  void SelectTask(TaskButton button);
  void SwitchUploadView(bool toServer);

  // The Edit / Preview switch.
  void OnViewModeEdit();
  void OnViewModePreview();
  // Preview, with the page also shown as a phone shows it.
  void OnViewModePhone();

private:
  void Create(const std::string& what);
  void AddRecentFile(const std::string& path);
  // Undo or redo: the engine's own history of typing first, then the document's operations.
  void UndoOrRedo(bool redo);
  void GuardedClipboard(int command);
  // Runs a document command once the engine's latest edits are in the model:
  // keys typed just before the command may not have been reported yet.
  void AfterPageSync(std::function<void()> command);
  void ShowSaveOutcome(const Outcome& outcome);
  void ShowAbout();
  void OpenHelpPage(const std::string& page);
  bool OnClose();
  void RunTask(TaskButton button);

  AppOptions m_options;
  std::vector<std::string> m_created;
  // Everything a document reports goes to the progress window once it exists.
  class ProgressRelay;
  std::unique_ptr<ProgressRelay> m_relay;

  std::unique_ptr<JSettings> m_settings;
  std::optional<InstanceLock> m_instance;
  std::unique_ptr<JMessagePrompter> m_messagePrompter;
  Prompter* m_prompter = nullptr;
  std::unique_ptr<JImageManager> m_images;
  std::unique_ptr<JIconCache> m_icons;
  std::unique_ptr<JFileDialog> m_fileDialog;
  std::unique_ptr<CDocManagerEx> m_docManager;
  std::unique_ptr<QSettings> m_profile;
  std::unique_ptr<ProfileIni> m_profileIni;
  QStringList m_recent;
  std::unique_ptr<JStringCipher> m_cipher;
  std::unique_ptr<CShowloomDoc> m_doc;
  std::unique_ptr<CMainFrame> m_frame;
  JHtmlView* m_view = nullptr;
  QPointer<HelpWindow> m_help;
  JPropertyView* m_pane = nullptr;
  BookmarkTable m_bookmarks;
  std::unique_ptr<JFtpManager> m_ftp;
  // The user chose to quit while the server work ran: the window closes once it has stopped.
  bool m_closeAfterStop = false;
  std::unique_ptr<FtpManagerConnection> m_ftpState;
  std::unique_ptr<FtpPrompter> m_ftpPrompter;
  std::unique_ptr<PublishingShell> m_publishing;
  std::unique_ptr<JProgressDlg> m_progress;
  std::unique_ptr<EditingBars> m_bars;
  std::unique_ptr<ImageCommands> m_imageCommands;
  // Set while the window closes again after taking the engine's edits.
  bool m_editsTakenForClose = false;
  // Task buttons whose handling waits for the engine's edits.
  int m_tasksWaiting = 0;
};

} // namespace brimfold::ui
