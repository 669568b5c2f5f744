#include "publish/JFtpManager.h"

#include "publish/PostPlan.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAutoDisconnect = "AUTO_DISCONNECT";
constexpr const char* kFromList = "FROM_LIST";
constexpr const char* kPreviewTreeList = "PREVIEW_TREE_LIST";
constexpr const char* kListForDelete = "LIST_FOR_DELETE";
constexpr const char* kListForCheck = "LIST_FOR_CHECK";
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

// A server path below a folder, without a doubled "\" (at the root "\" too).
std::string ChildPath(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return "\\" + name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string TrimRight(std::string text, std::string_view chars) {
  std::size_t end = text.find_last_not_of(chars);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

} // namespace

JFtpManager::JFtpManager(JSettings settings, Prompter& prompter, Progress& progress, BookmarkLookup bookmarks,
                         PasswordDecipherer decipher, std::unique_ptr<FtpComponent> component)
    : m_settings(std::move(settings)), m_prompter(prompter), m_progress(progress),
      m_bookmarks(std::move(bookmarks)), m_decipher(std::move(decipher)), m_ftp(std::move(component)),
      m_uploadList(m_settings.GetUploadList()) {
  if (!m_ftp)
    m_prompter.Message("Fatal Error: Unable to initialize FTP control. Please re-install Brimfold, using the "
                       "repair option.\nIf problem persists, contact Brimfold customer support.",
                       MessageIcon::Error);
}

JFtpManager::~JFtpManager() { Unadvise(); }

int JFtpManager::ProcessEvents(std::chrono::milliseconds timeout) {
  return m_ftp ? m_ftp->ProcessEvents(timeout) : 0;
}

FtpState JFtpManager::State() const { return m_ftp ? m_ftp->State() : FtpState::NotConnected; }

void JFtpManager::ReportError(const std::string& message) {
  ++m_failures;
  m_prompter.Message(message, MessageIcon::Error);
}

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
  if (State() == FtpState::Idle && !m_queue.empty() && m_queue.front()->startCount == 0)
    StartOperation(*m_queue.front());
}

void JFtpManager::StartNextOrFinish() {
  if (m_queue.empty()) {
    m_progress.End();
    FinishPost();
  } else {
    StartOperation(*m_queue.front());
  }
}

void JFtpManager::StartOperation(FtpOperation& op) {
  ++op.startCount;
  if (op.onlyAfterCleanPost && PostFailedSoFar()) {
    // The page is not put up over pictures that did not arrive, and the old
    // pictures stay for the page still on the server.
    m_queue.erase(m_queue.begin());
    StartNextOrFinish();
    return;
  }
  if (op.kind != kFtpConnect && op.kind != kFtpListFolder && !EnsureConnected(true))
    return;
  switch (op.kind) {
  case kFtpConnect:
    StartConnect(op.target);
    break;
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
      // Nothing to list: done at once, so the queue goes on; what waited for
      // the listing's names cannot be decided and goes too.
      const bool check = op.extra == kListForCheck;
      m_queue.erase(m_queue.begin());
      if (check)
        DropChecked();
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
  case kFtpRename:
    StepItem("Renaming", FileNameOf(op.target));
    m_ftp->Rename(op.target, op.extra);
    break;
  case kFtpSendFile:
  case kFtpSendFiles: {
    std::string name = op.remoteName.empty() ? FileNameOf(op.target) : op.remoteName;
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
  FtpState state = State();
  if (state == FtpState::Connecting)
    return;
  if (state != FtpState::NotConnected) {
    ReportError("Error: Currently connected to a server. Please disconnect before connecting to a "
                "different server.");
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
  // A key (or the agent) logs in without a stored password.
  const bool keyLogin = !bookmark->keyFile.empty();
  std::optional<std::string> password = keyLogin ? std::optional<std::string>(std::string()) : m_decipher(bookmark->password);
  if (!m_ftp || !password) {
    m_progress.End();
    m_queue.clear();
    ReportError("An unexpected error occured while connecting.");
    FinishPost();
    return;
  }
  if (bookmark->port <= 0 || bookmark->port > 65535) {
    m_progress.End();
    m_queue.clear();
    ReportError("Error during connect: The port " + std::to_string(bookmark->port) +
                " is not a valid port number.\n");
    FinishPost();
    return;
  }
  m_ftp->SetServer(bookmark->server, static_cast<std::uint16_t>(bookmark->port));
  m_ftp->SetUserName(bookmark->login);
  m_ftp->SetKey(bookmark->keyFile == kAgentKey ? std::string() : bookmark->keyFile, bookmark->keyFile == kAgentKey);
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
                                const std::vector<std::string>& serverFiles, const std::string& destination,
                                Existing existing) {
  // The destination is on this computer, so what exists there is known now.
  OverwriteRule rule(m_askOverwrite ? m_askOverwrite : AskThroughPrompter(m_prompter));
  std::string where = fs::path(destination).lexically_normal().string();
  while (where.size() > 1 && where.back() == '/')
    where.pop_back();
  std::set<std::string> assigned;
  auto taken = [&](const std::string& name) {
    std::error_code ec;
    return assigned.count(name) > 0 || fs::exists(fs::symlink_status(fs::path(destination) / name, ec));
  };
  auto place = [&](const std::string& serverPath, bool folder) -> std::optional<std::string> {
    const std::string name = FileNameOf(serverPath);
    std::string local = name;
    if (existing == Existing::Ask && taken(name)) {
      std::string renamed = FreeName(name, folder, taken);
      switch (rule.Decide(name, folder, where, false, renamed)) {
      case OverwriteAnswer::Skip: return std::nullopt;
      case OverwriteAnswer::Rename: local = std::move(renamed); break;
      case OverwriteAnswer::Overwrite: break;
      }
    }
    assigned.insert(local);
    return (fs::path(destination) / local).string();
  };
  for (const auto& folder : serverFolders)
    if (std::optional<std::string> local = place(folder, true))
      Append(kFtpReceiveFiles, folder + "\\*", *local);
  for (const auto& file : serverFiles)
    if (std::optional<std::string> local = place(file, false))
      Append(kFtpReceiveFile, file, *local);
  StartIfIdle();
}

void JFtpManager::QueueUpload(const std::vector<std::string>& localPaths, const std::string& serverFolder,
                              const std::string& folderToList, Existing existing) {
  const bool ask = existing == Existing::Ask && !localPaths.empty();
  if (ask)
    Append(kFtpListFolder, serverFolder, kListForCheck);
  for (const auto& path : localPaths) {
    std::error_code ec;
    bool folder = fs::is_directory(path, ec);
    std::string local = path;
    while (folder && local.size() > 1 && local.back() == '/')
      local.pop_back();
    Append(folder ? kFtpSendFiles : kFtpSendFile, local, serverFolder);
    m_queue.back()->checkExisting = ask;
  }
  if (!localPaths.empty())
    Append(kFtpListFolder, folderToList);
  StartIfIdle();
}

bool JFtpManager::QueueNewFolder(const std::string& parent, const std::string& name) {
  if (std::optional<std::string> problem = ItemNameProblem(name)) {
    ReportError(*problem);
    return false;
  }
  Append(kFtpCreateFolder, ChildPath(parent, name));
  // Changing into the folder again empties the list before it is listed, also
  // when the folder could not be made.
  QueueChangeFolder(parent, kFromList);
  return true;
}

bool JFtpManager::QueueRename(const std::string& folder, const std::string& oldName, const std::string& newName) {
  if (std::optional<std::string> problem = ItemNameProblem(newName)) {
    ReportError(*problem);
    return false;
  }
  if (newName == oldName)
    return false;
  // Servers replace an existing file on rename without asking, so the folder
  // is listed first and a taken name refused.
  Append(kFtpListFolder, folder, kListForCheck);
  Append(kFtpRename, ChildPath(folder, oldName), ChildPath(folder, newName));
  m_queue.back()->checkExisting = true;
  QueueChangeFolder(folder, kFromList);
  return true;
}

void JFtpManager::DropChecked() {
  while (!m_queue.empty() && m_queue.front()->checkExisting)
    m_queue.erase(m_queue.begin());
}

void JFtpManager::DecideExisting(const FtpOperation& listing) {
  std::set<std::string> taken(listing.listedNames.begin(), listing.listedNames.end());
  auto isTaken = [&taken](const std::string& name) { return taken.count(name) > 0; };
  OverwriteRule rule(m_askOverwrite ? m_askOverwrite : AskThroughPrompter(m_prompter));
  for (auto it = m_queue.begin(); it != m_queue.end() && (*it)->checkExisting;) {
    FtpOperation& op = **it;
    op.checkExisting = false;
    if (op.kind == kFtpRename) {
      const std::string name = FileNameOf(op.extra);
      if (isTaken(name)) {
        ReportError("Error: \"" + name + "\" already exists in " + listing.target + "; nothing was renamed.");
        it = m_queue.erase(it);
        continue;
      }
    } else {
      const std::string name = FileNameOf(op.target);
      if (isTaken(name)) {
        const bool folder = op.kind == kFtpSendFiles;
        std::string renamed = FreeName(name, folder, isTaken);
        const OverwriteAnswer answer = rule.Decide(name, folder, listing.target, true, renamed);
        if (answer == OverwriteAnswer::Skip) {
          it = m_queue.erase(it);
          continue;
        }
        if (answer == OverwriteAnswer::Rename)
          op.remoteName = std::move(renamed);
      }
      taken.insert(op.remoteName.empty() ? name : op.remoteName);
    }
    ++it;
  }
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
  FtpState state = State();
  if (state == FtpState::Idle || !m_ftp)
    return;
  if (state == FtpState::Connecting)
    m_ftp->Abort();
  m_ftp->Abort();
}

void JFtpManager::Disconnect() {
  FtpState state = State();
  if (state == FtpState::NotConnected) {
    ReportError("Error: Not currently connected to server.");
    return;
  }
  if (state != FtpState::Idle &&
      m_prompter.Ask("Warning: There are still pending server operations.\n Press OK to abort pending operations "
                     "and disconnect immediately,\n Press Cancel to stay connected.",
                     AskButtons::OkCancel) != Answer::Ok)
    return;
  Abort(false);
  auto op = std::make_unique<FtpOperation>();
  op->kind = kFtpDisconnect;
  FtpOperation& inserted = *op;
  m_queue.insert(m_queue.empty() ? m_queue.begin() : m_queue.begin() + 1, std::move(op));
  if (State() == FtpState::Idle) {
    inserted.startCount = 1;
    StepItem("Disconnecting", " ");
    m_ftp->Disconnect();
  }
}

bool JFtpManager::EnsureConnected(bool report) {
  if (m_ftp && State() != FtpState::NotConnected)
    return true;
  ClearQueue();
  Unadvise();
  if (report)
    ReportError("Error: You are not connected to a server.");
  m_progress.End();
  FinishPost();
  return false;
}

bool JFtpManager::RequireConnection() {
  FtpState state = State();
  if (state != FtpState::NotConnected && state != FtpState::Connecting)
    return true;
  ReportError("Error: Not currently connected to a server. Operation is only permitted when connected.");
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
  case kFtpListFolder:
    // Nothing waiting for this listing's names goes ahead unchecked.
    if (head.extra == kListForCheck)
      while (m_queue.size() > 1 && m_queue[1]->checkExisting)
        m_queue.erase(m_queue.begin() + 1);
    break;
  default: break;
  }
}

bool JFtpManager::IsPostedPage(const std::string& path, bool folder) const {
  // A quick post records the page itself, once every file has arrived.
  if (m_post || !m_pView)
    return false;
  return EqualsIgnoringCase(path, folder ? m_pView->PageFolder() : m_pView->PagePath());
}

void JFtpManager::OnCommandCompleted(std::int32_t command, FtpResult result) {
  if (m_queue.empty()) {
    m_progress.End();
    FinishPost();
    return;
  }
  if (command != m_queue.front()->kind)
    return;
  if (result != kFtpOk) {
    if (m_queue.front()->startCount < 1) {
      StartOperation(*m_queue.front());
      return;
    }
    if (m_queue.front()->kind == kFtpConnect && HandleHostKey(result))
      return;
    std::unique_ptr<FtpOperation> head = std::move(m_queue.front());
    const std::string description = m_ftp ? m_ftp->DescribeResult(result) : std::string();
    const bool sending = head->kind == kFtpSendFile || head->kind == kFtpSendFiles;
    // Stop is no error; a failed send of a quick post is told once, with the
    // others, when the post ends; a folder that exists already is fine.
    const bool stopped = result == kFtpAborted;
    bool suppressed = (head->kind == kFtpCreateFolder && head->extra == kSuppressError) || stopped ||
                      (m_post && sending);
    if (m_post) {
      if (stopped)
        m_post->Stop();
      else if (!(head->kind == kFtpCreateFolder && head->extra == kSuppressError))
        m_post->NoteError(description);
    }
    if (stopped && m_pView)
      m_pView->AppendLogLine("Stopped");
    DropDependents(*head);
    m_queue.erase(m_queue.begin());
    if (head->kind != kFtpConnect && !stopped)
      EnsureConnected(false);
    if (!suppressed) {
      ++m_failures;
      std::string message = "Error: " + description + "\n";
      if (result == kFtpHostNotFound)
        message = "Error: Unable to locate FTP server. Possible causes:\nComputer not connected to Internet or "
                  "typo in FTP server name";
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
  case kFtpRename:
    if (m_pView)
      m_pView->ClearRemoteFiles();
    break;
  case kFtpDisconnect:
    if (head->target == kAutoDisconnect) {
      m_progress.End();
      if (FinishPost())
        ShowPrompt("Transfer complete", "OK", "Your web page has been posted to the Internet!");
    }
    Unadvise();
    break;
  case kFtpListFolder:
    if (head->extra == kListForCheck) {
      DecideExisting(*head);
    } else if (head->extra == kPreviewTreeList) {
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
      RecordUpload(m_pView->PagePath(), head->extra);
    if (m_pView)
      m_pView->ClearRemoteFiles();
    break;
  case kFtpSendFiles:
    if (IsPostedPage(head->target, true))
      RecordUpload(m_pView->PagePath(), head->extra + "\\" + FileNameOf(head->target));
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
  } else if (head.extra == kListForCheck) {
    head.listedNames.push_back(item.name);
  } else if (head.extra == kPreviewTreeList) {
    if (item.type != FtpItemType::File && head.folderNames)
      (*head.folderNames)[item.name] = {};
  } else if (m_pView) {
    m_pView->AddRemoteFile(item.name, item.type == FtpItemType::File ? 0 : 1, item.date, item.size, head.target);
  }
}

bool JFtpManager::PostFailedSoFar() const { return m_post && m_post->FailedSoFar(); }

bool JFtpManager::FinishPost() {
  if (!m_post)
    return false;
  RunningPost post = std::move(*m_post);
  m_post.reset();
  PostOutcome outcome = post.Outcome();
  if (outcome.status == PostStatus::Complete) {
    RecordUploadFor(post.Where().bookmark, post.Where().pagePath, post.Where().remote);
    if (!Published().Set(post.Where().pagePath, post.Where().destination, post.Record()))
      m_prompter.Message("Warning: Unable to write the list of published files : " +
                             PublishedFiles::BesideUploadList(m_settings.GetUploadList()).string(),
                         MessageIcon::Warning);
  } else if (outcome.status == PostStatus::Incomplete) {
    ReportError(NotPostedMessage(outcome, post.LastError()));
  }
  m_lastPost = std::move(outcome);
  return m_lastPost->status == PostStatus::Complete;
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

void JFtpManager::OnLogLine(const std::string& text, LogDirection direction) {
  if (m_pView)
    m_pView->AppendLogLine(direction == LogDirection::Command ? "> " + MaskPasswordLine(text) : "< " + text);
}

void JFtpManager::OnFileSent(const FtpFileResult& file) {
  if (m_post)
    m_post->OnFileSent(file);
}

void JFtpManager::OnTransferBytes(const FtpTransferBytes& bytes) {
  auto now = std::chrono::steady_clock::now();
  if (bytes.fileName != m_transferFile || bytes.done == 0) {
    m_transferFile = bytes.fileName;
    m_transferStarted = now;
  }
  if (m_post) {
    m_progress.Transfer(m_post->Status(bytes, now));
    return;
  }
  TransferStatus status;
  status.fileName = bytes.fileName;
  status.fileDone = status.allDone = bytes.done;
  status.fileTotal = status.allTotal = bytes.total;
  double seconds = std::chrono::duration<double>(now - m_transferStarted).count();
  if (seconds > 0.2 && status.allDone > 0) {
    status.bytesPerSecond = static_cast<double>(status.allDone) / seconds;
    if (status.allTotal >= status.allDone)
      status.secondsLeft = static_cast<double>(status.allTotal - status.allDone) / status.bytesPerSecond;
  }
  m_progress.Transfer(status);
}

bool JFtpManager::HandleHostKey(FtpResult result) {
  if (result != kFtpUnknownHostKey || !m_ftp || !m_ftp->OfferedHostKey())
    return false;
  const FtpHostKey& key = *m_ftp->OfferedHostKey();
  auto bookmark = m_bookmarks(m_queue.front()->target);
  const std::string host = bookmark ? ParseServerName(bookmark->server).host : key.host;
  if (m_askToTrustHosts) {
    if (m_prompter.Ask("The SFTP server " + host + " is not known yet. Its host key is\n" + key.type + " " +
                           key.fingerprint +
                           "\nTrust this server only when its owner confirms this fingerprint.\nTrust it and connect?",
                       AskButtons::YesNo) != Answer::Yes)
      return false;
    if (!m_ftp->TrustHostKey(key)) {
      m_prompter.Message("Warning: Unable to write to the known hosts file : " + m_ftp->KnownHostsFile(),
                         MessageIcon::Warning);
      return false;
    }
    m_queue.front()->startCount = 1;
    StartConnect(m_queue.front()->target);
    return true;
  }
  // Never trusted without the user: the message says how.
  std::string port = bookmark ? std::to_string(bookmark->port) : std::string("22");
  std::string shortType = key.type.starts_with("ssh-") ? key.type.substr(4) : key.type;
  if (shortType.starts_with("ecdsa"))
    shortType = "ecdsa";
  m_queue.erase(m_queue.begin(), m_queue.end());
  Unadvise();
  m_progress.End();
  ReportError("Error: The SFTP server " + host + " is not known yet (host key " + key.type + " " + key.fingerprint +
              "); nothing was sent.\nTo trust it, confirm the fingerprint with the server's owner, then add it to " +
              m_ftp->KnownHostsFile() + ":\n  ssh-keyscan -p " + port + " -t " + shortType + " " + host + " >> " +
              m_ftp->KnownHostsFile() + "\nor connect once with: ssh -p " + port + " " + host);
  FinishPost();
  return true;
}

void JFtpManager::OnDisconnected() {
  m_currentBookmark.clear();
  if (m_pView)
    m_pView->OnDisconnected();
}

JFtpManager::QuickPostResult JFtpManager::QuickPost(const std::string& pagePath,
                                                    const JNameToImage<std::string>* pageFiles,
                                                    const std::string& bookmarkName, const std::string& subFolder,
                                                    PostOptions options) {
  if (!pageFiles) {
    ReportError("Error: There are no current project files unable to send.");
    return QuickPostResult::NoPageFiles;
  }
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return QuickPostResult::NoBookmark;
  if (bookmark->needsManualEdit == 1)
    return QuickPostResult::NeedsManualEdit;
  std::string root = Backslashes(bookmark->serverFolder);
  bool connected = m_ftp && State() != FtpState::NotConnected;
  if (connected && m_currentBookmark != bookmark->name) {
    ReportError("Error: you are currently connected to a different FTP server.\nPlease disconnect and try again.");
    return QuickPostResult::OtherServer;
  }
  m_settings.SetDefaultUploadFolder(subFolder);
  std::string remote = root;
  if (!subFolder.empty()) {
    if (!remote.ends_with('\\'))
      remote += '\\';
    remote += subFolder;
  }
  const std::string imageFolderName = fs::path(pagePath).stem().string();
  const std::string imageFolder = remote.ends_with('\\') ? remote + imageFolderName : remote + "\\" + imageFolderName;

  RunningPost::Target target{pagePath, bookmark->name, remote,
                             bookmark->server + ":" + std::to_string(bookmark->port) + Forward(remote)};
  PostPlan plan = PlanPost(pagePath, *pageFiles, Published().Get(pagePath, target.destination), options.everything);
  std::vector<std::string> pictures;
  for (const PostFile& file : plan.files)
    if (file.queued && file.local != pagePath)
      pictures.push_back(file.local);
  const bool pageChanged = plan.files.back().queued;
  RunningPost post(std::move(target), plan);
  if (!plan.unused.empty()) {
    std::string list;
    for (const std::string& name : plan.unused)
      list += "\n  " + name;
    if (m_prompter.Ask("The page no longer uses these pictures, which are still in its picture folder on the "
                       "server:" + list + "\nDelete them from the server once the page is posted?",
                       AskButtons::YesNo) == Answer::Yes)
      for (const std::string& name : plan.unused)
        post.Deleting().push_back(imageFolder + "\\" + name);
  }
  m_post = std::move(post);

  if (!connected)
    Connect(bookmark->name, subFolder);
  else
    QueueConnectFolders(bookmark->name, subFolder);
  if (!m_post)
    return QuickPostResult::Queued; // the connection could not even be tried; that was told
  QueueCreateFolders(remote, imageFolderName, true);
  if (!pictures.empty())
    QueueUpload(pictures, imageFolder, remote);
  if (pageChanged && m_post) {
    Append(kFtpSendFile, pagePath, remote);
    m_queue.back()->onlyAfterCleanPost = true;
    Append(kFtpListFolder, remote);
    StartIfIdle();
  }
  if (m_post && !m_post->Deleting().empty()) {
    for (const std::string& file : m_post->Deleting()) {
      Append(kFtpDeleteFile, file);
      m_queue.back()->onlyAfterCleanPost = true;
    }
    StartIfIdle();
  }
  if (!connected)
    AutoDisconnect();
  else if (m_queue.empty())
    FinishPost();
  return QuickPostResult::Queued;
}

PublishedFiles JFtpManager::Published() const {
  return PublishedFiles(PublishedFiles::BesideUploadList(m_settings.GetUploadList()));
}

void JFtpManager::LoadUploadList() { m_uploadList.Load(); }

std::optional<std::string> JFtpManager::GetUploadAddress(const std::string& pagePath) {
  return m_uploadList.AddressOf(pagePath);
}

void JFtpManager::RecordUpload(const std::string& pagePath, const std::string& serverPath) {
  RecordUploadFor(m_currentBookmark, pagePath, serverPath);
}

void JFtpManager::RecordUploadFor(const std::string& bookmarkName, const std::string& pagePath,
                                  const std::string& serverPath) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (bookmarkName.empty() || !bookmark)
    return;
  std::string rest = Forward(serverPath);
  rest.erase(0, std::min(rest.size(), bookmark->serverFolder.size()));
  if (!rest.empty() && rest[0] != '/')
    rest.insert(0, "/");
  m_uploadList.Record(pagePath, bookmark->webFolder + rest);
}

} // namespace brimfold
