/*
 * Builds the editor's long-lived objects, wires their callbacks together and turns command ids and
 * task buttons into work on the open page. InitInstance must run before anything else here,
 * because the handlers use the document, frame and view without checking for them. A command
 * usually goes through AfterPageSync, which waits for the page view to hand over its edits before
 * the document acts. The document's page host decides the mode: it is the view while editing and
 * null while the server pane is shown. Closing can take several passes through OnClose, tracked by
 * two flags.
 */
#include "app/CShowloomApp.h"

#include "WaitCursor.h"
#include "base/AsciiCase.h"
#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "app/EditCommandMap.h"
#include "app/EditingBars.h"
#include "app/HelpWindow.h"
#include "app/ImageCommands.h"
#include "IconCache.h"
#include "ImageBar.h"
#include "app/JFileDialog.h"
#include "app/JMessagePrompter.h"
#include "app/JPropertyView.h"
#include "base/Paths.h"
#include "app/PageLockWait.h"
#include "app/PublishingShell.h"
#include "app/TaskCommands.h"
#include "base/UserFolders.h"
#include "document/SaveOperations.h"
#include "page/JHtmlView.h"
#include "publish/FtpComponent.h"
#include "publish/JFtpPrompt.h"
#include "publish/JShareBar.h"
#include "publish/JUploadBar.h"
#include "tools/JEditBar.h"
#include "tools/JProgressDlg.h"
#include "tools/JViewModeDlg.h"
#include "app/PagePane.h"
#include "tools/ProfileIni.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

#include <filesystem>

namespace brimfold::ui {

namespace {

// Bounds the stored list, the "File1" to "File4" keys and the range of menu ids starting at
// FileMru1, so the menu needs that many consecutive ids.
constexpr int kRecentFiles = 4;
constexpr const char* kCutRefused = "Unable to cut selection because selection contains layout elements";
constexpr const char* kCopyRefused = "Unable to copy selection because selection contains layout elements";
constexpr const char* kSaveBeforeUpload =
    "Save changes to page prior to transferring?\nThe latest modifications will not be included in web page if they "
    "are not saved.";


// Gives the bar RunTask shows for a button. A new TaskButton needs a case here, otherwise it falls
// through to the Template bar.
TaskBar BarOf(TaskButton button) {
  switch (button) {
  case TaskButton::ChooseTheme: return TaskBar::Template;
  case TaskButton::AddImages: return TaskBar::Image;
  case TaskButton::ChangeText: return TaskBar::Edit;
  case TaskButton::UploadToWeb: return TaskBar::Upload;
  case TaskButton::UsePage: return TaskBar::Share;
  }
  return TaskBar::Template;
}

} // namespace

// A fixed address for progress reports. The document, page view and FTP manager receive a
// reference to this object long before the progress window exists, and the window can go away
// before they do. While target is null, reports are dropped, which includes those made while the
// first page opens.
class CShowloomApp::ProgressRelay : public Progress {
public:
  Progress* target = nullptr;
  void Start(int steps, const std::string& text) override {
    if (target) target->Start(steps, text);
  }
  void Step() override {
    if (target) target->Step();
  }
  void StepItem(int total, const std::string& text, const std::string& item) override {
    if (target) target->StepItem(total, text, item);
  }
  void End() override {
    if (target) target->End();
  }
  void Transfer(const TransferStatus& status) override {
    if (target) target->Transfer(status);
  }
};

// The relay is made here, ahead of InitInstance, because the document and view take a reference to
// it when they are built.
CShowloomApp::CShowloomApp(AppOptions options) : m_options(std::move(options)), m_relay(std::make_unique<ProgressRelay>()) {}

CShowloomApp::~CShowloomApp() {
  // The windows and the document go first, then the single objects in their exit order.
  m_imageCommands.reset();
  m_frame.reset();
  m_publishing.reset();
  m_doc.reset();
  m_ftpState.reset();
  m_ftp.reset();
  m_settings.reset();
  // Cleared before the window is destroyed, so that a late report finds null and not a freed
  // dialog.
  m_relay->target = nullptr;
  m_progress.reset();
  m_icons.reset();
  m_images.reset();
  m_cipher.reset();
}

// Only records a name for CreationOrder; the object itself has been made by the caller.
void CShowloomApp::Create(const std::string& what) { m_created.push_back(what); }

// The order matters: each object takes references to earlier ones, and callbacks that reach later
// ones either test for null or run only after those exist. The page is opened after the handlers,
// bars and image commands are in place, since loading it calls back into them. The only false
// return is when neither the given page nor a new one could be opened.
bool CShowloomApp::InitInstance() {
  m_settings = std::make_unique<JSettings>();
  Create("settings");
  if (m_options.prompter) {
    m_prompter = m_options.prompter;
  } else {
    m_messagePrompter = std::make_unique<JMessagePrompter>();
    m_prompter = m_messagePrompter.get();
  }
  // Another running copy keeps its working copies: the temp folder is cleaned only when alone.
  m_instance.emplace(StartInstance(m_settings->GetTempDir()));
  Create("temp folder");
  m_images = std::make_unique<JImageManager>();
  m_images->FollowSettings(*m_settings);
  Create("image manager");
  m_icons = std::make_unique<JIconCache>();
  m_icons->Init(m_settings->GetDefaultTemplate());
  Create("icon cache");
  m_fileDialog = std::make_unique<JFileDialog>(*m_settings);
  // The own dialog is built even when another one is supplied, so the later SetParent call needs
  // no test.
  m_docManager = std::make_unique<CDocManagerEx>(*m_settings, m_options.fileDialog ? *m_options.fileDialog
                                                                                  : *m_fileDialog);
  Create("document manager");

  const std::filesystem::path profile = UserConfigFolder() / "profile.ini";
  m_profile = std::make_unique<QSettings>(QString::fromStdString(profile.string()), QSettings::IniFormat);
  m_profile->beginGroup(QStringLiteral("Recent File List"));
  // Empty slots are skipped, so gaps close up: File1 = a, File2 empty, File3 = c gives the list a,
  // c.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString file = m_profile->value(QStringLiteral("File%1").arg(i)).toString();
    if (!file.isEmpty())
      m_recent.append(file);
  }
  m_profile->endGroup();
  m_profileIni = std::make_unique<ProfileIni>(profile);
  Create("profile");

  // Without a key m_cipher stays null, and the password callback given to the FTP manager then
  // answers with no password. The name is recorded in either case.
  if (std::optional<std::string> key = m_settings->GetCipherKey())
    m_cipher = std::make_unique<JStringCipher>(*key);
  Create("string cipher");

  DocumentHooks hooks;
  hooks.shellOpen = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  hooks.addRecentFile = [this](const std::string& path) { AddRecentFile(path); };
  hooks.returnToEditMode = [this] { OnViewModeEdit(); };
  // The test is needed because the document is built before the image commands and destroyed after
  // them, so this hook can run while they are absent.
  hooks.releaseElementHandlers = [this] {
    if (m_imageCommands)
      m_imageCommands->ReleaseElementHandlers();
  };
  m_doc = std::make_unique<CShowloomDoc>(*m_settings, *m_images, *m_prompter, *m_relay, *m_docManager,
                                         std::move(hooks));
  // The window waits for a page another writer holds on a timer, with Cancel.
  m_doc->SetPageLockWait([this](const std::filesystem::path& page) { return WaitForPageLock(m_frame.get(), page); });
  // Plain pointers that this class never deletes; both are handed to the frame, and the document
  // later gets them as its page host and task pane.
  m_pane = new JPropertyView;
  m_view = new JHtmlView(PageServices{*m_images, *m_settings, *m_prompter, *m_relay});
  m_frame = std::make_unique<CMainFrame>(m_pane, m_view);
  m_pane->SetPageView(m_view);
  if (m_messagePrompter)
    m_messagePrompter->SetParent(m_frame.get());
  m_fileDialog->SetParent(m_frame.get());
  m_frame->SetRecentFiles(m_recent);
  m_frame->SetCommandHandler([this](int id) { OnCommand(id); });
  m_frame->SetCommandUpdater([this](int id, QAction* action) { UpdateCommand(id, action); });
  m_frame->SetCloseHandler([this] { return OnClose(); });
  m_pane->SetTaskHandler([this](TaskButton button) { OnTaskButton(button); });
  m_pane->SetCommandHandler([this](int id) { OnCommand(id); });
  // The title is read last, after the document has dealt with the load. m_imageCommands is used
  // without a test, so it must exist before any page is loaded.
  m_view->SetLoadedHandler([this] {
    m_doc->OnPageLoaded();
    m_imageCommands->OnPageLoaded();
    m_frame->setWindowTitle(QString::fromStdString(m_doc->Title()) + QStringLiteral(" - Brimfold"));
  });
  connect(m_view, &JHtmlView::CommandStateChanged, m_frame.get(), &CMainFrame::UpdateCommandUi);
  connect(m_view, &JHtmlView::DeleteKeyReleased, this, [this] { OnCommand(cmd::RecomputeEstimate); });
  connect(m_view, &JHtmlView::UndoRequested, this,
          [this](bool redo) { OnCommand(redo ? cmd::EditRedo : cmd::EditUndo); });
  connect(m_frame->ViewMode(), &JViewModeDlg::EditPressed, this, &CShowloomApp::OnViewModeEdit);
  // The previews show the page with the last keys typed into it.
  connect(m_frame->ViewMode(), &JViewModeDlg::PreviewPressed, this,
          [this] { AfterPageSync([this] { OnViewModePreview(); }); });
  connect(m_frame->ViewMode(), &JViewModeDlg::PhonePressed, this,
          [this] { AfterPageSync([this] { OnViewModePhone(); }); });
  m_doc->SetPageHost(m_view);
  m_doc->SetTaskPane(m_pane);
  m_bars = std::make_unique<EditingBars>(*m_doc, *m_pane, *m_view, *m_settings, *m_profileIni, *m_prompter, *m_relay,
                                         m_frame.get());
  m_bars->SetCommandHandler([this](int id) { OnCommand(id); });
  m_bars->SetHelpOpener([this](const std::string& page) { OpenHelpPage(page); });
  m_imageCommands = std::make_unique<ImageCommands>(ImageCommands::Parts{
      *m_doc, *m_images, *m_settings, *m_prompter, *m_relay, *m_icons, *m_pane, *m_view,
      [this](const std::string& page) { OpenHelpPage(page); }, [this] { OnCommand(cmd::TemplateConverter); }});
  Create("document and main window");

  // A page that another window or command is changing is refused with a message;
  // the window then starts with a new page.
  const bool pageOpened = m_options.page && m_doc->OnOpenDocument(*m_options.page);
  if (!pageOpened && !m_doc->OnNewDocument())
    return false;
  if (pageOpened)
    m_doc->SetPathName(*m_options.page);
  m_frame->RestorePlacement(*m_profileIni);
  // Typing goes into the page from the start.
  m_view->setFocus();
  m_frame->show();

  m_bookmarks.LoadUserBookmarks(*m_settings, *m_prompter);
  // The FTP manager's prompts offer the session log; a prompter given for tests takes them all.
  if (!m_options.prompter)
    m_ftpPrompter = std::make_unique<FtpPrompter>(m_frame.get(), [this] {
      // Looked up at each call, because the publishing shell is created further down and needs
      // this prompter itself. Until then the prompter gets an empty function, meaning no log.
      return m_publishing ? m_publishing->LogSource() : JFtpPrompt::ShowLogFn();
    });
  Prompter& ftpPrompter = m_ftpPrompter ? static_cast<Prompter&>(*m_ftpPrompter) : *m_prompter;
  m_ftp = std::make_unique<JFtpManager>(
      *m_settings, ftpPrompter, *m_relay,
      [this](const std::string& name) -> std::optional<ServerBookmark> {
        // The name is looked up when the manager asks, so later changes to the table are seen. A
        // copy is returned, which leaves the manager without a pointer into the table.
        const ServerBookmark* bookmark = m_bookmarks.FindBookmark(name);
        return bookmark ? std::optional<ServerBookmark>(*bookmark) : std::nullopt;
      },
      [this](const std::string& hex) -> std::optional<std::string> {
        return m_cipher ? m_cipher->DecipherPassword(hex).text : std::nullopt;
      },
      std::make_unique<FtpComponent>());
  // The user is asked, with the fingerprint, before an unknown SSH server or FTPS certificate is trusted.
  m_ftp->SetAskToTrustHosts(true);

  // These questions exist only on the program's own FTP prompter; with a supplied prompter the
  // manager keeps its defaults.
  if (m_ftpPrompter) {
    m_ftp->SetOverwriteQuestion([this](const std::string& text, const std::string& renamed) {
      return m_ftpPrompter->AskOverwrite(text, renamed);
    });
    m_ftp->SetSecretQuestion([this](const std::string& prompt) { return m_ftpPrompter->AskSecret(prompt); });
  }
  m_ftpState = std::make_unique<FtpManagerConnection>(*m_ftp);
  m_doc->SetFtpState(m_ftpState.get());
  m_publishing = std::make_unique<PublishingShell>(PublishingShell::Parts{
      *m_settings, *m_prompter, m_bookmarks, *m_ftp, ftpPrompter, *m_frame, *m_pane, *m_doc,
      [this](const std::string& page) { OpenHelpPage(page); }});
  // Second half of quitting during server work: OnClose sets the flag and aborts, and this closes
  // the window once the work ends. The zero timer lets the signal finish first, so the window is
  // not closed from inside the shell's own notification. With the frame as context, the call is
  // dropped if the frame is gone.
  connect(m_publishing.get(), &PublishingShell::BusyChanged, this, [this](bool busy) {
    if (!busy && m_closeAfterStop)
      QTimer::singleShot(0, m_frame.get(), [this] { m_frame->close(); });
  });
  Create("FTP manager");
  // Comes after the image commands, which it dereferences at once, and after the publishing shell,
  // which its button callbacks use.
  AddTaskCommands();

  m_progress = std::make_unique<JProgressDlg>();
  m_progress->SetAnchor(m_pane);
  // From here on, progress reports become visible.
  m_relay->target = m_progress.get();
  Create("progress window");

  // The first run is marked even if no help page is opened.
  if (m_settings->GetFirstRun()) {
    m_settings->SetFirstRun();
    const std::string help = m_settings->GetFirst_Help_TOC();
    if (!help.empty() && m_options.showFirstRunHelp)
      OpenHelpPage(help);
  }
  return true;
}

// Moves or adds a path to the front. From A, B, C, D, opening C gives C, A, B, D; opening E after
// that gives E, C, A, B and drops D.
void CShowloomApp::AddRecentFile(const std::string& path) {
  const QString file = QString::fromStdString(path);
  m_recent.removeAll(file);
  m_recent.prepend(file);
  while (m_recent.size() > kRecentFiles)
    m_recent.removeLast();
  m_profile->beginGroup(QStringLiteral("Recent File List"));
  // All four slots are written, with empty strings beyond the end of the list, so a shorter list
  // leaves no old entry behind in the profile.
  for (int i = 0; i < kRecentFiles; ++i)
    m_profile->setValue(QStringLiteral("File%1").arg(i + 1), i < m_recent.size() ? m_recent[i] : QString());
  m_profile->endGroup();
  m_profile->sync();
  m_frame->SetRecentFiles(m_recent);
}

// The command may run later, after the caller has returned, so it must own what it captures. If
// the view is not the document's page host, as when the server pane is shown, there are no edits
// to collect and the command runs at once.
void CShowloomApp::AfterPageSync(std::function<void()> command) {
  JHtmlView* view = m_frame->PageView();
  if (view && m_doc->GetPageHost() == view)
    view->Flush(std::move(command));
  else
    command();
}

void CShowloomApp::ShowSaveOutcome(const Outcome& outcome) { TellFailure(outcome, *m_prompter); }

// Ties command ids to buttons that sit on task bars. The buttons are fetched through callbacks
// when needed, not stored here. The image commands are captured by reference and so must outlive
// any use of these callbacks.
void CShowloomApp::AddTaskCommands() {
  m_taskCommands = std::make_unique<TaskCommands>(*m_pane, [this](std::function<void()> run) { WhenTaskShown(std::move(run)); });
  TaskCommands& tasks = *m_taskCommands;
  ImageCommands& images = *m_imageCommands;
  tasks.AddBarButton(cmd::AddImages, TaskButton::AddImages, [&images] { return &images.Bar().AddButton(); });
  tasks.AddBarButton(cmd::ModifyImages, TaskButton::AddImages, [&images] { return &images.Bar().ModifyButton(); });
  tasks.AddBarButton(cmd::UseThumbnails, TaskButton::AddImages, [&images] { return &images.Bar().ThumbnailSwitch(); });
  tasks.AddBarButton(cmd::SpellCheck, TaskButton::ChangeText, [this] { return m_bars->EditBar()->Button(cmd::SpellCheck); });
  tasks.AddBarButton(cmd::QuickPost, TaskButton::UploadToWeb,
                     [this] { return m_publishing->UploadBar()->QuickPostButton(); });
  tasks.AddBarButton(cmd::GetPageAddress, TaskButton::UsePage,
                     [this] { return m_publishing->ShareBar()->PageAddressButton(); });
  tasks.AddBarButton(cmd::AuctionHtml, TaskButton::UsePage, [this] { return m_publishing->ShareBar()->AuctionButton(); });
}

// Runs something that needs the task's page and bar ready. It first waits behind queued task
// buttons, calling itself again after each sync until none is left, and then waits for a page load
// in progress.
void CShowloomApp::WhenTaskShown(std::function<void()> run) {
  // A task still waiting for the page's edits comes first, in order.
  if (m_tasksWaiting > 0) {
    AfterPageSync([this, run = std::move(run)]() mutable { WhenTaskShown(std::move(run)); });
    return;
  }
  JHtmlView* view = m_frame->PageView();
  if (!view || !view->IsLoading()) {
    run();
    return;
  }
  // Queued: after the document's own handling of the load, which enables the bars again.
  connect(view, &JHtmlView::DocumentComplete, this, std::move(run),
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// Handlers are tried in turn: task bar buttons, image commands, recent files, then the fixed ids.
// An id nobody claims is ignored. m_taskCommands is tested because the frame can send commands
// before AddTaskCommands has run.
void CShowloomApp::OnCommand(int id) {
  if (m_taskCommands && m_taskCommands->OnCommand(id))
    return;
  if (m_imageCommands->OnCommand(id))
    return;
  JHtmlView* view = m_frame->PageView();
  if (id >= cmd::FileMru1 && id < cmd::FileMru1 + kRecentFiles) {
    // FileMru1 + 2 gives index 2, the third newest file. The list may hold fewer than four
    // entries, hence the test against its size.
    const int index = id - cmd::FileMru1;
    if (index >= m_recent.size())
      return;
    // The path is copied, since the list can be reordered before the sync completes. The order
    // inside also counts: confirm leaving the current page, open the new one, and take its path
    // only if that worked.
    AfterPageSync([this, path = m_recent[index].toStdString()] {
      if (m_doc->ConfirmFileOperation() && m_doc->OnOpenDocument(path))
        m_doc->SetPathName(path);
    });
    return;
  }
  switch (id) {
  case cmd::FileNew:
    AfterPageSync([this] { m_doc->OnNewDocument(); });
    return;
  case cmd::FileOpen:
    AfterPageSync([this] { m_doc->OpenFile(); });
    return;
  case cmd::FileSave:
    // Tested here as well as in UpdateCommand, because ids also arrive from the task pane and the
    // bars, not only from the frame's actions.
    if (!m_frame->IsPreviewPressed())
      AfterPageSync([this] { ShowSaveOutcome(SaveDocument(*m_doc)); });
    return;
  case cmd::FileSaveAs:
    if (!m_frame->IsPreviewPressed())
      AfterPageSync([this] { ShowSaveOutcome(SaveDocumentAs(*m_doc)); });
    return;
  case cmd::SetHomePage:
    AfterPageSync([this] {
      WaitCursor wait;
      m_doc->MakeDefaultPage();
    });
    return;
  case cmd::RecomputeEstimate:
    m_doc->RecomputeEstimate();
    return;
  case cmd::OpenTemplate:
    AfterPageSync([this] { m_bars->OpenTemplate(); });
    return;
  case cmd::TemplateConverter:
    if (view)
      m_bars->OpenConverter();
    return;
  case cmd::GuardedCut:
  case cmd::GuardedCopy:
    GuardedClipboard(id);
    return;
  case cmd::EditUndo:
  case cmd::EditRedo:
    UndoOrRedo(id == cmd::EditRedo);
    return;
  case cmd::EditPaste:
  case cmd::EditFind:
    ExecEditCommand(id, view);
    return;
  case cmd::HelpContents:
    OpenHelpPage(m_settings->GetHelp_TOC());
    return;
  case cmd::HelpWeb:
    OpenWebPage(JSettings::GetHelpUrl());
    return;
  case cmd::ReportProblem:
    OpenWebPage(JSettings::GetBugReportUrl());
    return;
  case cmd::AppAbout:
    ShowAbout();
    return;
  case cmd::EditBookmarks:
    m_publishing->ManageBookmarks();
    return;
  case cmd::AppExit:
    m_frame->close();
    return;
  case cmd::ViewEdit:
    OnViewModeEdit();
    return;
  case cmd::ViewPreview:
    OnViewModePreview();
    return;
  case cmd::ViewPhone:
    OnViewModePhone();
    return;
  case cmd::NextPane:
  case cmd::PreviousPane:
    m_frame->FocusNextPane(id == cmd::NextPane);
    return;
  default:
    if (id >= cmd::EditRangeFirst && id <= cmd::EditRangeLast)
      ExecEditCommand(id, view);
    return;
  }
}

// Sets an action's enabled and checked state along the same route OnCommand takes. Ids not handled
// here keep the state they have.
void CShowloomApp::UpdateCommand(int id, QAction* action) {
  if (m_taskCommands && m_taskCommands->UpdateCommand(id, action))
    return;
  JHtmlView* view = m_frame->PageView();
  switch (id) {
  case cmd::FileSave:
  case cmd::FileSaveAs:
    action->setEnabled(!m_frame->IsPreviewPressed());
    return;
  case cmd::GuardedCut:
  case cmd::GuardedCopy:
    // The guarded ids have no state of their own, so they borrow that of the plain cut or copy
    // they lead to.
    if (auto state = UpdateEditCommand(id == cmd::GuardedCut ? cmd::EditCut : cmd::EditCopy, view))
      action->setEnabled(state->enabled);
    return;
  case cmd::ViewEdit:
  case cmd::ViewPreview:
  case cmd::ViewPhone: {
    const JViewModeDlg* mode = m_frame->ViewMode();
    action->setEnabled(view != nullptr);
    // Phone mode counts as preview too. With both set, only Phone is checked; with preview alone,
    // only Preview; with neither, only Edit.
    action->setChecked(id == cmd::ViewEdit    ? !mode->IsPreview()
                       : id == cmd::ViewPhone ? mode->IsPhone()
                                              : mode->IsPreview() && !mode->IsPhone());
    return;
  }
  case cmd::EditUndo:
  case cmd::EditRedo: {
    const bool editing = view && !view->IsPreview() && m_doc->GetPageHost() == view;
    const bool redo = id == cmd::EditRedo;
    // Enabled if either history has something left, matching UndoOrRedo, which tries the engine
    // first and the document next.
    action->setEnabled(editing && (view->QueryCommand(redo ? QStringLiteral("redo") : QStringLiteral("undo")).enabled ||
                                   (redo ? m_doc->CanRedo() : m_doc->CanUndo())));
    return;
  }
  default:
    if (id >= cmd::EditRangeFirst && id <= cmd::EditRangeLast)
      if (auto state = UpdateEditCommand(id, view)) {
        action->setEnabled(state->enabled);
        // The action is checkable only while its state is on, so a command that is off shows as a
        // plain entry.
        action->setCheckable(state->checked);
        action->setChecked(state->checked);
      }
    return;
  }
}

// Does nothing unless the page is being edited: in preview, or with the server pane shown, the
// document's history stays untouched.
void CShowloomApp::UndoOrRedo(bool redo) {
  JHtmlView* view = m_frame->PageView();
  if (!view || view->IsPreview() || m_doc->GetPageHost() != view)
    return;
  // The engine's history holds the typing since the page was last shown; once it
  // has nothing left, the document's snapshots take the operations back, the
  // typing before each operation included.
  view->Request(QStringLiteral("exec"), {{QStringLiteral("command"), redo ? QStringLiteral("redo") : QStringLiteral("undo")}},
                [this, redo](const QVariant& done) {
                  // The answer arrives later, so the view and page host are checked again: the
                  // user may have switched panes meanwhile. A true answer means the engine undid
                  // something itself, and the document must not take back a second step.
                  JHtmlView* shown = m_frame->PageView();
                  if (done.toBool() || !shown || m_doc->GetPageHost() != shown)
                    return;
                  // The edits are collected before the snapshot is swapped, so the document works
                  // from the page as it stands.
                  shown->Flush([this, redo] {
                    WaitCursor wait;
                    if (redo)
                      m_doc->Redo();
                    else
                      m_doc->Undo();
                    m_frame->UpdateCommandUi();
                  });
                });
  view->setFocus();
}

// Cut or copy goes ahead only if the view reports the selection as free; otherwise the user is
// told why and nothing is changed. Focus returns to the page either way.
void CShowloomApp::GuardedClipboard(int command) {
  JHtmlView* view = m_frame->PageView();
  if (!view)
    return;
  if (view->IsSelectionFree())
    ExecEditCommand(command == cmd::GuardedCut ? cmd::EditCut : cmd::EditCopy, view);
  else
    m_prompter->Message(command == cmd::GuardedCut ? kCutRefused : kCopyRefused, MessageIcon::Information);
  view->setFocus();
}

void CShowloomApp::OpenHelpPage(const std::string& page) {
  // Help asked for from a modal dialog must stay usable: it becomes that dialog's window.
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_frame.get();
  // One help window is reused. When its owner, perhaps a dialog, is destroyed, Qt deletes the
  // window with it, the QPointer becomes null and the next request makes a new one.
  if (!m_help)
    m_help = new HelpWindow(QString::fromStdString(m_settings->GetHelp_TOC()), owner);
  else if (m_help->parentWidget() != owner)
    m_help->setParent(owner, m_help->windowFlags());
  m_help->ShowPage(QString::fromStdString(page));
}

void CShowloomApp::OpenWebPage(const std::string& address) {
  if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(address))))
    m_prompter->Message("Error: Brimfold was unable to launch a web browser.\nPlease open " + address +
                            " in your browser.",
                        MessageIcon::Error);
}

void CShowloomApp::ShowAbout() {
  QDialog about(m_frame.get());
  about.setWindowTitle(QStringLiteral("About Brimfold 1.5"));
  auto* layout = new QVBoxLayout(&about);
  auto* icon = new QLabel(&about);
  icon->setPixmap(QIcon(QStringLiteral(":/brimfold/icons/app.svg")).pixmap(48, 48));
  layout->addWidget(icon);
  auto* text = new QTextBrowser(&about);
  // Clicked links do not replace the text in this small window. If about.html cannot be read, the
  // box simply stays empty.
  text->setOpenLinks(false);
  QFile file(QString::fromStdString((std::filesystem::path(m_settings->GetRTF_Dir()) / "about.html").string()));
  if (file.open(QIODevice::ReadOnly))
    text->setHtml(QString::fromUtf8(file.readAll()));
  text->setStyleSheet(QStringLiteral("QTextBrowser{background:palette(button)}"));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(buttons);
  about.resize(460, 360);
  about.exec();
}

// Returns true only when the window may really close. Quitting during server work takes three
// passes: the first asks, aborts and refuses; the second, started when the work ends, collects the
// page's edits and refuses; the third asks about saving and finishes. Without server work the
// first pass is skipped, and with no page being edited the second is too.
bool CShowloomApp::OnClose() {
  if (m_ftp && m_ftp->Busy()) {
    // Stopping: the window closes once the server work has ended.
    if (m_closeAfterStop)
      return false;
    if (m_prompter->Ask("Warning: Brimfold is still working on the server.\nQuit anyway? What has not arrived "
                        "there yet will be missing on the server.",
                        AskButtons::YesNo) != Answer::Yes)
      return false;
    m_closeAfterStop = true;
    m_ftp->Abort(true);
    return false;
  }
  // Reset now that the server is idle. If it stayed set and the user then cancelled the save
  // question, the end of some later transfer would close the window.
  m_closeAfterStop = false;
  JHtmlView* view = m_frame->PageView();
  // Whether to save is asked about the page with the last keys typed into it: the
  // window closes again once the engine's edits are in.
  if (view && m_doc->GetPageHost() == view && !std::exchange(m_editsTakenForClose, false)) {
    view->Flush([this] {
      m_editsTakenForClose = true;
      m_frame->close();
      // Clears the flag also when the nested close returned before reaching the exchange, for
      // example because server work had begun.
      m_editsTakenForClose = false;
    });
    return false;
  }
  // Refusing here leaves everything as it was: placement, profile and document are dealt with only
  // after the user has agreed.
  if (!m_doc->PromptSaveChanges(view && view->IsPreview()))
    return false;
  m_frame->SavePlacement(*m_profileIni);
  m_profile->sync();
  m_doc->OnCloseDocument();
  return true;
}

// Example: Upload is chosen, then a theme before the edits are in. The count goes to 2, the theme
// waits although it needs no sync itself, and each one lowers the count just before it runs.
void CShowloomApp::OnTaskButton(TaskButton button) {
  // Going to the server asks whether to save the page: with the last keys typed into
  // it. Tasks chosen meanwhile follow, in order.
  if ((button == TaskButton::UploadToWeb && m_doc->GetPageHost() == m_view) || m_tasksWaiting > 0) {
    ++m_tasksWaiting;
    AfterPageSync([this, button] {
      --m_tasksWaiting;
      RunTask(button);
    });
    return;
  }
  RunTask(button);
}

// If the user will not leave the server, it ends before any bar or page is switched. For Upload
// the bar is shown before SelectTask, which may ask about saving and look for a bookmark; for the
// other tasks SelectTask comes first, so the page is back in the editor before the bar appears.
void CShowloomApp::RunTask(TaskButton button) {
  if (!m_doc->ConfirmServerDisconnect(button))
    return;
  WaitCursor wait;
  if (button == TaskButton::UploadToWeb) {
    m_pane->ShowBar(TaskBar::Upload);
    SelectTask(button);
  } else {
    SelectTask(button);
    m_pane->ShowBar(BarOf(button));
  }
}

// Makes one task the current one and switches the lower pane when that enters or leaves Upload.
// The switch depends on Upload being checked on entry, so its state is read before the loop, which
// may clear it.
void CShowloomApp::SelectTask(TaskButton button) {
  const bool wasUpload = m_pane->IsChecked(TaskButton::UploadToWeb);
  bool changed = false;
  for (TaskButton other : {TaskButton::AddImages, TaskButton::ChangeText, TaskButton::ChooseTheme,
                           TaskButton::UploadToWeb, TaskButton::UsePage}) {
    if (other == button || !m_pane->IsChecked(other))
      continue;
    m_pane->SetChecked(other, false);
    m_pane->SetStepIcon(other, StepIcon::Idle);
    changed = true;
  }
  // With Upload and Images checked and Upload chosen, Images is cleared and the pane goes to the
  // server. With only Upload checked and Images chosen, the pane returns to the page. Choosing
  // Upload again with nothing else checked switches nothing.
  if (wasUpload && (button != TaskButton::UploadToWeb || changed))
    SwitchUploadView(button == TaskButton::UploadToWeb);
  // Nothing else was checked, so the button is set explicitly; choosing the current task again
  // cannot leave the pane with no task.
  if (!changed)
    m_pane->SetChecked(button, true);
  m_pane->SetStepIcon(button, StepIcon::Current);
}

// Swaps the lower pane between the page and the server. Either way the document's page host
// changes with it, which is what AfterPageSync and undo go by.
void CShowloomApp::SwitchUploadView(bool toServer) {
  if (!toServer) {
    m_frame->SwitchLowerPane(false);
    m_doc->SetPageHost(m_view);
    // A working copy wins, as it holds edits the user declined to save. The upload page is cleared
    // only afterwards, because it is the fallback here.
    m_doc->LoadPage(m_doc->HasWorkingCopy() ? m_doc->WorkPage() : m_doc->UploadPage(), false);
    m_doc->SetUploadPage("", "");
    return;
  }
  JHtmlView* view = m_frame->PageView();
  if (!view)
    return;
  // Cancel means going on without saving, not staying on the page.
  if ((view->IsDirty() || m_doc->HasWorkingCopy()) &&
      m_prompter->Ask(kSaveBeforeUpload, AskButtons::OkCancel) == Answer::Ok) {
    m_doc->SetSavingForUpload(true);
    ShowSaveOutcome(SaveDocument(*m_doc));
    m_doc->SetSavingForUpload(false);
  }
  // Read after the save, so that a path set by it is the one used.
  std::string uploadPage = m_doc->PathName();
  if (view->IsDirty()) {
    // The user declined: the edits wait in a working copy for the return.
    WaitCursor wait;
    // An existing working copy is kept and only its page is overwritten below. A new one first
    // receives the page's files, then the edited page on top.
    if (!m_doc->HasWorkingCopy()) {
      m_doc->NewWorkingCopy(false);
      m_doc->CopyPageFiles(m_doc->WorkPage(), PageAddressToPath(view->Location()), false, "");
    }
    // The page view stays (the save told the user why) rather than leave edits unsaved behind.
    if (!view->SavePage(m_doc->WorkPage()))
      return;
  }
  if (uploadPage.empty())
    uploadPage = m_doc->SourceTemplate();
  // The folder is the page's parent: /site/index.html gives /site. It must be set before HandPage,
  // which is passed both values from the document.
  m_doc->SetUploadPage(uploadPage, std::filesystem::path(uploadPage).parent_path().string());
  m_publishing->HandPage(*view, m_doc->UploadFolder(), m_doc->UploadPage());
  m_frame->SwitchLowerPane(true);
  m_doc->SetPageHost(nullptr);
  m_publishing->EnsureBookmark();
}

// Loads the page that was previewed, which is the working copy if there were unsaved edits, so
// they are still there when editing resumes. The view enters edit mode before the load. Outside
// preview only the command states are refreshed.
void CShowloomApp::OnViewModeEdit() {
  JViewModeDlg* mode = m_frame->ViewMode();
  if (mode->IsPreview()) {
    mode->SetPreview(false);
    m_frame->PageSide()->HidePhone();
    if (JHtmlView* view = m_frame->PageView()) {
      view->EnterEdit();
      m_doc->LoadPage(mode->m_strPreviewPage, true);
    }
    m_pane->EnableControls(true);
  }
  m_frame->UpdateCommandUi();
}

void CShowloomApp::OnViewModePhone() {
  OnViewModePreview();
  JViewModeDlg* mode = m_frame->ViewMode();
  // The preview may have been given up because the page could not be saved; then no phone is shown
  // either.
  if (!mode->IsPreview())
    return;
  mode->SetPreview(true, true);
  m_frame->PageSide()->ShowPhone(mode->m_strPreviewPage);
}

// Coming from the phone, it only drops the phone and keeps the page already shown. Coming from
// editing, it picks the file to show: unsaved edits go to a working copy, while an unchanged page
// is shown from where it is.
void CShowloomApp::OnViewModePreview() {
  JViewModeDlg* mode = m_frame->ViewMode();
  if (mode->IsPhone()) {
    mode->SetPreview(true);
    m_frame->PageSide()->HidePhone();
  }
  JHtmlView* view = m_frame->PageView();
  if (!mode->IsPreview() && view) {
    mode->SetPreview(true);
    if (!m_doc->HasWorkingCopy() && view->IsDirty()) {
      // The working copy has to be taken first, since WorkPage is read from it below.
      m_doc->TakeWorkingCopy();
      m_doc->SaveAndReload(true);
      mode->m_strPreviewPage = m_doc->WorkPage();
    } else if (view->IsDirty()) {
      mode->m_strPreviewPage = m_doc->WorkPage();
      // The preview would show the page without its last edits; editing goes on instead.
      if (!view->SavePage(m_doc->WorkPage())) {
        // Takes back the preview mode set above, before the controls are disabled or the view has
        // changed, so nothing else needs restoring.
        mode->SetPreview(false);
        m_frame->UpdateCommandUi();
        return;
      }
    } else {
      mode->m_strPreviewPage = PageAddressToPath(view->Location());
    }
    m_pane->EnableControls(false);
    view->EnterPreview();
  }
  m_frame->UpdateCommandUi();
}

} // namespace brimfold::ui
