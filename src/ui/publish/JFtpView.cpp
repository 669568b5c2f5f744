#include "JFtpView.h"

#include "JFtpLists.h"
#include "JFtpTree.h"
#include "QtText.h"
#include "SessionLog.h"
#include "base/Prompter.h"
#include "publish/JFtpManager.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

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
  for (int column = 1; column < m_localModel->columnCount(); ++column)
    m_localTree->hideColumn(column);
  m_localList = new JFtpListControl(this);

  m_remoteTree = new JFtpTree(this);
  m_remoteList = new JRemoteFtpList(this);
  m_log = new JHistoryEdit(this);

  m_transfer = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown),
                               QStringLiteral("Transfer to your computer"), this);
  m_transfer->setObjectName(QStringLiteral("transfer"));
  m_transfer->setToolTip(QStringLiteral("Transfer from web space to computer"));
  m_delete = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete from web space   "),
                             this);
  m_delete->setObjectName(QStringLiteral("delete"));
  m_delete->setToolTip(QStringLiteral("Delete files and folders from server"));

  auto* webRow = new QHBoxLayout;
  webRow->addWidget(BoldLabel(QStringLiteral("Web space :"), this));
  webRow->addStretch();
  webRow->addWidget(m_transfer);
  webRow->addWidget(m_delete);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BoldLabel(QStringLiteral("Your computer :"), this));
  layout->addWidget(Side(m_localTree, m_localList, this), 4);
  layout->addLayout(webRow);
  layout->addWidget(Side(m_remoteTree, m_remoteList, this), 4);
  layout->addWidget(BoldLabel(QStringLiteral("Session log :"), this));
  layout->addWidget(m_log, 1);

  connect(m_localTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { m_localList->ListFolder(FromQ(m_localModel->filePath(index)), false); });
  connect(m_localList, &JFtpListControl::FolderOpened, this, [this](const std::string& folder) {
    SelectLocalFolder(folder);
    m_localList->ListFolder(folder, false);
  });
  connect(m_localList, &JFtpListControl::DownloadRequested, this, &JFtpView::Download);
  connect(m_transfer, &QPushButton::clicked, this, [this] { Download(m_localList->CurrentFolder()); });
  connect(m_delete, &QPushButton::clicked, this, &JFtpView::Delete);
  connect(m_remoteList, &JRemoteFtpList::DeleteRequested, this, &JFtpView::Delete);
  connect(m_remoteTree, &JFtpTree::DeleteRequested, this, &JFtpView::Delete);
  connect(m_remoteList, &JRemoteFtpList::UploadRequested, this,
          [this](const std::vector<std::string>& paths, const std::string& into, const std::string& list) {
            Upload(paths, into, list);
          });
  connect(m_remoteList, &JRemoteFtpList::FolderOpened, this, &JFtpView::OpenRemoteFolder);
  connect(m_remoteTree, &JFtpTree::ChangeFolderRequested, this,
          [this](const std::string& path) { m_manager.QueueChangeFolder(path, "FROM_TREE"); });
  connect(m_remoteTree, &JFtpTree::PreviewRequested, this,
          [this](const std::string& path) { m_manager.QueuePreviewList(path); });
  connect(m_remoteTree, &JFtpTree::Pressed, m_remoteList, &QTreeWidget::clearSelection);

  EnableRemoteControls(false);
  m_manager.SetView(this);
}

JFtpView::~JFtpView() { m_manager.SetView(nullptr); }

void JFtpView::SetPage(const std::string& pageFolder, const std::string& pagePath,
                       std::optional<JNameToImage<std::string>> pageFiles, std::vector<std::string> pageImages) {
  m_pageFolder = pageFolder;
  m_pagePath = pagePath;
  m_pageFiles = std::move(pageFiles);
  m_pageImages = std::move(pageImages);
  if (!m_pageFolder.empty())
    SelectLocalFolder(m_pageFolder);
  m_localList->ListFolder(m_pageFolder, false);
  if (m_pageFiles)
    m_localList->SelectByNames(*m_pageFiles);
}

void JFtpView::SelectLocalFolder(const std::string& folder) {
  const QModelIndex index = m_localModel->index(ToQ(folder));
  if (!index.isValid())
    return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    m_localTree->expand(up);
  m_localTree->setCurrentIndex(index);
  m_localTree->scrollTo(index);
}

std::string JFtpView::LocalTreeFolder() const {
  const QModelIndex index = m_localTree->currentIndex();
  return index.isValid() ? FromQ(m_localModel->filePath(index)) : std::string();
}

void JFtpView::EnableRemoteControls(bool on) {
  m_transfer->setEnabled(on);
  m_delete->setEnabled(on);
  emit RemoteControlsEnabled(on);
}

void JFtpView::Download(const std::string& destination) {
  if (!m_manager.RequireConnection())
    return;
  std::vector<std::string> folders;
  std::vector<std::string> files;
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
  m_manager.QueueDownload(folders, files, destination);
}

void JFtpView::Upload(std::vector<std::string> paths, const std::string& serverFolder,
                      const std::string& folderToList) {
  if (!m_manager.RequireConnection())
    return;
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
  m_manager.QueueUpload(paths, serverFolder, folderToList);
}

void JFtpView::Delete() {
  if (!m_manager.RequireConnection())
    return;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  m_remoteList->GetSelected(folders, files);
  std::optional<std::string> parent;
  if (folders.empty() && files.empty()) {
    const std::string folder = m_remoteTree->SelectedPath();
    if (folder.empty()) {
      m_prompter.Message("Error: No files or folders are selected.", MessageIcon::Error);
      return;
    }
    if (folder == m_remoteTree->RootFolder()) {
      m_prompter.Message("Error: root folder deletion is not permitted.", MessageIcon::Error);
      return;
    }
    folders.push_back(folder);
    parent = ServerParent(folder);
  }
  if (m_prompter.Ask("The selected items will be removed from the server, continue?", AskButtons::YesNo) !=
      Answer::Yes)
    return;
  // The server refuses to remove the folder it is in.
  if (parent)
    m_manager.QueueChangeFolder(*parent, "FROM_LIST");
  if (!folders.empty())
    m_manager.QueueDeleteFolders(folders);
  if (!files.empty())
    m_manager.QueueDeleteFiles(files);
}

void JFtpView::OpenRemoteFolder(const std::string& path) {
  FtpComponent* component = m_manager.Component();
  if (!component || component->State() != FtpState::Idle) {
    m_prompter.Message("Operation not permitted while server communication is in progress.",
                       MessageIcon::Error);
    return;
  }
  m_manager.QueueChangeFolder(path, "FROM_LIST");
}

void JFtpView::ShowLog(QWidget* parent) {
  if (!m_logDlg)
    m_logDlg = new JLogDlg(parent ? parent : this);
  m_logDlg->SetText(m_log->toPlainText());
  m_logDlg->show();
  m_logDlg->raise();
  m_logDlg->activateWindow();
}

void JFtpView::OnConnected(const std::string& bookmark, const std::string& serverFolder) {
  m_remoteTree->SetRoot(bookmark, serverFolder);
  EnableRemoteControls(true);
}

void JFtpView::OnDisconnected() {
  EnableRemoteControls(false);
  m_remoteList->clear();
  m_remoteTree->Reset();
}

void JFtpView::OnFolderListed(const std::string& folder) {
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

void JFtpView::SelectRemoteFolder(const std::string& folder) { m_remoteTree->SelectFolder(folder); }

void JFtpView::MergeSubFolders(const std::string& folder, const std::vector<std::string>& names) {
  m_remoteTree->MergeSubfolders(names, folder);
}

void JFtpView::AppendLogLine(const std::string& line) { m_log->AppendLog(ToQ(line)); }

} // namespace brimfold::ui
