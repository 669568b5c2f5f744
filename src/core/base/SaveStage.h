#pragma once

#include "base/WorkerPool.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brimfold {

// Saves a page, its sidecar and its image folder together or not at all. Everything
// new is made in a hidden staging folder beside the page (the same file system, so
// moving is renaming): the old image folder's files are linked into the staged
// folder first, so writers only replace what changes. Commit then swaps the image
// folders, moves the sidecar and, last, the page. A save that fails leaves the old
// files as they were; one whose process was killed is finished or undone by
// RecoverSaves the next time the page is opened or saved.
class SaveStage {
public:
  // Makes the staging folder for `page` (with the sidecar path that goes with it).
  // Nothing when it cannot be made; errno tells why.
  [[nodiscard]] static std::unique_ptr<SaveStage> Begin(const std::filesystem::path& page, const std::filesystem::path& sidecar);

  // What the old image folder may not lose to a file of the same name that is another.
  using MustStay = std::function<bool(const struct stat& old)>;
  // What a file new to the image folder must be, by its name, to be saved.
  using Wanted = std::function<bool(const std::string& name)>;
  // The same as Begin, with `folder` (one of the new files and links to the old ones,
  // such as a working copy's) made the staged image folder by moving it in whole, so
  // a save costs what changed rather than a link per file. The old folder's files it
  // lacks are linked in, and its files that are not the old ones are flushed (on
  // `workers`). A link to the staged folder takes the place of `folder`, so what reads
  // the files by their old names finds them until the save is done. Until Commit the
  // stage undoes that: the linked files go and `folder` is moved back. Nothing, with
  // `folder` as it was, when it is on another file system, when it holds another file
  // under the name of an old one that must stay, a new file that is not wanted, or one
  // not the old file of its name that has another name too (it would be shared):
  // Begin then does the work the usual way.
  [[nodiscard]] static std::unique_ptr<SaveStage> BeginFrom(const std::filesystem::path& page, const std::filesystem::path& sidecar,
                                              const std::filesystem::path& folder, const MustStay& mustStay,
                                              const Wanted& wanted, JWorkerPool& workers);
  ~SaveStage();
  SaveStage(const SaveStage&) = delete;
  SaveStage& operator=(const SaveStage&) = delete;

  // Where the page, its sidecar and its image folder are written before Commit.
  std::filesystem::path Page() const;
  std::filesystem::path Sidecar() const;
  std::filesystem::path ImageFolder() const;

  // True when the staged image folder is BeginFrom's folder, moved in whole.
  bool HoldsMovedFolder() const { return !m_movedFrom.empty(); }

  // Moves the staged files into place, the page last. False (errno set) when that
  // failed; the old files are then back in place.
  [[nodiscard]] bool Commit();

private:
  SaveStage(std::filesystem::path page, std::filesystem::path sidecar, std::filesystem::path stage, int lockFd);
  // The staging folder, locked, without its image folder; nothing when it cannot be made.
  static std::unique_ptr<SaveStage> Open(const std::filesystem::path& page, const std::filesystem::path& sidecar);
  // Gives a moved-in folder back as it came (BeginFrom); true when it is back.
  bool GiveBackFolder();

  std::filesystem::path m_page;
  std::filesystem::path m_sidecar;
  std::filesystem::path m_stage;
  int m_lockFd = -1;
  bool m_committed = false;
  std::filesystem::path m_movedFrom;   // BeginFrom's folder, while it is the staged one
  std::vector<std::string> m_linkedIn; // the old files linked into it

};

// Finishes or undoes the saves of `page` (with `sidecar`) whose process ended before
// they were done, and removes their staging folders.
void RecoverSaves(const std::filesystem::path& page, const std::filesystem::path& sidecar);

// True when the error number says the disk (or the user's quota) is full.
bool IsDiskFull(int error);

// The file a path in a staging folder stands for (the page, its sidecar, a picture in
// its folder); any other path as it is. Messages name the user's files, never the stage.
std::filesystem::path SavedPathOf(const std::filesystem::path& path);

// Why a save of `page` failed, as a line to add to its message ("\nThe disk is full.",
// or a file where its picture folder goes), from the error number; empty when none is known.
std::string SaveFailureReason(const std::filesystem::path& page, int error);

// "Error: Unable to save file to " + the saved path, with the reason when the disk is full.
std::string CannotSaveMessage(const std::filesystem::path& path, int error);

} // namespace brimfold
