#include "publish/JFtpManager.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netdb.h>
#include <sstream>
#include <sys/socket.h>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAutoDisconnect = "AUTO_DISCONNECT";
constexpr const char* kFromList = "FROM_LIST";
constexpr const char* kPreviewTreeList = "PREVIEW_TREE_LIST";
constexpr const char* kListForDelete = "LIST_FOR_DELETE";
constexpr const char* kSuppressError = "SUPPRESS_ERROR";

std::string Backslashes(std::string text) {
  for (char& c : text)
    if (c == '/')
      c = '\\';
  return text;
}

std::string Forward(std::string text) {
  for (char& c : text)
    if (c == '\\')
      c = '/';
  return text;
}

// The parent folder of a server path: before its last "\" (or "/"); "\" when empty.
std::string ParentFolder(const std::string& path) {
  std::size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos)
    cut = path.find_last_of('/');
  std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
  if (parent.empty())
    return "\\";
  if (parent.back() == ':')
    parent += '\\';
  return parent;
}

std::string TrimRight(std::string text, std::string_view chars) {
  std::size_t end = text.find_last_not_of(chars);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

} // namespace

std::string ResolveHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return {};
  char text[NI_MAXHOST] = {};
  std::string address;
  if (getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
    address = text;
  freeaddrinfo(found);
  return address;
}

JFtpManager::JFtpManager(JSettings settings, Prompter& prompter, Progress& progress, BookmarkLookup bookmarks,
                         PasswordDecipherer decipher, std::unique_ptr<FtpComponent> component)
    : m_settings(std::move(settings)), m_prompter(prompter), m_progress(progress),
      m_bookmarks(std::move(bookmarks)), m_decipher(std::move(decipher)), m_resolver(&ResolveHost),
      m_ftp(std::move(component)) {
  if (!m_ftp)
    m_prompter.Message("Fatal Error: Unable to initialize FTP control. Please re-install Brimfold, using the "
                       "repair option.\nIf problem persists, contact Brimfold customer support.",
                       MessageIcon::Error);
}

JFtpManager::~JFtpManager() { Unadvise(); }

int JFtpManager::ProcessEvents(std::chrono::milliseconds timeout) {
  return m_ftp ? m_ftp->ProcessEvents(timeout) : 0;
}

int JFtpManager::State() const { return m_ftp ? m_ftp->State() : 0; }

void JFtpManager::Unadvise() {
  if (m_ftp && m_cookie != 0)
    m_ftp->Unadvise(m_cookie);
  m_cookie = 0;
}

void JFtpManager::ClearQueue() { m_queue.clear(); }

Answer JFtpManager::ShowPrompt(const std::string& title, const std::string& firstButton,
                               const std::string& message) {
  // The prompter has no caption: an "OK" prompt is a message, any other first
  // button is the OK of an OK / Cancel question.
  if (firstButton == "OK") {
    m_prompter.Message(message, title == "Error" ? MessageIcon::Error : MessageIcon::Information);
    return Answer::Ok;
  }
  return m_prompter.Ask(message, AskButtons::OkCancel);
}

void JFtpManager::StepItem(const std::string& text, const std::string& item) {
  m_progress.StepItem(static_cast<int>(m_queue.size()), text, item);
}

void JFtpManager::Append(std::int32_t kind, std::string target, std::string extra) {
  auto op = std::make_unique<FtpOperation>();
  op->kind = kind;
  op->target = std::move(target);
  op->extra = std::move(extra);
  m_queue.push_back(std::move(op));
}

void JFtpManager::StartIfIdle() {
  if (State() == 2 && !m_queue.empty() && m_queue.front()->startCount == 0)
    StartOperation(*m_queue.front());
}

void JFtpManager::StartNextOrFinish() {
  if (m_queue.empty())
    m_progress.End();
  else
    StartOperation(*m_queue.front());
}

void JFtpManager::StartOperation(FtpOperation& op) {
  ++op.startCount;
  if (op.kind != kFtpConnect && op.kind != kFtpListFolder && !EnsureConnected(true))
    return;
  switch (op.kind) {
  case kFtpConnect: StartConnect(op.target); break;
  case kFtpChangeFolder:
    m_progress.Step();
    m_ftp->ChangeCurrentFolder(op.target);
    break;
  case kFtpCreateFolder:
    StepItem("Creating", FileNameOf(op.target));
    m_ftp->CreateFolder(op.target);
    break;
  case kFtpDeleteFile:
    StepItem("Deleting", FileNameOf(op.target));
    m_ftp->DeleteFile(op.target);
    break;
  case kFtpDisconnect:
    StepItem("Disconnecting", " ");
    m_ftp->Disconnect();
    break;
  case kFtpListFolder:
    if (op.target.empty()) {
      // Nothing to list: done at once, so the queue goes on.
      m_queue.erase(m_queue.begin());
      StartNextOrFinish();
      break;
    }
    m_progress.Step();
    if (m_ftp)
      m_ftp->ListFolderContents(op.target);
    else
      EnsureConnected(true);
    break;
  case kFtpReceiveFile:
    StepItem("Receiving", FileNameOf(op.target));
    m_ftp->ReceiveFile(op.target, op.extra);
    break;
  case kFtpReceiveFiles: m_ftp->ReceiveMultipleFiles(op.target, op.extra, true); break;
  case kFtpRemoveFolder:
    StepItem("Deleting", FileNameOf(op.target));
    m_ftp->RemoveFolder(op.target);
    break;
  case kFtpSendFile:
  case kFtpSendFiles: {
    std::string name = FileNameOf(op.target);
    if (name.empty())
      break;
    std::string serverPath = op.extra == "\\" ? "\\" + name : op.extra + "\\" + name;
    if (op.kind == kFtpSendFile) {
      StepItem("Sending", name);
      m_ftp->SendFile(op.target, serverPath);
    } else {
      m_ftp->SendMultipleFiles(op.target, serverPath);
    }
    break;
  }
  default: break;
  }
}

void JFtpManager::Connect(const std::string& bookmarkName, const std::string& subFolder) {
  int state = State();
  if (state == 1)
    return;
  if (state != 0) {
    m_prompter.Message("Error: Currently connected to a server. Please disconnect before connecting to a "
                       "different server.",
                       MessageIcon::Error);
    return;
  }
  ClearQueue();
  if (!m_bookmarks(bookmarkName))
    return;
  Append(kFtpConnect, bookmarkName);
  m_queue.back()->startCount = 1;
  QueueConnectFolders(bookmarkName, subFolder);
  StartConnect(bookmarkName);
}

void JFtpManager::StartConnect(const std::string& bookmarkName) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return;
  m_cookie = 0;
  std::string address = m_resolver(ParseServerName(bookmark->server).host);
  if (address.empty()) {
    m_prompter.Message("Error: Unable to locate FTP server. Possible causes:\nComputer not connected to "
                       "Internet or typo in FTP server name",
                       MessageIcon::Error);
    return;
  }
  std::optional<std::string> password = m_decipher(bookmark->password);
  if (!m_ftp || !password) {
    m_progress.End();
    m_prompter.Message("An unexpected error occured while connecting.", MessageIcon::Error);
    return;
  }
  if (bookmark->port <= 0 || bookmark->port > 65535) {
    m_progress.End();
    m_prompter.Message("Error during connect: The port " + std::to_string(bookmark->port) +
                           " is not a valid port number.\n",
                       MessageIcon::Error);
    return;
  }
  m_ftp->SetServer(bookmark->server, address, static_cast<std::uint16_t>(bookmark->port));
  m_ftp->SetUserName(bookmark->login);
  std::string clear = TrimRight(std::move(*password), " \t\r\n\f\v");
  m_ftp->SetPassword(clear);
  std::fill(clear.begin(), clear.end(), '\0');
  StepItem("Connecting", " ");
  m_cookie = m_ftp->Advise(this);
  m_ftp->Connect();
}

void JFtpManager::QueueConnectFolders(const std::string& bookmarkName, const std::string& subFolder) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return;
  std::string root = Backslashes(bookmark->serverFolder);
  QueueCreateFolders(root, subFolder, true);
  Append(kFtpListFolder, root);
  std::string s = Backslashes(subFolder);
  if (s.empty())
    return;
  auto join = [&root](const std::string& rest) {
    std::string path = root;
    if ((root.empty() || root.back() != '\\') && !rest.empty() && rest[0] != '\\')
      path += '\\';
    return path + rest;
  };
  for (std::size_t p = s.find('\\'); p != std::string::npos; p = s.find('\\', p + 1)) {
    std::string path = join(s.substr(0, p));
    Append(kFtpChangeFolder, path, kFromList);
    Append(kFtpListFolder, path);
  }
  std::string path = join(s);
  Append(kFtpChangeFolder, path, kFromList);
  Append(kFtpListFolder, path);
}

void JFtpManager::QueueCreateFolder(const std::string& path, bool suppress) {
  if (path.empty())
    return;
  Append(kFtpCreateFolder, path, suppress ? kSuppressError : "");
  StartIfIdle();
}

int JFtpManager::QueueCreateFolders(const std::string& root, const std::string& subFolder, bool suppress) {
  std::string r = TrimRight(Backslashes(root), " \n\t\\");
  if (subFolder.empty() && r.empty())
    return 0;
  if (!subFolder.empty())
    r += '\\';
  std::string s = TrimRight(Backslashes(subFolder), " \t\n\r\f\v");
  std::size_t lead = s.find_first_not_of(" \n\t\\");
  s.erase(0, lead == std::string::npos ? s.size() : lead);
  for (char& c : s)
    if (c == ' ')
      c = '_';
  s = r + s;
  int count = 0;
  std::size_t first = s.find('\\');
  if (first != std::string::npos) {
    for (std::size_t p = s.find('\\', first + 1); p != std::string::npos; p = s.find('\\', p + 1)) {
      QueueCreateFolder(s.substr(0, p), suppress);
      ++count;
    }
  }
  if (s != "\\" && !s.empty()) {
    QueueCreateFolder(s, suppress);
    ++count;
  }
  return count;
}

void JFtpManager::QueueChangeFolder(const std::string& folder, const std::string& tag) {
  Append(kFtpChangeFolder, folder, tag);
  Append(kFtpListFolder, folder);
  StartIfIdle();
}

void JFtpManager::QueuePreviewList(const std::string& folder) {
  Append(kFtpListFolder, folder, kPreviewTreeList);
  m_queue.back()->folderNames = std::make_unique<JNameSet>();
  StartIfIdle();
}

void JFtpManager::QueueDownload(const std::vector<std::string>& serverFolders,
                                const std::vector<std::string>& serverFiles, const std::string& destination) {
  for (const auto& folder : serverFolders)
    Append(kFtpReceiveFiles, folder + "\\*", (fs::path(destination) / FileNameOf(folder)).string());
  for (const auto& file : serverFiles)
    Append(kFtpReceiveFile, file, (fs::path(destination) / FileNameOf(file)).string());
  StartIfIdle();
}

void JFtpManager::QueueUpload(const std::vector<std::string>& localPaths, const std::string& serverFolder,
                              const std::string& folderToList) {
  for (const auto& path : localPaths) {
    std::error_code ec;
    bool folder = fs::is_directory(path, ec);
    std::string local = path;
    while (folder && local.size() > 1 && local.back() == '/')
      local.pop_back();
    Append(folder ? kFtpSendFiles : kFtpSendFile, local, serverFolder);
  }
  if (!localPaths.empty())
    Append(kFtpListFolder, folderToList);
  StartIfIdle();
}

void JFtpManager::QueueDeleteFiles(const std::vector<std::string>& serverFiles) {
  for (const auto& file : serverFiles)
    Append(kFtpDeleteFile, file);
  if (!serverFiles.empty())
    Append(kFtpListFolder, ParentFolder(serverFiles.front()));
  StartIfIdle();
}

void JFtpManager::QueueDeleteFolders(const std::vector<std::string>& serverFolders) {
  for (const auto& folder : serverFolders)
    Append(kFtpListFolder, folder, kListForDelete);
  for (const auto& folder : serverFolders)
    Append(kFtpRemoveFolder, folder);
  if (!serverFolders.empty())
    Append(kFtpListFolder, ParentFolder(serverFolders.front()));
  StartIfIdle();
}

void JFtpManager::AutoDisconnect() {
  Append(kFtpDisconnect, kAutoDisconnect);
  if (m_queue.size() == 1)
    StartOperation(*m_queue.front());
}

void JFtpManager::Abort(bool everything) {
  if (everything)
    m_queue.clear();
  else if (m_queue.size() > 1)
    m_queue.erase(m_queue.begin() + 1, m_queue.end());
  int state = State();
  if (state == 2 || !m_ftp)
    return;
  if (state == 1)
    m_ftp->Abort();
  m_ftp->Abort();
}

void JFtpManager::Disconnect() {
  int state = State();
  if (state == 0) {
    m_prompter.Message("Error: Not currently connected to server.", MessageIcon::Error);
    return;
  }
  if (state != 2 &&
      m_prompter.Ask("Warning: There are still pending server operations.\n Press OK to abort pending operations "
                     "and disconnect immediately,\n Press Cancel to stay connected.",
                     AskButtons::OkCancel) != Answer::Ok)
    return;
  Abort(false);
  auto op = std::make_unique<FtpOperation>();
  op->kind = kFtpDisconnect;
  FtpOperation& inserted = *op;
  m_queue.insert(m_queue.empty() ? m_queue.begin() : m_queue.begin() + 1, std::move(op));
  if (State() == 2) {
    inserted.startCount = 1;
    StepItem("Disconnecting", " ");
    m_ftp->Disconnect();
  }
}

bool JFtpManager::EnsureConnected(bool report) {
  if (m_ftp && State() != 0)
    return true;
  ClearQueue();
  Unadvise();
  if (report)
    m_prompter.Message("Error: You are not connected to a server.", MessageIcon::Error);
  m_progress.End();
  return false;
}

bool JFtpManager::RequireConnection() {
  int state = State();
  if (state != 0 && state != 1)
    return true;
  m_prompter.Message("Error: Not currently connected to a server. Operation is only permitted when connected.",
                     MessageIcon::Error);
  return false;
}

void JFtpManager::DropDependents(const FtpOperation& head) {
  switch (head.kind) {
  case kFtpConnect:
    m_queue.erase(m_queue.begin() + 1, m_queue.end());
    Unadvise();
    break;
  case kFtpChangeFolder:
  case kFtpDeleteFile:
  case kFtpRemoveFolder:
  case kFtpSendFile:
  case kFtpSendFiles:
    if (m_queue.size() > 1 && m_queue[1]->kind == kFtpListFolder)
      m_queue.erase(m_queue.begin() + 1);
    break;
  default: break;
  }
}

bool JFtpManager::IsPostedPage(const std::string& path, bool folder) const {
  if (m_pView)
    return EqualsIgnoringCase(path, folder ? m_pView->PageFolder() : m_pView->PagePath());
  if (m_postedPage.empty())
    return false;
  std::string wanted = folder ? fs::path(m_postedPage).parent_path().string() : m_postedPage;
  return EqualsIgnoringCase(path, wanted);
}

void JFtpManager::OnCommandCompleted(std::int32_t command, FtpResult result) {
  if (m_queue.empty()) {
    m_progress.End();
    return;
  }
  if (command != m_queue.front()->kind)
    return;
  if (result != kFtpOk) {
    if (m_queue.front()->startCount < 1) {
      StartOperation(*m_queue.front());
      return;
    }
    std::unique_ptr<FtpOperation> head = std::move(m_queue.front());
    bool suppressed = head->kind == kFtpCreateFolder && head->extra == kSuppressError;
    DropDependents(*head);
    m_queue.erase(m_queue.begin());
    if (!suppressed) {
      std::string message = "Error: " + (m_ftp ? m_ftp->DescribeResult(result) : std::string()) + "\n";
      if (head->kind != kFtpConnect)
        EnsureConnected(false);
      if (m_queue.empty()) {
        if (result == kFtpUnreachable)
          message += "Possible causes: No Internet connection or Bookmark mistake.";
        ShowPrompt("Error", "OK", message);
      } else {
        message += "         Would you like to abort pending operations?";
        if (ShowPrompt("Error", "Abort", message) == Answer::Ok)
          Abort(true);
      }
    }
    StartNextOrFinish();
    return;
  }

  std::unique_ptr<FtpOperation> head = std::move(m_queue.front());
  m_queue.erase(m_queue.begin());
  switch (head->kind) {
  case kFtpConnect:
    m_currentBookmark = head->target;
    if (m_pView) {
      auto bookmark = m_bookmarks(head->target);
      m_pView->OnConnected(head->target, bookmark ? Backslashes(bookmark->serverFolder) : std::string());
    }
    break;
  case kFtpChangeFolder:
    if (m_pView) {
      m_pView->ClearRemoteFiles();
      if (head->extra == kFromList)
        m_pView->SelectRemoteFolder(head->target);
    }
    break;
  case kFtpCreateFolder:
  case kFtpDeleteFile:
  case kFtpRemoveFolder:
    if (m_pView)
      m_pView->ClearRemoteFiles();
    break;
  case kFtpDisconnect:
    if (head->target == kAutoDisconnect) {
      m_progress.End();
      ShowPrompt("Transfer complete", "OK", "Your web page has been posted to the Internet!");
    }
    Unadvise();
    break;
  case kFtpListFolder:
    if (head->extra == kPreviewTreeList) {
      if (m_pView && head->folderNames) {
        std::vector<std::string> names;
        for (const auto& entry : *head->folderNames)
          names.push_back(entry.first);
        m_pView->MergeSubFolders(head->target, names);
      }
    } else if (head->extra != kListForDelete && m_pView) {
      m_pView->OnFolderListed(head->target);
    }
    break;
  case kFtpReceiveFile:
  case kFtpReceiveFiles:
    if (m_pView)
      m_pView->OnFilesReceived(head->kind == kFtpReceiveFiles);
    break;
  case kFtpSendFile:
    if (IsPostedPage(head->target, false))
      RecordUpload(m_pView ? m_pView->PagePath() : m_postedPage, head->extra);
    if (m_pView)
      m_pView->ClearRemoteFiles();
    break;
  case kFtpSendFiles:
    if (IsPostedPage(head->target, true))
      RecordUpload(m_pView ? m_pView->PagePath() : m_postedPage, head->extra + "\\" + FileNameOf(head->target));
    if (m_pView)
      m_pView->ClearRemoteFiles();
    break;
  default: break;
  }
  StartNextOrFinish();
}

void JFtpManager::OnListingItem(const FtpListingItem& item) {
  if (item.name == "." || item.name == ".." || m_queue.empty())
    return;
  FtpOperation& head = *m_queue.front();
  if (head.extra == kListForDelete) {
    std::string path = head.target + (head.target.ends_with('\\') ? "" : "\\") + item.name;
    if (item.type == FtpItemType::Folder) {
      auto list = std::make_unique<FtpOperation>();
      list->kind = kFtpListFolder;
      list->target = path;
      list->extra = kListForDelete;
      auto remove = std::make_unique<FtpOperation>();
      remove->kind = kFtpRemoveFolder;
      remove->target = path;
      m_queue.insert(m_queue.begin() + 1, std::move(list));
      auto at = m_queue.begin() + 2;
      while (at != m_queue.end() && (*at)->kind != kFtpRemoveFolder)
        ++at;
      m_queue.insert(at, std::move(remove));
    } else if (item.type == FtpItemType::File) {
      auto remove = std::make_unique<FtpOperation>();
      remove->kind = kFtpDeleteFile;
      remove->target = path;
      m_queue.insert(m_queue.begin() + 1, std::move(remove));
    }
  } else if (head.extra == kPreviewTreeList) {
    if (item.type != FtpItemType::File && head.folderNames)
      (*head.folderNames)[item.name] = {};
  } else if (m_pView) {
    m_pView->AddRemoteFile(item.name, item.type == FtpItemType::File ? 0 : 1, item.date, item.size, head.target);
  }
}

void JFtpManager::OnTransferStatus(const std::string& fileName, int totalFiles, int filesDone) {
  if (m_queue.empty())
    return;
  FtpOperation& head = *m_queue.front();
  if ((head.kind != kFtpReceiveFiles && head.kind != kFtpSendFiles) || filesDone <= head.filesDone)
    return;
  head.filesDone = filesDone;
  m_progress.StepItem(static_cast<int>(m_queue.size()) - filesDone + totalFiles,
                      head.kind == kFtpSendFiles ? "Sending" : "Receiving", FileNameOf(fileName));
}

void JFtpManager::OnLogLine(const std::string& text, int direction) {
  if (m_pView)
    m_pView->AppendLogLine(direction != 0 ? "> " + MaskPasswordLine(text) : "< " + text);
}

void JFtpManager::OnDisconnected() {
  m_currentBookmark.clear();
  if (m_pView)
    m_pView->OnDisconnected();
}

JFtpManager::QuickPostResult JFtpManager::QuickPost(const std::string& pagePath,
                                                    const JNameToImage<std::string>* pageFiles,
                                                    const std::string& bookmarkName, const std::string& subFolder) {
  if (!pageFiles) {
    m_prompter.Message("Error: There are no current project files unable to send.", MessageIcon::Error);
    return QuickPostResult::NoPageFiles;
  }
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return QuickPostResult::NoBookmark;
  if (bookmark->needsManualEdit == 1)
    return QuickPostResult::NeedsManualEdit;
  std::string root = Backslashes(bookmark->serverFolder);
  bool connected = m_ftp && State() != 0;
  if (connected && m_currentBookmark != bookmark->name) {
    m_prompter.Message("Error: you are currently connected to a different FTP server.\nPlease disconnect and "
                       "try again.",
                       MessageIcon::Error);
    return QuickPostResult::OtherServer;
  }
  m_settings.SetDefaultUploadFolder(subFolder);
  m_postedPage = pagePath;
  if (!connected)
    Connect(bookmark->name, subFolder);
  else
    QueueConnectFolders(bookmark->name, subFolder);
  std::string remote = root;
  if (!subFolder.empty()) {
    if (!remote.ends_with('\\'))
      remote += '\\';
    remote += subFolder;
  }
  std::string imageFolderName = fs::path(pagePath).stem().string();
  QueueCreateFolders(remote, imageFolderName, true);
  QueueUpload({pagePath}, remote, remote);
  std::vector<std::string> files;
  for (const auto& entry : *pageFiles)
    files.push_back(entry.second);
  QueueUpload(files, remote.ends_with('\\') ? remote + imageFolderName : remote + "\\" + imageFolderName, remote);
  if (!connected)
    AutoDisconnect();
  return QuickPostResult::Queued;
}

void JFtpManager::LoadUploadList() {
  if (!m_uploadList.empty())
    return;
  auto content = ReadWholeFile(m_settings.GetUploadList());
  if (!content)
    return;
  std::istringstream lines(*content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 4095)
      line.resize(4095);
    std::size_t q1 = line.find('"');
    std::size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    std::size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    std::size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
    if (q4 == std::string::npos)
      continue;
    m_uploadList.emplace(line.substr(q1 + 1, q2 - q1 - 1), line.substr(q3 + 1, q4 - q3 - 1));
  }
}

std::optional<std::string> JFtpManager::GetUploadAddress(const std::string& pagePath) {
  LoadUploadList();
  auto found = m_uploadList.find(pagePath);
  if (found == m_uploadList.end())
    return std::nullopt;
  return found->second;
}

void JFtpManager::RecordUpload(const std::string& pagePath, const std::string& serverPath) {
  auto bookmark = m_bookmarks(m_currentBookmark);
  if (m_currentBookmark.empty() || !bookmark)
    return;
  LoadUploadList();
  std::string rest = Forward(serverPath);
  rest.erase(0, std::min(rest.size(), bookmark->serverFolder.size()));
  if (!rest.empty() && rest[0] != '/')
    rest.insert(0, "/");
  std::string address = bookmark->webFolder + rest;
  auto found = m_uploadList.find(pagePath);
  if (found != m_uploadList.end() && found->second == address)
    return;
  m_uploadList[pagePath] = address;
  fs::path file = m_settings.GetUploadList();
  std::string content = "\"" + pagePath + "\" \"" + address + "\"\n";
  if (auto old = ReadWholeFile(file)) {
    std::istringstream lines(*old);
    std::string line;
    for (int kept = 0; kept < 1000 && std::getline(lines, line); ++kept)
      content += line + "\n";
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // Ignored on purpose: the upload itself went through, only its address is not
  // remembered, and publishing reads any "Error" message as a failed upload.
  (void)WriteFileAtomically(file, content);
}

} // namespace brimfold
