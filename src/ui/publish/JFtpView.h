#pragma once

#include "base/NameToImage.h"
#include "publish/FtpBrowserView.h"
#include "publish/PostPlan.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeView;

namespace brimfold {
class JFtpManager;
class Prompter;
} // namespace brimfold

namespace brimfold::ui {

class JFtpListControl;
class JRemoteFtpList;
class JFtpTree;
class JHistoryEdit;
class JLogDlg;

// The FTP browser view of "Upload to web": the computer's folders and files on
// top, the web space's below, the session log at the bottom. Every server action
// is queued in the FTP manager, which reports back through FtpBrowserView. The
// view registers itself with the manager and withdraws when it goes.
class JFtpView : public QWidget, public FtpBrowserView {
  Q_OBJECT
public:
  JFtpView(JFtpManager& manager, Prompter& prompter, QWidget* parent = nullptr);
  ~JFtpView() override;

  // The page the view was opened for: its folder, file, the files it uses (none
  // when the page has no file map) and its images in page order.
  void SetPage(const std::string& pageFolder, const std::string& pagePath,
               std::optional<brimfold::PageFiles> pageFiles, std::vector<std::string> pageImages);
  const brimfold::PageFiles* PageFileList() const { return m_pageFiles ? &*m_pageFiles : nullptr; }
  const std::vector<std::string>& PageImages() const { return m_pageImages; }

  // "View session log": a snapshot of the log over `parent`.
  void ShowLog(QWidget* parent);
  void EnableRemoteControls(bool on);

  // The commands: download into a local folder, upload local paths into a
  // server folder (then list `folderToList`), delete on the server. Transfers
  // ask before they overwrite anything.
  void Download(const std::string& destination);
  void Upload(std::vector<std::string> paths, const std::string& serverFolder, const std::string& folderToList);
  void Delete();
  // The buttons: the local list's selection into the server list's folder.
  void UploadSelection();
  // A new folder in the server list's folder, and a new name for its one
  // selected row; the name is asked for when not given.
  void NewFolder(std::optional<std::string> name = std::nullopt);
  void RenameSelected(std::optional<std::string> name = std::nullopt);
  // Both lists read again.
  void Refresh();

  JFtpListControl* LocalList() const { return m_localList; }
  QTreeView* LocalTree() const { return m_localTree; }
  JRemoteFtpList* RemoteList() const { return m_remoteList; }
  JFtpTree* RemoteTree() const { return m_remoteTree; }
  JHistoryEdit* Log() const { return m_log; }
  JLogDlg* LogDialog() const { return m_logDlg; }
  QPushButton* TransferButton() const { return m_transfer; }
  QPushButton* DeleteButton() const { return m_delete; }
  QPushButton* UploadButton() const { return m_upload; }
  QPushButton* NewFolderButton() const { return m_newFolder; }
  QPushButton* RenameButton() const { return m_rename; }
  QPushButton* RefreshButton() const { return m_refresh; }
  QSplitter* Panes() const { return m_panes; }

  // FtpBrowserView
  void OnConnected(const std::string& bookmark, const std::string& serverFolder) override;
  void OnDisconnected() override;
  void OnFolderListed(const std::string& folder) override;
  void OnFilesReceived(bool folder) override;
  void ClearRemoteFiles() override;
  void AddRemoteFile(const std::string& name, int type, const std::string& date, std::int64_t size,
                     const std::string& folder) override;
  void SelectRemoteFolder(const std::string& folder) override;
  void MergeSubFolders(const std::string& folder, const std::vector<std::string>& names) override;
  void AppendLogLine(const std::string& line) override;
  std::string PagePath() const override { return m_pagePath; }
  std::string PageFolder() const override { return m_pageFolder; }

signals:
  // Stop and Disconnect of the upload bar follow the connection.
  void RemoteControlsEnabled(bool on);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  std::string LocalTreeFolder() const;
  // The server folder the list shows.
  std::string RemoteFolder() const;
  void SelectLocalFolder(const std::string& folder);
  void OpenRemoteFolder(const std::string& path);

  JFtpManager& m_manager;
  Prompter& m_prompter;
  std::string m_pageFolder;
  std::string m_pagePath;
  std::optional<brimfold::PageFiles> m_pageFiles;
  std::vector<std::string> m_pageImages;

  QFileSystemModel* m_localModel;
  QTreeView* m_localTree;
  JFtpListControl* m_localList;
  JFtpTree* m_remoteTree;
  JRemoteFtpList* m_remoteList;
  JHistoryEdit* m_log;
  JLogDlg* m_logDlg = nullptr;
  QStringList m_revealIn; // the levels above the page folder not read yet
  bool m_revealSort = false; // a level was read: its sorting moves the page folder
  QPushButton* m_transfer;
  QPushButton* m_delete;
  QPushButton* m_upload;
  QPushButton* m_newFolder;
  QPushButton* m_rename;
  QPushButton* m_refresh;
  QSplitter* m_panes;
  // While the view is shown, an idle session is kept from the server's idle timeout.
  QTimer* m_keepAlive;
};

} // namespace brimfold::ui
