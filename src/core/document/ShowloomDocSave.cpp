// The document's save policy: where a page may be saved, how it is written (staged
// and moved into place together), and the names its picture copies take.
#include "document/ShowloomDoc.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/FileTransfer.h"
#include "base/Paths.h"
#include "base/SaveStage.h"
#include "document/DocumentPaths.h"
#include "images/ImageRecord.h"
#include "page/ImageSidecar.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_set>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

std::string StemOf(const std::string& path) { return fs::path(path).stem().string(); }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty())
    return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

} // namespace

bool CShowloomDoc::OnSaveDocument(const std::string& path) { return SaveTo(path) != SaveOutcome::Failed; }

// Judged on real paths, component by component (ignoring case as before): a link
// into a program folder is inside it, a sibling such as "templates_mine" is not.
bool CShowloomDoc::IsInsideProgramFolder(const std::string& path) const {
  std::error_code error;
  const fs::path target = fs::weakly_canonical(fs::absolute(path), error);
  auto inside = [&](const std::string& folder) {
    if (folder.empty())
      return false;
    std::error_code ignored;
    const fs::path root = fs::weakly_canonical(fs::absolute(folder), ignored);
    auto t = target.begin();
    for (const fs::path& part : root) {
      if (part.empty())
        continue;
      if (t == target.end() || !EqualsIgnoringCase(t->string(), part.string()))
        return false;
      ++t;
    }
    return true;
  };
  return inside(m_settings.GetTemplateDirectory()) || inside(m_settings.GetBackgroundsDirectory()) ||
         inside(m_settings.GetClipArt());
}

bool CShowloomDoc::FailSave(const std::string& message, Telling telling) {
  if (telling == Telling::Show)
    m_prompter.Message(message, MessageIcon::Error);
  m_lastSave = {SaveReport::Result::Failed, message, telling != Telling::NotTold};
  return false;
}

CShowloomDoc::SaveOutcome CShowloomDoc::RefuseAndOfferSaveAs(const std::string& message) {
  m_prompter.Message(message, MessageIcon::Error);
  if (DoSave("", true))
    return SaveOutcome::SavedElsewhere;
  // Cancelling the dialog offered again leaves the refusal as the answer.
  if (m_lastSave.result == SaveReport::Result::Cancelled)
    m_lastSave = {SaveReport::Result::Refused, message, true};
  return SaveOutcome::Failed;
}

std::optional<std::string> CShowloomDoc::SaveRefusal(const std::string& path) const {
  if (IsInsideProgramFolder(path))
    return "Error: Saving to Brimfold template, background, or clipart folders\n"
           "is not allowed. Please save to a different location.";
  if (IsReadOnly(path))
    return "Error: " + path + " is read only. \n\nPlease save to a different location.";
  return std::nullopt;
}

CShowloomDoc::SaveOutcome CShowloomDoc::SaveTo(const std::string& path) {
  m_lastSave = {};
  if (m_bSaveWorkingCopyAsIs)
    return SaveWorkingCopyAs(path) ? SaveOutcome::Saved : SaveOutcome::Failed;
  if (std::optional<std::string> refusal = SaveRefusal(path))
    return RefuseAndOfferSaveAs(*refusal);
  if (m_pTaskPane) {
    if (!ConfirmSave()) {
      m_lastSave = {SaveReport::Result::Cancelled, "the save was cancelled", false};
      return SaveOutcome::Failed;
    }
    if (UploadTaskActive() && !m_pPageView) {
      // The page view comes back with the task change; the save runs on its page.
      WaitForLoad([this, path] { OnSaveDocument(path); });
      m_pTaskPane->ChooseTheme();
      return SaveOutcome::SavedElsewhere;
    }
  }
  if (!m_pPageView) {
    FailSave("no page is shown", Telling::NotTold);
    return SaveOutcome::Failed;
  }
  const fs::path sidecar = page::SidecarPath(path);
  RecoverSaves(path, sidecar);
  JImageManager::SourceBatch sources(m_images);
  if (!GiveCopiesFreeNames(path)) {
    FailSave("the pictures could not be given free names", Telling::ToldAlready);
    return SaveOutcome::Failed;
  }
  std::string location = m_pPageView->Location();
  bool sameFile = EqualsIgnoringCase(fs::path(PlainPath(location)).lexically_normal().string(),
                                     fs::absolute(path).lexically_normal().string());
  // The copies, the page and its sidecar are staged beside the page and moved into
  // place together, so a failed or cut-off save leaves the old ones as they were.
  m_diskFull = false;
  std::unique_ptr<SaveStage> stage = BeginSaveStage(path, sidecar, location);
  const std::string reason = stage ? std::string() : SaveFailureReason(path, errno);
  if (!stage || CopyFiles(stage->Page().string(), location, true, "Saving",
                          stage->HoldsMovedFolder() ? WorkPictures::InPlace : WorkPictures::ToCopy) !=
                    CopyEnd::Complete) {
    FailSave("Unable to save document to " + path + ". Please try file \"Save As\" to a different location." +
                 (m_diskFull ? "\nThe disk is full." : reason),
             Telling::Show);
    return SaveOutcome::Failed;
  }
  if (!m_pPageView->SavePage(stage->Page().string())) {
    FailSave("the page could not be written", Telling::ToldAlready);
    return SaveOutcome::Failed;
  }
  if (!stage->Commit()) {
    FailSave("Unable to save document to " + path + ". Please try file \"Save As\" to a different location." +
                 (IsDiskFull(errno) ? "\nThe disk is full." : ""),
             Telling::Show);
    return SaveOutcome::Failed;
  }
  DiscardWorkingCopy();
  if (!sameFile && !m_bSavingForUpload)
    LoadPage(path, true);
  return SaveOutcome::Saved;
}

std::unique_ptr<SaveStage> CShowloomDoc::BeginSaveStage(const std::string& path, const fs::path& sidecar,
                                                       const std::string& location) {
  // Shown from the working copy: its picture folder becomes the saved one whole, unless
  // that would write over a read-only file or a photo, or save a file the page does
  // not name (CopyPageFiles asks about those, and leaves them).
  if (HasWorkingCopy() &&
      fs::path(PlainPath(location)).lexically_normal() == fs::path(m_strWorkPage).lexically_normal()) {
    std::unordered_set<std::string> named;
    for (const std::string& file : PageFiles())
      named.insert(FileNameOf(file));
    auto mustStay = [&](const struct stat& old) {
      return (old.st_mode & S_IWUSR) == 0 || m_images.IsSource(FileIdentity{old.st_dev, old.st_ino});
    };
    auto wanted = [&](const std::string& name) { return named.contains(name); };
    if (std::unique_ptr<SaveStage> stage =
            SaveStage::BeginFrom(path, sidecar, m_strWorkImages, mustStay, wanted, m_images.Workers()))
      return stage;
  }
  return SaveStage::Begin(path, sidecar);
}

// A copy may not take the name of a picture's source in the folder the page is
// saved to (a photo chosen from that very folder): such a copy gets the first free
// name "stem_N.jpg", in the working copy, before anything is written.
bool CShowloomDoc::GiveCopiesFreeNames(const std::string& path) {
  JImageManager::SourceBatch sources(m_images);
  const fs::path destImages = WithoutExtension(PlainPath(path));
  std::vector<std::string> clashing;
  for (const auto& [key, record] : m_images.Images()) {
    const fs::path dest = destImages / FileNameOf(record.outputPath);
    if (record.outputPath.empty() || !m_images.IsSource(dest.string()))
      continue;
    // A copy that is still the file it was copied from is not written (CopyPageFiles
    // skips it by its time), so it keeps its name.
    std::error_code error;
    const auto copyTime = fs::last_write_time(record.outputPath, error);
    if (!error && copyTime == fs::last_write_time(dest, error) && !error)
      continue;
    const std::string name = WithoutThumbnailPrefix(FileNameOf(record.outputPath));
    if (std::find(clashing.begin(), clashing.end(), name) == clashing.end())
      clashing.push_back(name);
  }
  if (clashing.empty())
    return true;
  return EnsureWorkingCopyThen([&](page::JHtmlPage& page, const fs::path& folder) {
    for (const std::string& name : clashing) {
      const std::string stem = fs::path(name).stem().string();
      for (int n = 1;; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + ".jpg";
        std::string thumbnail = ThumbnailName(candidate);
        std::error_code error;
        if (m_images.Find(candidate) || m_images.Find(thumbnail) || fs::exists(destImages / candidate, error) ||
            fs::exists(destImages / thumbnail, error) || fs::exists(folder / candidate, error))
          continue;
        page.RenamePicture(name, candidate, folder);
        break;
      }
    }
  });
}

bool CShowloomDoc::SaveWorkingCopyAs(const std::string& path) {
  if (m_strWorkPage.empty() || m_strWorkImages.empty())
    return FailSave("there is no working copy to save", Telling::NotTold);
  m_progress.Start(4, "Saving page");
  auto fail = [&](const std::string& message) {
    FailSave(message, Telling::Show);
    m_progress.End();
    return false;
  };
  std::optional<std::string> text = ReadWholeFile(m_strWorkPage);
  if (!text)
    return fail("Error: Unable to save file to " + path);
  ReplaceAll(*text, "./" + StemOf(m_strWorkPage), "./" + StemOf(path));
  // Staged beside the page and moved into place together, as every save.
  fs::path sidecar = page::SidecarPath(path);
  RecoverSaves(path, sidecar);
  std::unique_ptr<SaveStage> stage = SaveStage::Begin(path, sidecar);
  if (!stage || !WriteFileAtomically(stage->Page(), *text))
    return fail("Error: Unable to save file to " + path);
  m_progress.Step();
  if (!CopyFileAtomically(page::SidecarPath(m_strWorkPage), stage->Sidecar()))
    return fail("Error: Unable to save file to " + sidecar.string());
  m_progress.Step();
  fs::path images = WithoutExtension(path);
  m_progress.Step();
  JImageManager::SourceBatch sources(m_images);
  std::vector<FileTransfer> transfers;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_strWorkImages, error)) {
    if (!entry.is_regular_file())
      continue;
    fs::path target = stage->ImageFolder() / entry.path().filename();
    if (m_images.IsSource(target.string()))
      return fail("Error: Unable to save file to " + (images / entry.path().filename()).string());
    transfers.push_back({entry.path(), target});
  }
  const std::vector<int> errors =
      TransferFiles(transfers, Destination::Kept, m_images.Workers());
  for (std::size_t i = 0; i < transfers.size(); ++i)
    if (errors[i] != 0)
      return fail("Error: Unable to save file to " + (images / transfers[i].to.filename()).string());
  if (!stage->Commit())
    return fail("Error: Unable to save file to " + path);
  m_progress.End();
  return true;
}

} // namespace brimfold
