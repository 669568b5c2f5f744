#include "base/SaveStage.h"

#include "base/FileIo.h"
#include "base/TempFolder.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// Inside the staging folder: the lock its saver holds, the journal written just
// before the first move, the old sidecar (a link) and the old image folder once
// it has been moved out.
constexpr const char* kLock = "lock";
constexpr const char* kJournal = "commit";
constexpr const char* kOldSidecar = "old-sidecar";
constexpr const char* kOldFolder = "old-folder";

// Begin and RecoverSaves must agree on this prefix, or leftovers are not found. "index.htm" gives
// ".index.htm.saving-", followed by six characters from mkdtemp.
std::string StagePrefix(const fs::path& page) { return "." + page.filename().string() + ".saving-"; }

fs::path ImageFolderOf(const fs::path& page) { return page.parent_path() / page.stem(); }

// lstat does not follow links, so a dangling symbolic link still counts as existing.
bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A file the moved-in folder may bring as it is: a plain file of its own, which no
// other page or folder holds under another name (that one would become the saved
// page's too).
bool IsOwnFile(const struct stat& file) { return S_ISREG(file.st_mode) && file.st_nlink == 1; }

// Syncing a folder makes its entries durable, that is, the names created in it or renamed into it.
bool SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Renaming keeps device and inode, so these two numbers still identify the staged folder after it
// has moved into place.
struct Journal {
  dev_t device = 0;
  ino_t inode = 0;      // the staged image folder
  bool sidecar = false; // a new sidecar was staged
};

std::optional<Journal> ReadJournal(const fs::path& stage) {
  std::optional<std::string> text = ReadWholeFile(stage / kJournal);
  if (!text)
    return std::nullopt;
  Journal journal;
  unsigned long long device = 0, inode = 0;
  int sidecar = 0;
  if (std::sscanf(text->c_str(), "%llu %llu %d", &device, &inode, &sidecar) != 3)
    return std::nullopt;
  journal.device = static_cast<dev_t>(device);
  journal.inode = static_cast<ino_t>(inode);
  journal.sidecar = sidecar != 0;
  return journal;
}

bool IsFolder(const fs::path& path, const Journal& journal) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == journal.device && st.st_ino == journal.inode;
}

// Puts the old sidecar and image folder back while the page has not been moved.
void RollBack(const fs::path& stage, const fs::path& page, const fs::path& sidecar, const Journal& journal) {
  const fs::path folder = ImageFolderOf(page);
  // A sidecar gone from the stage has already replaced the real one. Without a saved link there
  // was none before the save, so the new one is deleted.
  if (journal.sidecar && !Exists(stage / sidecar.filename())) {
    if (Exists(stage / kOldSidecar))
      ::rename((stage / kOldSidecar).c_str(), sidecar.c_str());
    else
      ::unlink(sidecar.c_str());
  }
  // The new folder has to leave first, because the old one returns to the same name. The inode
  // check keeps an old folder that was never moved out where it is.
  if (IsFolder(folder, journal))
    ::rename(folder.c_str(), (stage / page.stem()).c_str());
  if (Exists(stage / kOldFolder) && !Exists(folder))
    ::rename((stage / kOldFolder).c_str(), folder.c_str());
}

// After the page moved: what else the user kept in the old image folder (sub-folders)
// goes to the new one, then the staging folder goes.
void Finish(const fs::path& stage, const fs::path& page) {
  const fs::path old = stage / kOldFolder;
  const fs::path folder = ImageFolderOf(page);
  std::error_code error;
  // Begin has already linked the other entries, so only real sub-folders are left to move. When
  // there was no old folder, the iterator reports an error and the loop does not run.
  for (const fs::directory_entry& entry : fs::directory_iterator(old, error))
    if (entry.is_directory(error) && !entry.is_symlink(error) && !Exists(folder / entry.path().filename()))
      ::rename(entry.path().c_str(), (folder / entry.path().filename()).c_str());
  RemoveInside(page.parent_path(), stage);
}

} // namespace

SaveStage::SaveStage(fs::path page, fs::path sidecar, fs::path stage, int lockFd)
    : m_page(std::move(page)), m_sidecar(std::move(sidecar)), m_stage(std::move(stage)), m_lockFd(lockFd) {}

std::unique_ptr<SaveStage> SaveStage::Open(const fs::path& page, const fs::path& sidecar) {
  // A page may be saved into a folder that does not exist yet.
  std::error_code made;
  fs::create_directories(page.parent_path(), made);
  // A file where the picture folder goes is the user's: the save never takes its place.
  std::error_code kind;
  if (Exists(ImageFolderOf(page)) && !fs::is_directory(ImageFolderOf(page), kind)) {
    errno = ENOTDIR;
    return nullptr;
  }
  std::string pattern = (page.parent_path() / (StagePrefix(page) + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data()))
    return nullptr;
  fs::path stage(name.data());
  int lockFd = ::open((stage / kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd >= 0)
    ::flock(lockFd, LOCK_EX);
  std::unique_ptr<SaveStage> staged(new SaveStage(page, sidecar, stage, lockFd));
  if (lockFd < 0)
    return nullptr;
  return staged;
}

std::unique_ptr<SaveStage> SaveStage::Begin(const fs::path& page, const fs::path& sidecar) {
  std::unique_ptr<SaveStage> staged = Open(page, sidecar);
  if (!staged || ::mkdir(staged->ImageFolder().c_str(), 0755) != 0)
    return nullptr;
  // The old folder's files, linked: what the save does not replace stays as it was.
  const fs::path old = ImageFolderOf(page);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(old, error)) {
    if (entry.is_directory(error) && !entry.is_symlink(error))
      continue;
    const fs::path target = staged->ImageFolder() / entry.path().filename();
    if (::link(entry.path().c_str(), target.c_str()) != 0 && !CopyFileAtomically(entry.path(), target))
      return nullptr;
  }
  return staged;
}

std::unique_ptr<SaveStage> SaveStage::BeginFrom(const fs::path& page, const fs::path& sidecar, const fs::path& folder,
                                                const MustStay& mustStay, const Wanted& wanted,
                                                JWorkerPool& workers) {
  std::unique_ptr<SaveStage> staged = Open(page, sidecar);
  struct stat stageInfo {};
  struct stat folderInfo {};
  if (!staged || ::stat(staged->m_stage.c_str(), &stageInfo) != 0 || ::lstat(folder.c_str(), &folderInfo) != 0 ||
      !S_ISDIR(folderInfo.st_mode) || stageInfo.st_dev != folderInfo.st_dev)
    return nullptr;
  // Everything is looked at before anything moves.
  const fs::path old = ImageFolderOf(page);
  // A page saved for the first time has no old folder. Where it has one on the same
  // file system, a plain file both listings give the same inode number is one file.
  struct stat oldInfo {};
  const bool hasOld = ::stat(old.c_str(), &oldInfo) == 0;
  if (!hasOld && errno != ENOENT)
    return nullptr;
  const bool oneFileSystem = hasOld && oldInfo.st_dev == folderInfo.st_dev;
  using Entries = std::unordered_map<std::string, FolderEntry>;
  using Kind = FolderEntry::Kind;
  std::optional<Entries> oldEntries = hasOld ? EntriesIn(old) : Entries();
  std::optional<Entries> newEntries = EntriesIn(folder);
  if (!oldEntries || !newEntries)
    return nullptr;
  std::vector<std::string> missing; // old files the folder lacks
  std::vector<std::string> changed; // the folder's files that are not the old ones
  for (const auto& [name, entry] : *oldEntries) {
    struct stat was {};
    const fs::path oldFile = old / name;
    if (entry.kind == Kind::Folder ||
        (entry.kind == Kind::Untold && ::lstat(oldFile.c_str(), &was) == 0 && S_ISDIR(was.st_mode)))
      continue;
    const auto other = newEntries->find(name);
    if (other == newEntries->end()) {
      missing.push_back(name);
      continue;
    }
    const FolderEntry now = other->second;
    newEntries->erase(other);
    if (oneFileSystem && entry.kind == Kind::File && now.kind == Kind::File && entry.inode == now.inode)
      continue;
    struct stat nowInfo {};
    if (::stat(oldFile.c_str(), &was) != 0 || ::lstat((folder / name).c_str(), &nowInfo) != 0)
      return nullptr;
    if (was.st_dev == nowInfo.st_dev && was.st_ino == nowInfo.st_ino)
      continue;
    if (mustStay(was) || !IsOwnFile(nowInfo))
      return nullptr;
    changed.push_back(name);
  }
  for (const auto& added : *newEntries) {
    const std::string& name = added.first;
    struct stat now {};
    if (!wanted(name) || ::lstat((folder / name).c_str(), &now) != 0 || !IsOwnFile(now))
      return nullptr;
    changed.push_back(name);
  }
  if (::rename(folder.c_str(), staged->ImageFolder().c_str()) != 0)
    return nullptr;
  staged->m_movedFrom = folder;
  // What names the folder (the page shown from it) still finds its files there.
  if (::symlink(staged->ImageFolder().c_str(), folder.c_str()) != 0)
    return nullptr;
  for (const std::string& name : missing) {
    const fs::path from = old / name;
    const fs::path target = staged->ImageFolder() / name;
    if (::link(from.c_str(), target.c_str()) != 0 && !CopyFileAtomically(from, target))
      return nullptr;
    staged->m_linkedIn.push_back(name);
  }
  // The new files' data may still be only in memory (a working copy's are not
  // flushed as they are written): made durable before anything is moved into place.
  std::vector<int> errors(changed.size(), 0);
  workers.ForEach(changed.size(), [&](std::size_t i) {
    const fs::path file = staged->ImageFolder() / changed[i];
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0)
      errors[i] = errno != 0 ? errno : EIO;
    if (fd >= 0)
      ::close(fd);
  });
  for (int failure : errors)
    if (failure != 0) {
      errno = failure;
      return nullptr;
    }
  return staged;
}

bool SaveStage::GiveBackFolder() {
  struct stat st {};
  if (::lstat(m_movedFrom.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    ::unlink(m_movedFrom.c_str());
  for (const std::string& name : m_linkedIn)
    ::unlink((ImageFolder() / name).c_str());
  m_linkedIn.clear();
  const bool back = ::rename(ImageFolder().c_str(), m_movedFrom.c_str()) == 0;
  m_movedFrom.clear();
  return back;
}

SaveStage::~SaveStage() {
  if (!m_committed) {
    int saved = errno;
    if (!m_movedFrom.empty())
      GiveBackFolder();
    RemoveInside(m_page.parent_path(), m_stage);
    errno = saved;
  }
  if (m_lockFd >= 0)
    ::close(m_lockFd);
}

fs::path SaveStage::Page() const { return m_stage / m_page.filename(); }
fs::path SaveStage::Sidecar() const { return m_stage / m_sidecar.filename(); }
fs::path SaveStage::ImageFolder() const { return m_stage / m_page.stem(); }

bool SaveStage::Commit() {
  struct stat staged {};
  if (::stat(ImageFolder().c_str(), &staged) != 0 || !SyncFolder(ImageFolder()))
    return false;
  Journal journal{staged.st_dev, staged.st_ino, Exists(Sidecar())};
  // The old sidecar is linked and not moved, so its name stays in place until a single rename
  // replaces it.
  if (Exists(m_sidecar) && ::link(m_sidecar.c_str(), (m_stage / kOldSidecar).c_str()) != 0)
    return false;
  // The journal must be on disk before the first rename. Without it RecoverSaves would simply
  // delete the stage, and the old image folder might already be inside.
  if (!WriteFileAtomically(m_stage / kJournal,
                           std::to_string(journal.device) + " " + std::to_string(journal.inode) + " " +
                               (journal.sidecar ? "1" : "0") + "\n") ||
      !SyncFolder(m_stage))
    return false;
  const fs::path folder = ImageFolderOf(m_page);
  // The old folder moves out first because rename cannot replace a folder that has files in it.
  // The chain stops at the first failure, and RollBack works out from the files which moves were
  // made.
  bool moved = (!Exists(folder) || ::rename(folder.c_str(), (m_stage / kOldFolder).c_str()) == 0) &&
               ::rename(ImageFolder().c_str(), folder.c_str()) == 0 &&
               (!journal.sidecar || ::rename(Sidecar().c_str(), m_sidecar.c_str()) == 0) &&
               ::rename(Page().c_str(), m_page.c_str()) == 0;
  if (!moved) {
    int saved = errno;
    RollBack(m_stage, m_page, m_sidecar, journal);
    errno = saved;
    return false;
  }
  // The renames are synced before Finish removes the old files from the stage.
  SyncFolder(m_page.parent_path());
  m_committed = true;
  Finish(m_stage, m_page);
  return true;
}

void RecoverSaves(const fs::path& page, const fs::path& sidecar) {
  const std::string prefix = StagePrefix(page);
  std::error_code error;
  // The stages are collected first, since handling them renames and removes entries in the folder
  // being listed.
  std::vector<fs::path> stages;
  for (const fs::directory_entry& entry : fs::directory_iterator(page.parent_path(), error))
    if (entry.path().filename().string().starts_with(prefix) && entry.is_directory(error) &&
        !entry.is_symlink(error))
      stages.push_back(entry.path());
  for (const fs::path& stage : stages) {
    // A saver that still runs holds the lock.
    int fd = ::open((stage / kLock).c_str(), O_RDWR | O_CLOEXEC);
    // The attempt does not block, so a save still in progress is passed over and not waited for.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::optional<Journal> journal = ReadJournal(stage);
    if (journal && Exists(stage / page.filename()))
      RollBack(stage, page, sidecar, *journal);
    // RollBack leaves the staged page where it is, so a stage just rolled back goes to the else
    // branch and is removed, as is one without a journal, where no move had begun.
    if (journal && !Exists(stage / page.filename()))
      Finish(stage, page);
    else
      RemoveInside(page.parent_path(), stage);
    if (fd >= 0)
      ::close(fd);
  }
}

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

fs::path SavedPathOf(const fs::path& path) {
  fs::path saved;
  fs::path parent;
  for (const fs::path& part : path) {
    const std::string name = part.string();
    const std::size_t mark = name.rfind(".saving-");
    // ".<page>.saving-XXXXXX" beside the page: its contents stand where the stage stands.
    const bool stage = name.size() > 1 && name.front() == '.' && mark != std::string::npos && mark > 1 &&
                       name.size() == mark + 8 + 6;
    if (!stage)
      saved /= part;
  }
  return saved;
}

std::string SaveFailureReason(const fs::path& page, int error) {
  if (IsDiskFull(error))
    return "\nThe disk is full.";
  if (error == ENOTDIR)
    return "\n" + ImageFolderOf(page).string() + " is a file, not the page's picture folder.";
  return {};
}

std::string CannotSaveMessage(const fs::path& path, int error) {
  return "Error: Unable to save file to " + SavedPathOf(path).string() + (IsDiskFull(error) ? "\nThe disk is full." : "");
}

} // namespace brimfold
