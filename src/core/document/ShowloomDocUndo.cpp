// Undo and redo of the document's page: snapshots of the working copy.
#include "document/ShowloomDoc.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "document/CorePageHost.h"
#include "page/ImageSidecar.h"

#include <filesystem>

namespace brimfold {
namespace fs = std::filesystem;

// Captures the working copy as it stands on disk, so edits still only in the page view must be
// saved into the work page first. An unreadable page or picture gives nullopt rather than a
// partial snapshot, because RestoreSnapshot deletes every picture the snapshot does not list.
std::optional<PageSnapshot> CShowloomDoc::SnapshotWorkingCopy() const {
  if (!HasWorkingCopy())
    return std::nullopt;
  std::optional<std::string> page = ReadWholeFile(m_strWorkPage);
  if (!page)
    return std::nullopt;
  PageSnapshot state;
  state.pageName = FileNameOf(m_strWorkPage);
  state.page = std::move(*page);
  state.sidecar = ReadWholeFile(page::SidecarPath(m_strWorkPage));
  // The cache holds its bytes weakly: entries whose last snapshot is gone are dropped here, before
  // the lookups below.
  std::error_code error;
  for (auto held = m_snapshotBytes.begin(); held != m_snapshotBytes.end();)
    held = held->second.expired() ? m_snapshotBytes.erase(held) : std::next(held);
  for (const fs::directory_entry& entry : fs::directory_iterator(m_strWorkImages, error)) {
    if (!entry.is_regular_file(error))
      continue;
    const std::optional<FileVersion> version = VersionOf(entry.path());
    std::shared_ptr<const std::string> shared;
    // A picture unchanged since an earlier snapshot shares that snapshot's bytes, so five steps
    // over one untouched photo hold it once. A file without a version is read each time and not
    // cached.
    if (auto held = version ? m_snapshotBytes.find(*version) : m_snapshotBytes.end(); held != m_snapshotBytes.end())
      shared = held->second.lock();
    if (!shared) {
      std::optional<std::string> bytes = ReadWholeFile(entry.path());
      if (!bytes)
        return std::nullopt;
      shared = std::make_shared<const std::string>(std::move(*bytes));
      if (version)
        m_snapshotBytes[*version] = shared;
    }
    state.copies.emplace(entry.path().filename().string(), std::move(shared));
  }
  state.records = m_images.Images();
  return state;
}

// The change must already be in the working copy, since the state after it is read from there; if
// that fails, no step is recorded.
void CShowloomDoc::RecordUndoStep(PageSnapshot before) {
  if (std::optional<PageSnapshot> after = SnapshotWorkingCopy())
    m_undo.Record(std::move(before), std::move(*after));
}

void CShowloomDoc::KeepOpenedPageForUndo() {
  if (!m_pPageView || !m_undo.PageName().empty() || HasWorkingCopy() || !IsDirty())
    return;
  const std::string location = m_pPageView->Location();
  if (location.empty() || location == "about:blank" || !NewWorkingCopy(false))
    return;
  // The page file is still as opened; read anew, it is written to the working copy as the typed page would be.
  CopyPageFiles(m_strWorkPage, location, false, "");
  // A second host reads the file, leaving the shown page and its unsaved edits alone.
  CorePageHost opened(m_settings, m_images, m_prompter, m_progress);
  opened.LoadPage(PageAddressToPath(location));
  if (!opened.SavePage(m_strWorkPage))
    return;
  if (std::optional<PageSnapshot> state = SnapshotWorkingCopy())
    m_undo.Record(*state, *state);
}

// Writes the page view's current edits into the work page before the snapshot, making a working
// copy if there is none.
std::optional<PageSnapshot> CShowloomDoc::SnapshotShownPage() {
  if (!m_pPageView)
    return std::nullopt;
  // A page saved under another name since has no steps: no working copy is made for it.
  const std::string location = m_pPageView->Location();
  if (location.empty() || location == "about:blank" || FileNameOf(PageAddressToPath(location)) != m_undo.PageName()) {
    m_undo.Clear();
    return std::nullopt;
  }
  if (!HasWorkingCopy()) {
    if (!NewWorkingCopy(false))
      return std::nullopt;
    CopyPageFiles(m_strWorkPage, m_pPageView->Location(), false, "");
  }
  if (!SaveIntoWorkPage())
    return std::nullopt;
  return SnapshotWorkingCopy();
}

// The current state is taken first because the history receives it in exchange for the earlier
// one. Refused while an image edit is open.
bool CShowloomDoc::Undo() {
  if (!m_undo.CanUndo() || m_images.InEdit())
    return false;
  std::optional<PageSnapshot> current = SnapshotShownPage();
  if (!current)
    return false;
  std::optional<PageSnapshot> earlier = m_undo.Undo(std::move(*current));
  return earlier && RestoreSnapshot(*earlier);
}

bool CShowloomDoc::Redo() {
  if (!m_undo.CanRedo() || m_images.InEdit())
    return false;
  std::optional<PageSnapshot> current = SnapshotShownPage();
  if (!current)
    return false;
  std::optional<PageSnapshot> later = m_undo.Redo(*current);
  return later && RestoreSnapshot(*later);
}

// Works in whichever working copy is current, provided the page name matches: the picture folder
// is named after the page, so its relative references still hold.
bool CShowloomDoc::RestoreSnapshot(const PageSnapshot& state) {
  if (!HasWorkingCopy() || FileNameOf(m_strWorkPage) != state.pageName)
    return false;
  // The folder holds exactly the snapshot's files: copies made since go.
  std::error_code error;
  // Collected first, because deleting files while iterating their folder may disturb the
  // iteration.
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_strWorkImages, error))
    if (entry.is_regular_file(error) && !state.copies.contains(entry.path().filename().string()))
      stale.push_back(entry.path());
  for (const fs::path& file : stale)
    fs::remove(file, error);
  // Each write stands before "&& written", so one failure does not skip the remaining files.
  bool written = true;
  for (const auto& [name, bytes] : state.copies)
    written = WriteFileAtomically(fs::path(m_strWorkImages) / name, *bytes, 0644, FileSync::Skip) && written;
  const fs::path sidecar = page::SidecarPath(m_strWorkPage);
  // Without a sidecar in the snapshot, a newer one must not stay beside the older page.
  if (state.sidecar)
    written = WriteFileAtomically(sidecar, *state.sidecar, 0644, FileSync::Skip) && written;
  else
    fs::remove(sidecar, error);
  written = WriteFileAtomically(m_strWorkPage, state.page, 0644, FileSync::Skip) && written;
  if (!written) {
    m_prompter.Message("Error: Unable to save file to " + m_strWorkPage, MessageIcon::Error);
    return false;
  }
  // Cleared first, or records of pictures added since the snapshot would remain.
  m_images.ClearImages();
  for (const auto& [name, record] : state.records)
    m_images.SetRecord(name, record);
  LoadPage(m_strWorkPage, true);
  return true;
}

} // namespace brimfold
