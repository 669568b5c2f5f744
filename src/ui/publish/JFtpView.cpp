/*
 * Puts the local folders, the server's folders and the session log into one widget and turns
 * clicks into jobs for the manager. A command checks the connection, collects what is selected,
 * asks the user where needed and queues the work. Results come back through the FtpBrowserView
 * methods, which fill the remote list and then bring the remote tree in line with it. On the local
 * side the tree's current folder drives the list, and scrolling is repeated while the model is
 * still reading folders in the background.
 */
#include "JFtpView.h"

#include "JFtpLists.h"
#include "JFtpTree.h"
#include "QtText.h"
#include "SessionLog.h"
#include "base/Prompter.h"
#include "publish/FtpBrowserRules.h"
#include "publish/JFtpManager.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>

namespace brimfold::ui {

namespace {

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// The local tree takes 40 % of the width, the list the rest.
QSplitter* Side(QWidget* tree, QWidget* list, QWidget* parent) {
  auto* splitter = new QSplitter(Qt::Horizontal, parent);
  splitter->addWidget(tree);
  splitter->addWidget(list);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setChildrenCollapsible(false);
  return splitter;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QIcon& icon, const char* text, const char* tip) {
  auto* button = new QPushButton(icon, QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(tip));
  return button;
}

// A label and buttons over a pair of panes, or over the log.
QWidget* Section(QWidget* heading, QWidget* body, QWidget* parent) {
  auto* section = new QWidget(parent);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(heading);
  // Extra height goes to the body, so the heading keeps its own.
  layout->addWidget(body, 1);
  return section;
}

QWidget* HeadingRow(QWidget* label, std::initializer_list<QWidget*> buttons, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
  layout->addStretch();
  for (QWidget* button : buttons)
    layout->addWidget(button);
  return row;
}

// "\web\img" gives "\web". "\web" has its only separator at 0, which leaves an empty text, and
// that becomes the root "\", as does a path without a separator.
std::string ServerParent(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
  return parent.empty() ? "\\" : parent;
}

} // namespace

JFtpView::JFtpView(JFtpManager& manager, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_prompter(prompter) {
  setObjectName(QStringLiteral("JFtpView"));

  m_localModel = new QFileSystemModel(this);
  m_localModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
  m_localModel->setRootPath(QStringLiteral("/"));
  m_localTree = new QTreeView(this);
  m_localTree->setObjectName(QStringLiteral("localTree"));
  m_localTree->setModel(m_localModel);
  m_localTree->setHeaderHidden(true);
  // The model's further columns hold details such as size and date; the tree needs the name alone.
  for (int column = 1; column < m_localModel->columnCount(); ++column)
    m_localTree->hideColumn(column);
  m_localList = new JFtpListControl(this);

  m_remoteTree = new JFtpTree(this);
  m_remoteList = new JRemoteFtpList(this);
  m_log = new JHistoryEdit(this);

  m_upload = MakeButton(this, "upload", style()->standardIcon(QStyle::SP_ArrowUp), "Transfer to web space",
                        "Transfers the locally selected files and folders to the server");
  m_transfer = MakeButton(this, "transfer", style()->standardIcon(QStyle::SP_ArrowDown), "Transfer to your computer",
                          "Transfer from web space to computer");
  m_newFolder = MakeButton(this, "newFolder", style()->standardIcon(QStyle::SP_FileDialogNewFolder), "New folder",
                           "Create a folder in the server folder shown");
  m_rename = MakeButton(this, "rename", QIcon(), "Rename", "Rename the selected file or folder on the server");
  m_refresh = MakeButton(this, "refresh", style()->standardIcon(QStyle::SP_BrowserReload), "Refresh",
                         "Read both folders again");
  m_delete = MakeButton(this, "delete", style()->standardIcon(QStyle::SP_TrashIcon), "Delete from web space   ",
                        "Delete files and folders from server");

  // Every part can be made larger or smaller, the session log too.
  m_panes = new QSplitter(Qt::Vertical, this);
  m_panes->setObjectName(QStringLiteral("panes"));
  m_panes->setChildrenCollapsible(false);
  m_panes->addWidget(Section(HeadingRow(BoldLabel(QStringLiteral("Your computer :"), this), {m_upload}, this),
                             Side(m_localTree, m_localList, this), this));
  m_panes->addWidget(Section(HeadingRow(BoldLabel(QStringLiteral("Web space :"), this),
                                        {m_transfer, m_newFolder, m_rename, m_refresh, m_delete}, this),
                             Side(m_remoteTree, m_remoteList, this), this));
  m_panes->addWidget(Section(BoldLabel(QStringLiteral("Session log :"), this), m_log, this));
  m_panes->setStretchFactor(0, 4);
  m_panes->setStretchFactor(1, 4);
  m_panes->setStretchFactor(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_panes);

  // The view gets its selection model from setModel, so this connection has to come after it. It
  // answers changes made by SelectLocalFolder as well as those of the user.
  connect(m_localTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { m_localList->ListFolder(FromQ(m_localModel->filePath(index)), false); });
  connect(m_localList, &JFtpListControl::FolderOpened, this, [this](const std::string& folder) {
    SelectLocalFolder(folder);
    // Listed here as well, because the tree reports a folder only when its current index changes,
    // and the index may be the same or not be found.
    m_localList->ListFolder(folder, false);
  });
  connect(m_localModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    // Folders the user opens are loaded too. Only a level noted by SelectLocalFolder may scroll
    // the tree, otherwise it would jump away from where the user is browsing.
    if (m_revealIn.removeAll(path) == 0)
      return;
    m_revealSort = true;
    m_localTree->scrollTo(m_localTree->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
  // A level read is sorted a moment later, which moves its rows once more.
  connect(m_localModel, &QFileSystemModel::layoutChanged, this, [this] {
    if (!m_revealSort)
      return;
    // Stays set while further levels are still to be read, so that their sorting is followed as
    // well. After the last one the tree is left where the user puts it.
    m_revealSort = !m_revealIn.isEmpty();
    m_localTree->scrollTo(m_localTree->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
  connect(m_localList, &JFtpListControl::DownloadRequested, this, &JFtpView::Download);
  connect(m_transfer, &QPushButton::clicked, this, [this] { Download(m_localList->CurrentFolder()); });
  connect(m_delete, &QPushButton::clicked, this, &JFtpView::Delete);
  connect(m_upload, &QPushButton::clicked, this, &JFtpView::UploadSelection);
  // The lambda drops the bool that clicked carries, so the name stays unset and the user is asked
  // for it.
  connect(m_newFolder, &QPushButton::clicked, this, [this] { NewFolder(); });
  connect(m_rename, &QPushButton::clicked, this, [this] { RenameSelected(); });
  connect(m_refresh, &QPushButton::clicked, this, &JFtpView::Refresh);
  connect(m_remoteList, &JRemoteFtpList::DeleteRequested, this, &JFtpView::Delete);
  connect(m_remoteTree, &JFtpTree::DeleteRequested, this, &JFtpView::Delete);
  connect(m_remoteList, &JRemoteFtpList::UploadRequested, this,
          [this](const std::vector<std::string>& paths, const std::string& into, const std::string& list) {
            Upload(paths, into, list);
          });
  connect(m_remoteList, &JRemoteFtpList::FolderOpened, this, &JFtpView::OpenRemoteFolder);
  // A change asked for in the tree is marked as such; opening a folder in the list, refreshing and
  // stepping out of a folder before its deletion are queued with the source List.
  connect(m_remoteTree, &JFtpTree::ChangeFolderRequested, this,
          [this](const std::string& path) { m_manager.QueueChangeFolder(path, ftp::FolderSource::Tree); });
  connect(m_remoteTree, &JFtpTree::PreviewRequested, this,
          [this](const std::string& path) { m_manager.QueuePreviewList(path); });
  // Download and Delete look at the list's selection first. If it stayed after a press in the
  // tree, they would act on the old rows and not on the folder just chosen.
  connect(m_remoteTree, &JFtpTree::Pressed, m_remoteList, &QTreeWidget::clearSelection);

  m_keepAlive = new QTimer(this);
  m_keepAlive->setInterval(std::chrono::seconds(60));
  connect(m_keepAlive, &QTimer::timeout, this, [this] { m_manager.KeepAlive(); });

  EnableRemoteControls(false);
  // Last, because the manager's reports use the lists, the tree and the log, which must exist by
  // then.
  m_manager.SetView(this);
}

// The manager must let go of the view before its widgets are destroyed, or a later report would
// reach a dead object.
JFtpView::~JFtpView() { m_manager.SetView(nullptr); }

void JFtpView::SetPage(const std::string& pageFolder, const std::string& pagePath,
                       std::optional<brimfold::PageFiles> pageFiles, std::vector<std::string> pageImages) {
  m_pageFolder = pageFolder;
  m_pagePath = pagePath;
  m_pageFiles = std::move(pageFiles);
  m_pageImages = std::move(pageImages);
  if (!m_pageFolder.empty())
    SelectLocalFolder(m_pageFolder);
  // Selecting the folder in the tree lists it only if the current index changes. This call covers
  // a folder that was current already, one the model does not know and an empty one.
  m_localList->ListFolder(m_pageFolder, false);
  if (m_pageFiles)
    m_localList->SelectByNames(m_pageFiles->files);
}

void JFtpView::SelectLocalFolder(const std::string& folder) {
  const QModelIndex index = m_localModel->index(ToQ(folder));
  if (!index.isValid())
    return;
  // The view shows an index only when its ancestors are expanded, and expanding them is also what
  // makes the model read them.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    m_localTree->expand(up);
  // This also fires currentChanged, which fills the local list.
  m_localTree->setCurrentIndex(index);
  m_localTree->scrollTo(index);
  // The levels above are read in the background, and each one read moves the
  // rows below it: the folder is shown again after each.
  m_revealIn.clear();
  // For "/home/u/site" the list starts with "/home/u" and "/home". The texts come from filePath so
  // that they match the paths directoryLoaded reports.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    m_revealIn << m_localModel->filePath(up);
}

void JFtpView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Without the timer a hidden view sends nothing to keep the session open.
  m_keepAlive->stop();
}

void JFtpView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_keepAlive->start();
  // A hidden tree cannot be scrolled: the page folder is shown once laid out.
  QTimer::singleShot(0, this, [this] {
    m_localTree->scrollTo(m_localTree->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
}

std::string JFtpView::LocalTreeFolder() const {
  const QModelIndex index = m_localTree->currentIndex();
  return index.isValid() ? FromQ(m_localModel->filePath(index)) : std::string();
}

void JFtpView::EnableRemoteControls(bool on) {
  // Refresh is left out: it reads the local folder too and so is of use without a connection.
  for (QPushButton* button : {m_upload, m_transfer, m_newFolder, m_rename, m_delete})
    button->setEnabled(on);
  emit RemoteControlsEnabled(on);
}

void JFtpView::Download(const std::string& destination) {
  if (!m_manager.RequireConnection())
    return;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  // Rows in the list go before the folder selected in the tree. The tree keeps its selection while
  // rows are picked, so asking it first would transfer the whole folder in place of the chosen
  // rows.
  m_remoteList->GetSelected(folders, files);
  if (folders.empty() && files.empty()) {
    const std::string folder = m_remoteTree->SelectedPath();
    if (folder.empty()) {
      m_prompter.Message("Error: No items are selected. Please select files and/or folders that you wish to "
                         "transfer to your computer.",
                         MessageIcon::Error);
      return;
    }
    folders.push_back(folder);
  }
  m_manager.QueueDownload(folders, files, destination, JFtpManager::Existing::Ask);
}

void JFtpView::Upload(std::vector<std::string> paths, const std::string& serverFolder,
                      const std::string& folderToList) {
  if (!m_manager.RequireConnection())
    return;
  // With nothing picked in the local list, the folder current in the local tree is sent as a
  // whole.
  if (paths.empty()) {
    const std::string folder = LocalTreeFolder();
    if (folder.empty()) {
      m_prompter.Message(
          "Error: No files are selected. Please select files that you wish to transfer to the server.",
          MessageIcon::Error);
      return;
    }
    paths.push_back(folder);
  }
  m_manager.QueueUpload(paths, serverFolder, folderToList, JFtpManager::Existing::Ask);
}

void JFtpView::UploadSelection() {
  // The same folder is the target and the one listed afterwards, so the new files show up in the
  // list.
  const std::string folder = RemoteFolder();
  Upload(m_localList->GetSelectedPaths(), folder, folder);
}

std::string JFtpView::RemoteFolder() const {
  // Before the first listing arrives, the bookmark's folder.
  const std::string& listed = m_remoteList->CurrentFolder();
  return listed.empty() ? m_remoteTree->RootFolder() : listed;
}

void JFtpView::NewFolder(std::optional<std::string> name) {
  if (!m_manager.RequireConnection())
    return;
  // A given name skips the dialog. Cancelling the dialog queues nothing.
  if (!name) {
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("New folder"),
                                                QStringLiteral("Name of the new folder :"), QLineEdit::Normal,
                                                QStringLiteral("New folder"), &ok);
    if (!ok)
      return;
    name = FromQ(typed);
  }
  m_manager.QueueNewFolder(RemoteFolder(), *name);
}

void JFtpView::RenameSelected(std::optional<std::string> name) {
  if (!m_manager.RequireConnection())
    return;
  const QList<QTreeWidgetItem*> selected = m_remoteList->selectedItems();
  if (selected.size() != 1) {
    m_prompter.Message("Error: Please select one file or folder on the server to rename.", MessageIcon::Error);
    return;
  }
  // Copied as text before the dialog opens: its event loop lets the manager's reports in, and a
  // new listing could delete the row meanwhile.
  const std::string oldName = FromQ(selected.first()->text(JFtpBasicList::kName));
  if (!name) {
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Rename"), QStringLiteral("New name :"),
                                                QLineEdit::Normal, ToQ(oldName), &ok);
    if (!ok)
      return;
    name = FromQ(typed);
  }
  m_manager.QueueRename(RemoteFolder(), oldName, *name);
}

void JFtpView::Refresh() {
  m_localList->ListFolder(m_localList->CurrentFolder(), true);
  // The server side only while connected; nothing to say otherwise.
  FtpComponent* component = m_manager.Component();
  // RequireConnection is not used here, since refreshing the local list alone is a valid outcome.
  // Any other state may queue the change, even while a job is running.
  if (component && component->State() != FtpState::NotConnected && component->State() != FtpState::Connecting)
    m_manager.QueueChangeFolder(RemoteFolder(), ftp::FolderSource::List);
}

void JFtpView::Delete() {
  if (!m_manager.RequireConnection())
    return;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  m_remoteList->GetSelected(folders, files);
  // Set only when the folder comes from the tree, which may be the very folder the session is in.
  std::optional<std::string> parent;
  if (folders.empty() && files.empty()) {
    const std::string folder = m_remoteTree->SelectedPath();
    if (folder.empty()) {
      m_prompter.Message("Error: No files or folders are selected.", MessageIcon::Error);
      return;
    }
    // The tree's root item can be selected like any other, so it has to be refused here before its
    // parent is worked out.
    if (folder == m_remoteTree->RootFolder()) {
      m_prompter.Message("Error: root folder deletion is not permitted.", MessageIcon::Error);
      return;
    }
    folders.push_back(folder);
    parent = ServerParent(folder);
  }
  // Asked before anything is queued, so that a No leaves the session in its present folder too.
  if (m_prompter.Ask(DeleteQuestion(folders, files), AskButtons::YesNo) != Answer::Yes)
    return;
  // The server refuses to remove the folder it is in.
  if (parent)
    m_manager.QueueChangeFolder(*parent, ftp::FolderSource::List);
  // The jobs are queued in the order they have to run: first the step to the parent, then the
  // folders, then the files. For "\web\img" the session moves to "\web" before "\web\img" is
  // removed.
  if (!folders.empty())
    m_manager.QueueDeleteFolders(folders);
  if (!files.empty())
    m_manager.QueueDeleteFiles(files);
}

void JFtpView::OpenRemoteFolder(const std::string& path) {
  FtpComponent* component = m_manager.Component();
  // Stricter than Refresh: opening a folder while a job runs is turned down with a message and not
  // queued behind it.
  if (!component || component->State() != FtpState::Idle) {
    m_prompter.Message("Operation not permitted while server communication is in progress.",
                       MessageIcon::Error);
    return;
  }
  m_manager.QueueChangeFolder(path, ftp::FolderSource::List);
}

void JFtpView::ShowLog(QWidget* parent) {
  // One dialog is kept and filled again at each call. Lines logged later appear in it only after
  // the next call.
  if (!m_logDlg)
    m_logDlg = new JLogDlg(parent ? parent : this);
  m_logDlg->SetText(m_log->toPlainText());
  m_logDlg->show();
  m_logDlg->raise();
  m_logDlg->activateWindow();
}

void JFtpView::OnConnected(const std::string& bookmark, const std::string& serverFolder) {
  // The root item has to be there before any listing arrives, because MergeSubfolders drops names
  // whose folder it cannot find.
  m_remoteTree->SetRoot(bookmark, serverFolder);
  EnableRemoteControls(true);
}

void JFtpView::OnDisconnected() {
  // The commands go off first, then both server panes are emptied, since their rows no longer
  // stand for anything that can be reached.
  EnableRemoteControls(false);
  m_remoteList->clear();
  m_remoteTree->Reset();
}

void JFtpView::OnFolderListed(const std::string& folder) {
  // Called once the rows are in: the names for the tree are collected from the list, so an earlier
  // call would take away sub-folders that do exist.
  m_remoteList->SetCurrentFolder(folder);
  m_remoteTree->MergeSubfolders(m_remoteList->CollectFolderNames(), folder);
}

void JFtpView::OnFilesReceived(bool) {
  // The folder tree watches the disk itself; the list is read again.
  m_localList->ListFolder(m_localList->CurrentFolder(), true);
}

void JFtpView::ClearRemoteFiles() { m_remoteList->clear(); }

void JFtpView::AddRemoteFile(const std::string& name, int type, const std::string& date, std::int64_t size,
                             const std::string& folder) {
  m_remoteList->AddItem(name, type, date, size, folder);
}

// Selects without a signal, so a folder change reported by the manager does not queue the same
// change again.
void JFtpView::SelectRemoteFolder(const std::string& folder) { m_remoteTree->SelectFolder(folder); }

void JFtpView::MergeSubFolders(const std::string& folder, const std::vector<std::string>& names) {
  // Updates the tree alone and leaves the list on its folder. The arguments change places here:
  // the tree takes the names first.
  m_remoteTree->MergeSubfolders(names, folder);
}

void JFtpView::AppendLogLine(const std::string& line) { m_log->AppendLog(ToQ(line)); }

} // namespace brimfold::ui
