#pragma once

#include "base/Settings.h"
#include "publish/JFtpPrompt.h"
#include "publish/ServerBookmark.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>
#include <string>

namespace brimfold {
class BookmarkTable;
class CShowloomDoc;
class JFtpManager;
class Prompter;
} // namespace brimfold

namespace brimfold::ui {

class CMainFrame;
class FtpEventPump;
class JFtpView;
class JHtmlView;
class JPropertyView;
class JShareBar;
class JUploadBar;

// The publishing side of the main window: the FTP browser view in the lower
// pane, the upload and share bars of the task pane, and their commands (Connect,
// Stop, Disconnect, Quick post, the bookmark menus and dialogs, the copies of
// "Use page"). Server work is queued on the FTP manager, whose events arrive
// through the event loop, so the window stays responsive and Stop works.
class PublishingShell : public QObject {
  Q_OBJECT
public:
  struct Parts {
    JSettings settings;
    Prompter& prompter;
    BookmarkTable& bookmarks;
    JFtpManager& ftp;
    // The prompter the FTP manager and the browser view use.
    Prompter& ftpPrompter;
    CMainFrame& frame;
    JPropertyView& pane;
    CShowloomDoc& doc;
    // Shows an installed help page in the application's help window.
    std::function<void(const std::string& path)> openHelp;
  };
  explicit PublishingShell(Parts parts, QObject* parent = nullptr);
  ~PublishingShell() override;

  JFtpView* FtpView() const { return m_view; }
  JUploadBar* UploadBar() const { return m_uploadBar; }
  JShareBar* ShareBar() const { return m_shareBar; }
  // "View session log" of the FTP prompts while the browser view is shown.
  JFtpPrompt::ShowLogFn LogSource() const;

  // Hands the page shown in `pageView` to the browser view before the lower pane
  // switches to it.
  void HandPage(JHtmlView& pageView, const std::string& uploadFolder, const std::string& uploadPage);

  // Entering "Upload to web": without any bookmark the wizard runs.
  void EnsureBookmark();
  void Connect();
  void Stop();
  void Disconnect();
  void QuickPost();
  // "Manage FTP server bookmarks" (also the menu's "Edit FTP Bookmarks").
  void ManageBookmarks();
  // A command of a bookmark menu opened with `base`.
  void OnBookmarkMenuCommand(int base, int command);
  void ShowBookmarkMenu(int base, QPoint globalPos);

signals:
  // The FTP manager started or ended its server work.
  void BusyChanged(bool busy);

private:
  // The bookmark Connect and Quick post use; without any bookmark the wizard runs
  // and the command ends.
  std::optional<ServerBookmark> DefaultBookmark();
  void ShowBookmarkCreated(ServerBookmark record);
  void StoreBookmark(const ServerBookmark& record);

  Parts m_parts;
  JFtpView* m_view;
  FtpEventPump* m_pump;
  JUploadBar* m_uploadBar;
  JShareBar* m_shareBar;
};

} // namespace brimfold::ui
