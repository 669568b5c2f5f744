/*
 * Connects the upload and share bars, the bookmark dialogs and the FTP view to the FTP manager.
 * Connect and QuickPost both start from DefaultBookmark and stop when it gives nothing or when the
 * bookmark still needs editing by hand. HandPage gives the view the page path, files and images
 * that QuickPost later reads back, so it has to run before a post. Bookmark changes go through the
 * table's Update, which hands over a fresh table to modify.
 */
#include "app/PublishingShell.h"

#include "app/CMainFrame.h"
#include "app/JPropertyView.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"
#include "publish/BookmarkMenu.h"
#include "publish/BookmarkTable.h"
#include "publish/FtpComponent.h"
#include "publish/FtpEventPump.h"
#include "publish/JBMWizSuccess.h"
#include "publish/JBMWizard.h"
#include "publish/JBookMarkMenu.h"
#include "publish/JFtpManager.h"
#include "publish/JFtpView.h"
#include "publish/JLocationDlg.h"
#include "publish/JManageConnectDlg.h"
#include "publish/JShareBar.h"
#include "publish/JUploadBar.h"
#include "publish/QuickPost.h"

#include <QTimer>

#include <filesystem>

namespace brimfold::ui {

PublishingShell::PublishingShell(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_view(new JFtpView(m_parts.ftp, m_parts.ftpPrompter)),
      m_pump(new FtpEventPump(m_parts.ftp, this)), m_uploadBar(new JUploadBar),
      m_shareBar(new JShareBar(m_parts.prompter, [this] {
        // Runs when the share bar asks for its target, so page, paths and settings are those of
        // that moment. Without a page view the page and location keep their defaults.
        JAuctionWindow::Target target;
        if (JHtmlView* page = m_parts.frame.PageView()) {
          target.page = page->Page();
          target.location = page->Location();
        }
        target.pagePath = m_parts.doc.GetPagePath();
        // An upload address is looked up only for a page that has a path.
        if (!target.pagePath.empty())
          target.uploadAddress = m_parts.ftp.GetUploadAddress(target.pagePath);
        target.helpPage =
            (std::filesystem::path(m_parts.settings.GetHelp_TOC()).parent_path() / "brimfold_help_using_page.htm")
                .string();
        target.openHelp = m_parts.openHelp;
        target.listingSizeLimit = m_parts.settings.GetListingSizeLimit();
        return target;
      })) {
  // The view is created without a parent and handed to the frame here.
  m_parts.frame.SetFtpView(m_view);
  m_parts.pane.SetBar(TaskBar::Upload, m_uploadBar);
  m_parts.pane.SetBar(TaskBar::Share, m_shareBar);
  // The pane's row of bars takes the height of its tallest bar, known once the
  // pane's layout has taken the new bars in.
  QTimer::singleShot(0, &m_parts.pane, [pane = &m_parts.pane] { pane->setFixedHeight(pane->sizeHint().height()); });
  m_uploadBar->SetQuickPostAction([this] { QuickPost(); });
  connect(m_uploadBar, &JUploadBar::ConnectRequested, this, &PublishingShell::Connect);
  connect(m_uploadBar, &JUploadBar::StopRequested, this, &PublishingShell::Stop);
  connect(m_uploadBar, &JUploadBar::DisconnectRequested, this, &PublishingShell::Disconnect);
  connect(m_uploadBar, &JUploadBar::BookmarkMenuRequested, this, &PublishingShell::ShowBookmarkMenu);
  connect(m_view, &JFtpView::RemoteControlsEnabled, m_uploadBar, &JUploadBar::EnableRemoteControls);
  // The handler captures this object, so the destructor replaces it with an empty one.
  m_parts.ftp.SetBusyHandler([this](bool busy) {
    m_uploadBar->SetBusy(busy);
    emit BusyChanged(busy);
  });
}

// The view goes with the main window; it withdraws from the manager then.
PublishingShell::~PublishingShell() { m_parts.ftp.SetBusyHandler({}); }

// Gives an empty function while the frame has no FTP view, so callers must test it before calling.
JFtpPrompt::ShowLogFn PublishingShell::LogSource() const {
  if (!m_parts.frame.FtpView())
    return {};
  return [view = m_view](QWidget* parent) { view->ShowLog(parent); };
}

// The file list stays unset if there is no page, or if nothing was found and nothing refused. A
// page with only refused files still passes its list on, so the refusals are not lost.
void PublishingShell::HandPage(JHtmlView& pageView, const std::string& uploadFolder, const std::string& uploadPage) {
  std::optional<PageFiles> files;
  if (page::JHtmlPage* page = pageView.Page())
    if (PageFiles own = PageFileMap(*page, uploadPage); !own.files.IsEmpty() || !own.refused.empty())
      files = std::move(own);
  m_view->SetPage(uploadFolder, uploadPage, std::move(files), pageView.ImageList());
}

// Returns a copy, so the caller's bookmark stays valid when the table is loaded again or changed.
std::optional<ServerBookmark> PublishingShell::DefaultBookmark() {
  if (std::optional<std::string> name = m_parts.bookmarks.GetDefaultBookmark(m_parts.settings))
    if (const ServerBookmark* bookmark = m_parts.bookmarks.FindBookmark(*name))
      return *bookmark;
  const PublishServices services{m_parts.settings, m_parts.prompter};
  std::optional<ServerBookmark> made = RunBookmarkWizard(
      &m_parts.frame, services,
      [this](const std::string& name) { return m_parts.bookmarks.FindBookmark(name) != nullptr; },
      [this](const ServerBookmark& record) { StoreBookmark(record); });
  // The new bookmark is stored, yet nothing is returned: the command that led here ends, and the
  // user starts it again.
  if (made)
    StoreBookmark(*made);
  return std::nullopt;
}

void PublishingShell::StoreBookmark(const ServerBookmark& record) {
  // Only this bookmark changes in the file as it is now; others' bookmarks stay.
  m_parts.bookmarks.Update(m_parts.settings, m_parts.prompter, [&record](BookmarkTable& fresh) {
    // The name is the key: a record with a known name overwrites the old one, and a new name is
    // added.
    if (!fresh.Replace(record.name, record))
      fresh.Add(record);
    return true;
  });
}

void PublishingShell::ShowBookmarkCreated(ServerBookmark record) {
  JBMWizSuccess created(record, PublishServices{m_parts.settings, m_parts.prompter},
                        [this](const ServerBookmark& saved) { StoreBookmark(saved); }, &m_parts.frame);
  created.exec();
}

// Only the side effect of running the wizard is wanted, so the result is dropped.
void PublishingShell::EnsureBookmark() { DefaultBookmark(); }

void PublishingShell::Connect() {
  std::optional<ServerBookmark> bookmark = DefaultBookmark();
  if (!bookmark)
    return;
  // Such a bookmark opens the dialog for completing it instead of reaching the server, and the
  // connection is not tried afterwards.
  if (bookmark->needsManualEdit == 1) {
    ShowBookmarkCreated(*bookmark);
    return;
  }
  m_parts.ftp.Connect(bookmark->name, "");
}

void PublishingShell::Stop() { m_parts.ftp.Abort(false); }

void PublishingShell::Disconnect() { m_parts.ftp.Disconnect(); }

// The checks run from the page to the server: placeholder pictures, the file list, the bookmark,
// the open connection, and last the folder dialog. Each can end the command before the user is
// asked anything further.
void PublishingShell::QuickPost() {
  if (!m_parts.frame.FtpView())
    return;
  if (!ConfirmPlaceholders(m_view->PageImages(), m_parts.prompter))
    return;
  const PageFiles* files = m_view->PageFileList();
  if (!files) {
    // The manager refuses a post without files and tells the user so.
    m_parts.ftp.QuickPost(m_view->PagePath(), nullptr, "", "");
    return;
  }
  std::optional<ServerBookmark> bookmark = DefaultBookmark();
  if (!bookmark)
    return;
  if (bookmark->needsManualEdit == 1) {
    ShowBookmarkCreated(*bookmark);
    return;
  }
  const FtpComponent* component = m_parts.ftp.Component();
  // While connected with bookmark "A", a post to "B" ends here. With no component, no connection,
  // or "B" already connected, it goes on to the folder dialog.
  if (component && component->State() != FtpState::NotConnected && m_parts.ftp.CurrentBookmark() != bookmark->name) {
    // Refused before the folder is asked for; the manager gives the message.
    m_parts.ftp.QuickPost(m_view->PagePath(), files, bookmark->name, "");
    return;
  }
  // Without a default upload folder in the settings, the dialog gets an empty one.
  JLocationDlg location(bookmark->serverFolder, m_parts.settings.GetDefaultUploadFolder().value_or(std::string()),
                        &m_parts.frame);
  if (location.exec() != QDialog::Accepted)
    return;
  m_parts.ftp.QuickPost(m_view->PagePath(), files, bookmark->name, location.SubFolder(),
                        PostOptions{location.SendEverything()});
}

void PublishingShell::ManageBookmarks() {
  // The table is read again first: the command-line tool may have changed the file.
  m_parts.bookmarks.LoadUserBookmarks(m_parts.settings, m_parts.prompter);
  JManageConnectDlg manage(m_parts.bookmarks, PublishServices{m_parts.settings, m_parts.prompter}, &m_parts.frame);
  // After a cancel the table is loaded again, so the one in memory matches the file.
  if (manage.exec() != QDialog::Accepted) {
    m_parts.bookmarks.LoadUserBookmarks(m_parts.settings, m_parts.prompter);
    return;
  }
  // The dialog's result is applied to the fresh table that Update passes in, not to the one the
  // dialog was opened on.
  m_parts.bookmarks.Update(m_parts.settings, m_parts.prompter, [&manage](BookmarkTable& fresh) {
    manage.Manager().ApplyTo(fresh);
    return true;
  });
}

// Managing bookmarks works the same from either menu. Other commands are applied to the bookmarks
// and settings first, since Connect and QuickPost read the default bookmark from there; a false
// result ends the command.
void PublishingShell::OnBookmarkMenuCommand(int base, int command) {
  if (command == kManageBookmarksCommand) {
    ManageBookmarks();
    return;
  }
  if (!ApplyBookmarkMenuCommand(m_parts.bookmarks, m_parts.settings, base, command))
    return;
  if (base == kConnectBookmarkBase)
    Connect();
  else
    QuickPost();
}

void PublishingShell::ShowBookmarkMenu(int base, QPoint globalPos) {
  JBookMarkMenu menu(m_parts.bookmarks, m_parts.settings, base, &m_parts.frame);
  // Queued, so the command starts from the event loop and not inside the menu's own signal. The
  // base is captured by value because the local menu may be gone by then.
  connect(&menu, &JBookMarkMenu::CommandChosen, this,
          [this, base](int command) { OnBookmarkMenuCommand(base, command); }, Qt::QueuedConnection);
  menu.exec(globalPos);
}

} // namespace brimfold::ui
