/*
 * Runs server operations one at a time from a queue whose front is the operation under way. The
 * queueing methods append operations and start the front when the session is idle; from then on
 * the component's completion event drives the work, taking the front off, applying its outcome and
 * starting the next. Listings also steer what is queued behind them: their entries expand a folder
 * deletion, or decide whether a checked send or rename goes ahead. An operation keeps its place at
 * the front while it runs, because listing and transfer events find the operation they belong to
 * there. The view, a running post and the component can each be absent, so they are tested before
 * use.
 */
#include "publish/JFtpManager.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "publish/ServerPath.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// When every character is in `chars`, nothing is found and the whole text goes, so the result is
// empty rather than unchanged.
std::string TrimRight(std::string text, std::string_view chars) {
  std::size_t end = text.find_last_not_of(chars);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The server path a send writes: the folder and the file's name there.
std::string SendPath(const std::string& folder, const std::string& name) {
  // The root already ends in the separator, so it gets no second one: "\" and "a.htm" give
  // "\a.htm", while "\www" gives "\www\a.htm".
  return folder == "\\" ? "\\" + name : folder + "\\" + name;
}

} // namespace

JFtpManager::JFtpManager(JSettings settings, Prompter& prompter, Progress& progress, BookmarkLookup bookmarks,
                         PasswordDecipherer decipher, std::unique_ptr<FtpComponent> component)
    : m_settings(std::move(settings)), m_prompter(prompter), m_progress(progress),
      m_bookmarks(std::move(bookmarks)), m_decipher(std::move(decipher)), m_ftp(std::move(component)) {
  // A null component is accepted after this message: State() then answers NotConnected, which is
  // what makes the other methods refuse their work.
  if (!m_ftp)
    m_prompter.Message("Fatal Error: Unable to initialize FTP control. Please re-install Brimfold, using the "
                       "repair option.\nIf problem persists, contact Brimfold customer support.",
                       MessageIcon::Error);
}

// The component holds a plain pointer to this object as its event sink, so the registration has to
// end before the object does.
JFtpManager::~JFtpManager() { Unadvise(); }

int JFtpManager::ProcessEvents(std::chrono::milliseconds timeout) {
  int delivered = m_ftp ? m_ftp->ProcessEvents(timeout) : 0;
  // Draining a completion can change the component's state without touching the queue, so the busy
  // state is compared again here.
  NoteActivity();
  return delivered;
}

FtpState JFtpManager::State() const { return m_ftp ? m_ftp->State() : FtpState::NotConnected; }

void JFtpManager::ReportError(const std::string& message) {
  ++m_failures;
  m_prompter.Message(message, MessageIcon::Error);
}

// A cookie of 0 means no registration, so a second call does nothing. Events drained afterwards
// are dropped by the component.
void JFtpManager::Unadvise() {
  if (m_ftp && m_cookie != 0)
    m_ftp->Unadvise(m_cookie);
  m_cookie = 0;
}

void JFtpManager::ClearQueue() {
  m_queue.clear();
  NoteActivity();
}

// A waiting operation counts as busy even while the component is idle, so there is no false pause
// between two operations.
bool JFtpManager::Busy() const {
  const FtpState state = State();
  return !m_queue.empty() || state == FtpState::Busy || state == FtpState::Connecting;
}

void JFtpManager::NoteActivity() {
  const bool busy = Busy();
  if (busy == m_wasBusy)
    return;
  // Stored before the callback runs, so that a call coming back here from inside it does not
  // report the same change again.
  m_wasBusy = busy;
  if (m_onBusy)
    m_onBusy(busy);
}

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

// The count handed to the progress display is the queue's length, which still includes the
// operation being started.
void JFtpManager::StepItem(const std::string& text, const std::string& item) {
  m_progress.StepItem(static_cast<int>(m_queue.size()), text, item);
}

// The queue holds pointers, so the returned reference stays valid while other operations are added
// or inserted. It ends when this operation is erased.
FtpOperation& JFtpManager::Append(FtpOperation::Kind kind) {
  m_queue.push_back(std::make_unique<FtpOperation>(std::move(kind)));
  NoteActivity();
  return *m_queue.back();
}

// The start count keeps an operation that was already started from being started a second time.
// Without an idle session the operation just waits; the completion of whatever runs before it
// starts it.
void JFtpManager::StartIfIdle() {
  if (State() == FtpState::Idle && !m_queue.empty() && m_queue.front()->startCount == 0)
    StartOperation(*m_queue.front());
}

// Every finished operation leads here. An empty queue is the one sign that the whole batch is
// over, so the progress display and a post are closed at that point and not after single
// operations.
void JFtpManager::StartNextOrFinish() {
  if (m_queue.empty()) {
    m_progress.End();
    FinishPost();
    NoteActivity();
  } else {
    StartOperation(*m_queue.front());
  }
}

// Expects the queue's front. The operation may be erased during the call, by a skip, an empty
// listing or a missing session, so callers must not use the reference afterwards.
void JFtpManager::StartOperation(FtpOperation& op) {
  ++op.startCount;
  if (op.onlyAfterCleanPost && m_post && m_post->FailedSoFar()) {
    // The page is not put up over pictures that did not arrive, and the old
    // pictures stay for the page still on the server.
    m_queue.erase(m_queue.begin());
    // The erase has destroyed `op`, so control leaves right after this. Several skipped operations
    // in a row are passed one by one through this recursion.
    StartNextOrFinish();
    return;
  }
  // Connect makes the session itself. A listing is let through because one with an empty folder
  // must finish without any server.
  const bool needsSession = !op.As<ftp::Connect>() && !op.As<ftp::ListFolder>();
  // On false the whole queue has been cleared, `op` with it.
  if (needsSession && !EnsureConnected(true))
    return;
  std::visit(
      [&](auto& kind) {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, ftp::Connect>) {
          StartConnect(kind.bookmark);
        } else if constexpr (std::is_same_v<T, ftp::ChangeFolder>) {
          m_progress.Step();
          m_ftp->ChangeCurrentFolder(kind.folder);
        } else if constexpr (std::is_same_v<T, ftp::CreateFolder>) {
          StepItem("Creating", FileNameOf(kind.folder));
          m_ftp->CreateFolder(kind.folder);
        } else if constexpr (std::is_same_v<T, ftp::DeleteFile>) {
          StepItem("Deleting", FileNameOf(kind.file));
          m_ftp->DeleteFile(kind.file);
        } else if constexpr (std::is_same_v<T, ftp::Disconnect>) {
          StepItem("Disconnecting", " ");
          m_ftp->Disconnect();
        } else if constexpr (std::is_same_v<T, ftp::ListFolder>) {
          if (kind.folder.empty()) {
            // Nothing to list: done at once, so the queue goes on; what waited for
            // the listing's names cannot be decided and goes too.
            const bool check = kind.purpose == ftp::ListPurpose::ForCheck;
            // This destroys `kind`, which is why its purpose was read into `check` first.
            m_queue.erase(m_queue.begin());
            if (check)
              DropChecked();
            StartNextOrFinish();
            return;
          }
          m_progress.Step();
          if (m_ftp)
            m_ftp->ListFolderContents(kind.folder);
          else
            EnsureConnected(true);
        } else if constexpr (std::is_same_v<T, ftp::ReceiveFile>) {
          StepItem("Receiving", FileNameOf(kind.remote));
          m_ftp->ReceiveFile(kind.remote, kind.local);
        } else if constexpr (std::is_same_v<T, ftp::ReceiveFiles>) {
          // The flag brings the sub-folders too. No progress step is made here, since
          // OnTransferStatus makes one for the files as they are counted.
          m_ftp->ReceiveMultipleFiles(kind.mask, kind.local, true);
        } else if constexpr (std::is_same_v<T, ftp::RemoveFolder>) {
          StepItem("Deleting", FileNameOf(kind.folder));
          m_ftp->RemoveFolder(kind.folder);
        } else if constexpr (std::is_same_v<T, ftp::Rename>) {
          StepItem("Renaming", FileNameOf(kind.from));
          m_ftp->Rename(kind.from, kind.to);
        } else if constexpr (std::is_same_v<T, ftp::SendFile> || std::is_same_v<T, ftp::SendFiles>) {
          // A remote name is set when DecideExisting settled on a free name for a taken one;
          // otherwise the local name is kept.
          std::string name = kind.remoteName.empty() ? FileNameOf(kind.local) : kind.remoteName;
          if (name.empty())
            return;
          if constexpr (std::is_same_v<T, ftp::SendFile>) {
            StepItem("Sending", name);
            m_ftp->SendFile(kind.local, SendPath(kind.folder, name));
          } else {
            // The target includes the folder's own name, so its files land in a folder of that
            // name: "pics" sent to "\www" fills "\www\pics".
            m_ftp->SendMultipleFiles(kind.local, SendPath(kind.folder, name));
          }
        }
      },
      op.op);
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
  // Counted as started by hand, because StartConnect is called directly below and not through
  // StartOperation. With 0, a failed connect would look in OnCommandCompleted like one that had
  // never run.
  Append(ftp::Connect{bookmarkName}).startCount = 1;
  // Queued before the connection begins, yet nothing starts early: there is no idle session, and
  // the front is already marked as started.
  QueueConnectFolders(bookmarkName, subFolder);
  StartConnect(bookmarkName);
}

// Hands the bookmark's settings to the component and begins the connection. The queue must already
// hold the connect operation, since its completion is matched against the front. An unknown
// bookmark ends the call without any change.
void JFtpManager::StartConnect(const std::string& bookmarkName, const std::string& passphrase) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return;
  // The old registration need not be ended: the component keeps a single sink, and Advise below
  // sets it again.
  m_cookie = 0;
  // A key (or the agent) logs in without a stored password.
  const bool keyLogin = !bookmark->keyFile.empty();
  // An empty password is still a value. Only a missing one means that deciphering failed, and that
  // ends the connect below.
  std::optional<std::string> password =
      keyLogin ? std::optional<std::string>(std::string()) : m_decipher(bookmark->password);
  // Each early failure has to undo what Connect prepared, or the folder operations queued behind
  // the connect would stay there with no completion ever coming to start them.
  auto fail = [this](const std::string& message) {
    m_progress.End();
    ClearQueue();
    ReportError(message);
    FinishPost();
  };
  if (!m_ftp || !password) {
    fail("An unexpected error occured while connecting.");
    return;
  }
  // Tested before the cast to 16 bits, which would turn 65536 into 0 without a word.
  if (bookmark->port <= 0 || bookmark->port > 65535) {
    fail("Error during connect: The port " + std::to_string(bookmark->port) + " is not a valid port number.\n");
    return;
  }
  m_ftp->SetServer(bookmark->server, static_cast<std::uint16_t>(bookmark->port));
  m_ftp->SetUserName(bookmark->login);
  // The agent marker is stored in place of a key file, so it must become the flag and not be
  // passed on as a path.
  m_ftp->SetKey(bookmark->keyFile == kAgentKey ? std::string() : bookmark->keyFile, bookmark->keyFile == kAgentKey,
                passphrase);
  std::string clear = TrimRight(std::move(*password), " \t\r\n\f\v");
  m_ftp->SetPassword(clear);
  std::fill(clear.begin(), clear.end(), '\0');
  StepItem("Connecting", " ");
  // The sink is in place before the command is submitted, so that the first log lines and the
  // completion have a receiver.
  m_cookie = m_ftp->Advise(this);
  m_ftp->Connect();
}

// Prepares what follows a login. For the server folder "\www" and the sub-folder "a\b" it queues
// the creation of "\www", "\www\a" and "\www\a\b", a listing of "\www", then a change and a
// listing for "\www\a" and again for "\www\a\b". Creations that fail are ignored, since the
// folders usually exist.
void JFtpManager::QueueConnectFolders(const std::string& bookmarkName, const std::string& subFolder) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return;
  std::string root = WithBackslashes(bookmark->serverFolder);
  QueueCreateFolders(root, subFolder, true);
  Append(ftp::ListFolder{root});
  std::string s = WithBackslashes(subFolder);
  if (s.empty())
    return;
  // Puts exactly one separator between the parts: "\" and "a" give "\a", "\www" and "a" give
  // "\www\a".
  auto join = [&root](const std::string& rest) {
    std::string path = root;
    if ((root.empty() || root.back() != '\\') && !rest.empty() && rest[0] != '\\')
      path += '\\';
    return path + rest;
  };
  // The List source makes OnSucceeded select each level in the remote tree, so the tree opens step
  // by step down to the last folder.
  auto walk = [this](const std::string& path) {
    Append(ftp::ChangeFolder{path, ftp::FolderSource::List});
    Append(ftp::ListFolder{path});
  };
  for (std::size_t p = s.find('\\'); p != std::string::npos; p = s.find('\\', p + 1))
    walk(join(s.substr(0, p)));
  walk(join(s));
}

void JFtpManager::QueueCreateFolder(const std::string& path, bool suppress) {
  if (path.empty())
    return;
  Append(ftp::CreateFolder{path, suppress});
  StartIfIdle();
}

// Queues one creation per level, parents first, because a server cannot make a folder inside one
// that does not exist. Returns how many were queued; an empty root with an empty sub-folder gives
// 0.
int JFtpManager::QueueCreateFolders(const std::string& root, const std::string& subFolder, bool suppress) {
  std::string r = TrimRight(WithBackslashes(root), " \n\t\\");
  if (subFolder.empty() && r.empty())
    return 0;
  if (!subFolder.empty())
    r += '\\';
  std::string s = TrimRight(WithBackslashes(subFolder), " \t\n\r\f\v");
  std::size_t lead = s.find_first_not_of(" \n\t\\");
  s.erase(0, lead == std::string::npos ? s.size() : lead);
  // Done before the root is put in front, so spaces in the root stay: "my pics" below "\my site"
  // becomes "\my site\my_pics".
  std::replace(s.begin(), s.end(), ' ', '_');
  s = r + s;
  int count = 0;
  std::size_t first = s.find('\\');
  if (first != std::string::npos) {
    // The search starts behind the first separator, as a path such as "\www\a" has only the
    // server's root before it. This loop queues "\www"; the full path follows after the loop.
    for (std::size_t p = s.find('\\', first + 1); p != std::string::npos; p = s.find('\\', p + 1)) {
      QueueCreateFolder(s.substr(0, p), suppress);
      ++count;
    }
  }
  // What remains can be the root alone, when the root is empty and the sub-folder is just a
  // separator. It exists already, so nothing is queued.
  if (s != "\\" && !s.empty()) {
    QueueCreateFolder(s, suppress);
    ++count;
  }
  return count;
}

// The listing must follow the change, because a successful change empties the remote list. If the
// change fails, DropDependents removes this listing.
void JFtpManager::QueueChangeFolder(const std::string& folder, ftp::FolderSource source) {
  Append(ftp::ChangeFolder{folder, source});
  Append(ftp::ListFolder{folder});
  StartIfIdle();
}

void JFtpManager::QueuePreviewList(const std::string& folder) {
  Append(ftp::ListFolder{folder, ftp::ListPurpose::PreviewTree});
  StartIfIdle();
}

// Decides name clashes before anything is queued, so a skipped item never becomes an operation.
// One rule object answers for the whole batch, folders first.
void JFtpManager::QueueDownload(const std::vector<std::string>& serverFolders,
                                const std::vector<std::string>& serverFiles, const std::string& destination,
                                Existing existing) {
  // The destination is on this computer, so what exists there is known now.
  OverwriteRule rule(m_askOverwrite ? m_askOverwrite : AskThroughPrompter(m_prompter));
  std::string where = fs::path(destination).lexically_normal().string();
  // A single "/" is kept, since it is the root folder itself.
  while (where.size() > 1 && where.back() == '/')
    where.pop_back();
  std::set<std::string> assigned;
  // Names given out in this call count as taken although nothing is on disk yet: "\a\x.jpg" and
  // "\b\x.jpg" downloaded together clash on the second. The link itself is examined, not its
  // target, so a broken link also occupies its name.
  auto taken = [&](const std::string& name) {
    std::error_code ec;
    return assigned.count(name) > 0 || fs::exists(fs::symlink_status(fs::path(destination) / name, ec));
  };
  // Gives the full local path for one server item, or nothing when the user skips it.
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
      Append(ftp::ReceiveFiles{folder + "\\*", *local});
  for (const auto& file : serverFiles)
    if (std::optional<std::string> local = place(file, false))
      Append(ftp::ReceiveFile{file, *local});
  StartIfIdle();
}

// What exists on the server is not known yet, so the sends are only marked, and the listing queued
// ahead of them decides them when it arrives. They must follow that listing without a gap, because
// DecideExisting stops at the first unmarked operation.
void JFtpManager::QueueUpload(const std::vector<std::string>& localPaths, const std::string& serverFolder,
                              const std::string& folderToList, Existing existing) {
  const bool ask = existing == Existing::Ask && !localPaths.empty();
  if (ask)
    Append(ftp::ListFolder{serverFolder, ftp::ListPurpose::ForCheck});
  for (const auto& path : localPaths) {
    std::error_code ec;
    bool folder = fs::is_directory(path, ec);
    std::string local = path;
    // "/home/u/pics/" becomes "/home/u/pics", so that the path ends in the folder's name, which
    // the server folder is to carry.
    while (folder && local.size() > 1 && local.back() == '/')
      local.pop_back();
    FtpOperation& op = folder ? Append(ftp::SendFiles{local, serverFolder, {}}) : Append(ftp::SendFile{local, serverFolder, {}});
    op.checkExisting = ask;
  }
  if (!localPaths.empty())
    Append(ftp::ListFolder{folderToList});
  StartIfIdle();
}

bool JFtpManager::QueueNewFolder(const std::string& parent, const std::string& name) {
  if (std::optional<std::string> problem = ItemNameProblem(name)) {
    ReportError(*problem);
    return false;
  }
  Append(ftp::CreateFolder{ChildPath(parent, name)});
  // Changing into the folder again empties the list before it is listed, also
  // when the folder could not be made.
  QueueChangeFolder(parent, ftp::FolderSource::List);
  return true;
}

// Returns true when the rename was queued, which does not mean it will happen: DecideExisting can
// still refuse it. An unchanged name returns false without a message.
bool JFtpManager::QueueRename(const std::string& folder, const std::string& oldName, const std::string& newName) {
  if (std::optional<std::string> problem = ItemNameProblem(newName)) {
    ReportError(*problem);
    return false;
  }
  if (newName == oldName)
    return false;
  // Servers replace an existing file on rename without asking, so the folder
  // is listed first and a taken name refused.
  Append(ftp::ListFolder{folder, ftp::ListPurpose::ForCheck});
  Append(ftp::Rename{ChildPath(folder, oldName), ChildPath(folder, newName)}).checkExisting = true;
  QueueChangeFolder(folder, ftp::FolderSource::List);
  return true;
}

// For use once the listing itself has left the queue, so the marked operations stand at the front.
// DropDependents does the same while the listing's place is still held.
void JFtpManager::DropChecked() {
  while (!m_queue.empty() && m_queue.front()->checkExisting)
    m_queue.erase(m_queue.begin());
}

// Runs after the listing has left the queue and settles the marked operations now at its front. It
// stops at the first unmarked one, so a later batch with its own listing is left for that listing.
void JFtpManager::DecideExisting(const ftp::ListFolder& listing) {
  std::set<std::string> taken;
  for (const FtpListingItem& item : listing.items)
    taken.insert(item.name);
  // The comparison is exact, so "A.htm" does not clash with "a.htm".
  auto isTaken = [&taken](const std::string& name) { return taken.count(name) > 0; };
  OverwriteRule rule(m_askOverwrite ? m_askOverwrite : AskThroughPrompter(m_prompter));
  for (auto it = m_queue.begin(); it != m_queue.end() && (*it)->checkExisting;) {
    FtpOperation& op = **it;
    // Unmarked once decided, so that a later sweep over marked operations cannot drop it.
    op.checkExisting = false;
    if (const auto* rename = op.As<ftp::Rename>()) {
      const std::string name = FileNameOf(rename->to);
      if (isTaken(name)) {
        ReportError("Error: \"" + name + "\" already exists in " + WithSlashes(listing.folder) +
                    "; nothing was renamed.");
        // Only the rename goes; the change and listing queued behind it still refresh the folder.
        it = m_queue.erase(it);
        continue;
      }
      ++it;
      continue;
    }
    auto decide = [&](auto& send, bool folder) {
      const std::string name = FileNameOf(send.local);
      if (isTaken(name)) {
        std::string renamed = FreeName(name, folder, isTaken);
        const OverwriteAnswer answer = rule.Decide(name, folder, listing.folder, true, renamed);
        if (answer == OverwriteAnswer::Skip)
          return false;
        if (answer == OverwriteAnswer::Rename)
          send.remoteName = std::move(renamed);
      }
      // The chosen name is added for the sends that follow: with "/a/x.jpg" and "/b/x.jpg" in one
      // upload, the second finds "x.jpg" taken even if the server had none.
      taken.insert(send.remoteName.empty() ? name : send.remoteName);
      return true;
    };
    bool keep = true;
    if (auto* file = op.As<ftp::SendFile>())
      keep = decide(*file, false);
    else if (auto* files = op.As<ftp::SendFiles>())
      keep = decide(*files, true);
    it = keep ? it + 1 : m_queue.erase(it);
  }
}

void JFtpManager::QueueDeleteFiles(const std::vector<std::string>& serverFiles) {
  for (const auto& file : serverFiles)
    Append(ftp::DeleteFile{file});
  // A single refresh is queued, for the first file's folder, so the files are expected to share
  // one folder.
  if (!serverFiles.empty())
    Append(ftp::ListFolder{ParentFolder(serverFiles.front())});
  StartIfIdle();
}

// All listings are queued ahead of all removals. OnListingItem relies on this order when it fits
// the contents of each folder in between, since a server removes only an empty folder.
void JFtpManager::QueueDeleteFolders(const std::vector<std::string>& serverFolders) {
  for (const auto& folder : serverFolders)
    Append(ftp::ListFolder{folder, ftp::ListPurpose::ForDelete});
  for (const auto& folder : serverFolders)
    Append(ftp::RemoveFolder{folder});
  if (!serverFolders.empty())
    Append(ftp::ListFolder{ParentFolder(serverFolders.front())});
  StartIfIdle();
}

void JFtpManager::AutoDisconnect() {
  Append(ftp::Disconnect{true});
  // With nothing else queued no completion is coming that would start it, so it starts here.
  if (m_queue.size() == 1)
    StartOperation(*m_queue.front());
}

// Without `everything` the front stays, so that the completion of the stopped command still finds
// its operation. With it the queue is empty by then, and OnCommandCompleted only closes the
// progress display and the post.
void JFtpManager::Abort(bool everything) {
  if (everything)
    m_queue.clear();
  else if (m_queue.size() > 1)
    m_queue.erase(m_queue.begin() + 1, m_queue.end());
  NoteActivity();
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
  auto op = std::make_unique<FtpOperation>(ftp::Disconnect{});
  FtpOperation& inserted = *op;
  // Placed right behind the operation being stopped, whose completion then starts it.
  m_queue.insert(m_queue.empty() ? m_queue.begin() : m_queue.begin() + 1, std::move(op));
  NoteActivity();
  // Read again, because `state` was taken before the question and the abort. When the session is
  // idle no completion will follow, so the command is given directly.
  if (State() == FtpState::Idle) {
    inserted.startCount = 1;
    StepItem("Disconnecting", " ");
    m_ftp->Disconnect();
  }
}

// On false the queue is empty, the sink is gone and any post is closed, so a caller must not touch
// a queued operation afterwards. With `report` off the caller tells the user itself.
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

// Unlike EnsureConnected this leaves the queue alone, so a request can be refused without harming
// other work. A busy session passes, since the new operation can wait its turn.
bool JFtpManager::RequireConnection() {
  FtpState state = State();
  if (state != FtpState::NotConnected && state != FtpState::Connecting)
    return true;
  ReportError("Error: Not currently connected to a server. Operation is only permitted when connected.");
  return false;
}

// Called while the failed operation's place at the front is still there but holds a null pointer,
// its content having been moved out. Everything here therefore begins at position 1 and must not
// look at the front.
void JFtpManager::DropDependents(const FtpOperation& head) {
  const FtpCommand command = head.Command();
  if (command == FtpCommand::Connect) {
    m_queue.erase(m_queue.begin() + 1, m_queue.end());
    Unadvise();
    return;
  }
  if (const auto* listing = head.As<ftp::ListFolder>()) {
    // Nothing waiting for this listing's names goes ahead unchecked.
    if (listing->purpose == ftp::ListPurpose::ForCheck)
      while (m_queue.size() > 1 && m_queue[1]->checkExisting)
        m_queue.erase(m_queue.begin() + 1);
    return;
  }
  // The refresh listing after a failed change, deletion or send.
  const bool refreshed = command == FtpCommand::ChangeFolder || command == FtpCommand::DeleteFile ||
                         command == FtpCommand::RemoveFolder || command == FtpCommand::SendFile ||
                         command == FtpCommand::SendFiles;
  // Only a refresh directly behind the failure goes. When the first of three deletions fails, the
  // next operation is another deletion, so the listing after the third still runs.
  if (refreshed && m_queue.size() > 1)
    if (const auto* next = m_queue[1]->As<ftp::ListFolder>(); next && next->purpose == ftp::ListPurpose::Show)
      m_queue.erase(m_queue.begin() + 1);
}

// True also guarantees that a view is set, and OnSucceeded relies on that when it reads the page
// path straight afterwards.
bool JFtpManager::IsPostedPage(const std::string& path, bool folder) const {
  // A quick post records the page itself, once every file has arrived.
  if (m_post || !m_pView)
    return false;
  return EqualsIgnoringCase(path, folder ? m_pView->PageFolder() : m_pView->PagePath());
}

void JFtpManager::KeepAlive() {
  // Held back while anything is queued, as the real command then shows the server that the session
  // is in use.
  if (m_ftp && State() == FtpState::Idle && m_queue.empty())
    m_ftp->KeepAlive();
}

void JFtpManager::OnCommandCompleted(FtpCommand command, FtpResult result) {
  if (command == FtpCommand::KeepAlive)
    return; // its failure ends the session, which the disconnection tells
  // The queue was emptied while the command ran, as Abort does, so there is no operation left to
  // apply the result to.
  if (m_queue.empty()) {
    m_progress.End();
    FinishPost();
    return;
  }
  if (command != m_queue.front()->Command())
    return;
  if (result == FtpResult::Ok) {
    // Taken out before its result is applied, because DecideExisting expects the marked operations
    // at the front. The local pointer keeps it alive meanwhile.
    std::unique_ptr<FtpOperation> head = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    OnSucceeded(*head);
    StartNextOrFinish();
    return;
  }

  // An operation that was never started cannot have failed, so the failure belongs to an earlier
  // command of the same kind and the front gets its start now.
  if (m_queue.front()->startCount < 1) {
    StartOperation(*m_queue.front());
    return;
  }
  // A handler that returns true has dealt with the failure, so the connect keeps its place at the
  // front and no error is shown.
  if (command == FtpCommand::Connect && (HandleHostKey(result) || HandleCertificate(result) || HandlePassphrase(result)))
    return;
  // The place in the queue stays, holding null, until the erase below; DropDependents counts on
  // it.
  std::unique_ptr<FtpOperation> head = std::move(m_queue.front());
  const std::string description = m_ftp ? m_ftp->DescribeResult(result) : std::string();
  const bool sending = command == FtpCommand::SendFile || command == FtpCommand::SendFiles;
  const auto* create = head->As<ftp::CreateFolder>();
  const bool existingFolder = create && create->suppressError;
  const auto* listing = head->As<ftp::ListFolder>();
  const bool postListing = listing && listing->purpose == ftp::ListPurpose::ForPost;
  // Stop is no error; a failed send of a quick post is told once, with the
  // others, when the post ends; a folder that exists already is fine; a post's
  // listing that fails only means its files are all sent.
  const bool stopped = result == FtpResult::Aborted;
  const bool suppressed = existingFolder || stopped || (m_post && sending) || postListing;
  if (m_post) {
    if (stopped)
      m_post->Stop();
    else if (!existingFolder && !postListing)
      m_post->NoteError(description);
  }
  if (stopped && m_pView)
    m_pView->AppendLogLine("Stopped");
  DropDependents(*head);
  m_queue.erase(m_queue.begin());
  // A failure may have ended the session, and then nothing queued can run. A failed connect is
  // left out because DropDependents has already emptied the rest for it.
  if (command != FtpCommand::Connect && !stopped)
    EnsureConnected(false);
  // The null list tells the post that this folder could not be listed, as opposed to an empty one.
  // The post is tested again because EnsureConnected may just have closed it.
  if (postListing && m_post && m_post->OnListed(listing->folder, nullptr))
    DecidePost();
  if (!suppressed) {
    ++m_failures;
    std::string message = "Error: " + description + "\n";
    if (result == FtpResult::HostNotFound)
      message = "Error: Unable to locate FTP server. Possible causes:\nComputer not connected to Internet or "
                "typo in FTP server name";
    if (m_queue.empty()) {
      if (result == FtpResult::Unreachable)
        message += "Possible causes: No Internet connection or Bookmark mistake.";
      ShowPrompt("Error", "OK", message);
    } else {
      message += "         Would you like to abort pending operations?";
      // OK drops everything still queued; Cancel carries on with the next operation.
      if (ShowPrompt("Error", "Abort", message) == Answer::Ok)
        Abort(true);
    }
  }
  StartNextOrFinish();
}

void JFtpManager::OnSucceeded(FtpOperation& head) {
  std::visit(
      [&](auto& kind) {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, ftp::Connect>) {
          m_currentBookmark = kind.bookmark;
          if (m_pView) {
            auto bookmark = m_bookmarks(kind.bookmark);
            m_pView->OnConnected(kind.bookmark, bookmark ? WithBackslashes(bookmark->serverFolder) : std::string());
          }
        } else if constexpr (std::is_same_v<T, ftp::ChangeFolder>) {
          if (m_pView) {
            m_pView->ClearRemoteFiles();
            if (kind.source == ftp::FolderSource::List)
              m_pView->SelectRemoteFolder(kind.folder);
          }
        } else if constexpr (std::is_same_v<T, ftp::CreateFolder> || std::is_same_v<T, ftp::DeleteFile> ||
                             std::is_same_v<T, ftp::RemoveFolder> || std::is_same_v<T, ftp::Rename>) {
          // The shown list no longer matches the server, so it is emptied; the refresh listing
          // queued behind fills it again.
          if (m_pView)
            m_pView->ClearRemoteFiles();
        } else if constexpr (std::is_same_v<T, ftp::Disconnect>) {
          if (kind.automatic) {
            m_progress.End();
            // The post is closed first, and its answer decides whether success may be announced.
            if (FinishPost())
              ShowPrompt("Transfer complete", "OK", "Your web page has been posted to the Internet!");
          }
          // The disconnection event comes before this completion, so the view has already been
          // told when the sink goes.
          Unadvise();
        } else if constexpr (std::is_same_v<T, ftp::ListFolder>) {
          switch (kind.purpose) {
          case ftp::ListPurpose::ForCheck: DecideExisting(kind); break;
          case ftp::ListPurpose::ForPost:
            if (m_post && m_post->OnListed(kind.folder, &kind.items))
              DecidePost();
            break;
          case ftp::ListPurpose::PreviewTree:
            if (m_pView) {
              std::vector<std::string> names;
              for (const auto& entry : kind.folderNames)
                names.push_back(entry.first);
              m_pView->MergeSubFolders(kind.folder, names);
            }
            break;
          // Nothing is left to do: each entry was turned into operations as it arrived.
          case ftp::ListPurpose::ForDelete: break;
          case ftp::ListPurpose::Show:
            if (m_pView)
              m_pView->OnFolderListed(kind.folder);
            break;
          }
        } else if constexpr (std::is_same_v<T, ftp::ReceiveFile> || std::is_same_v<T, ftp::ReceiveFiles>) {
          if (m_pView)
            m_pView->OnFilesReceived(std::is_same_v<T, ftp::ReceiveFiles>);
        } else if constexpr (std::is_same_v<T, ftp::SendFile>) {
          if (IsPostedPage(kind.local, false))
            RecordUpload(m_pView->PagePath(), kind.folder);
          if (m_pView)
            m_pView->ClearRemoteFiles();
        } else if constexpr (std::is_same_v<T, ftp::SendFiles>) {
          if (IsPostedPage(kind.local, true))
            RecordUpload(m_pView->PagePath(), kind.folder + "\\" + FileNameOf(kind.local));
          if (m_pView)
            m_pView->ClearRemoteFiles();
        }
      },
      head.op);
}

// Entries arrive while their listing is still at the front, so insertions go behind it. The
// listing pointer survives them, because the queue moves only its pointers.
void JFtpManager::OnListingItem(const FtpListingItem& item) {
  if (item.name == "." || item.name == ".." || m_queue.empty())
    return;
  auto* listing = m_queue.front()->As<ftp::ListFolder>();
  if (!listing)
    return;
  switch (listing->purpose) {
  case ftp::ListPurpose::ForDelete: {
    const std::string path = ChildPath(listing->folder, item.name);
    if (item.type == FtpItemType::Folder) {
      // The new listing goes next, and its removal before the first removal already queued, so
      // children go before parents. Listing "\a" with the folder "b" turns [list a, remove a] into
      // [list a, list b, remove b, remove a]. A link matches neither branch, so the deletion does
      // not pass through it into another folder.
      m_queue.insert(m_queue.begin() + 1,
                     std::make_unique<FtpOperation>(ftp::ListFolder{path, ftp::ListPurpose::ForDelete}));
      auto at = m_queue.begin() + 2;
      while (at != m_queue.end() && !(*at)->As<ftp::RemoveFolder>())
        ++at;
      m_queue.insert(at, std::make_unique<FtpOperation>(ftp::RemoveFolder{path}));
    } else if (item.type == FtpItemType::File) {
      m_queue.insert(m_queue.begin() + 1, std::make_unique<FtpOperation>(ftp::DeleteFile{path}));
    }
    break;
  }
  case ftp::ListPurpose::ForCheck:
  case ftp::ListPurpose::ForPost: listing->items.push_back(item); break;
  case ftp::ListPurpose::PreviewTree:
    // A link may lead to a folder, so it is offered in the tree as well.
    if (item.type != FtpItemType::File)
      listing->folderNames[item.name] = {};
    break;
  case ftp::ListPurpose::Show:
    if (m_pView)
      m_pView->AddRemoteFile(item.name, item.type == FtpItemType::File ? 0 : 1, item.date, item.size,
                             listing->folder);
    break;
  }
}

void JFtpManager::OnTransferStatus(const std::string& fileName, int totalFiles, int filesDone) {
  if (m_queue.empty())
    return;
  FtpOperation& head = *m_queue.front();
  const bool sending = head.As<ftp::SendFiles>() != nullptr;
  // Reports that do not raise the count are ignored, so a repeated one makes no extra progress
  // step.
  if ((!sending && !head.As<ftp::ReceiveFiles>()) || filesDone <= head.filesDone)
    return;
  head.filesDone = filesDone;
  // Counts the files still to come as if they were queued: with 3 operations in the queue and 4 of
  // 10 files done, 3 - 4 + 10 gives 9.
  m_progress.StepItem(static_cast<int>(m_queue.size()) - filesDone + totalFiles, sending ? "Sending" : "Receiving",
                      FileNameOf(fileName));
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
  // The clock restarts with a new name, and also at 0 bytes, so that the same file transferred
  // twice in a row is timed anew.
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
  // No rate is given for the first fifth of a second, when it would jump about. Bytes above 0 also
  // keep the division below from dividing by zero. With 500,000 of 2,000,000 bytes after 2 seconds
  // the rate is 250,000 and 6 seconds are left.
  if (seconds > 0.2 && status.allDone > 0) {
    status.bytesPerSecond = static_cast<double>(status.allDone) / seconds;
    // An unknown total is 0 and fails this test, so no remaining time is given for it.
    if (status.allTotal >= status.allDone)
      status.secondsLeft = static_cast<double>(status.allTotal - status.allDone) / status.bytesPerSecond;
  }
  m_progress.Transfer(status);
}

// The queue is not touched here: a command that was running still gets its completion, and the
// failure handling there clears what can no longer run.
void JFtpManager::OnDisconnected() {
  m_currentBookmark.clear();
  if (m_pView)
    m_pView->OnDisconnected();
}

} // namespace brimfold
