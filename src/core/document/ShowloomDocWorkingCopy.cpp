// The document's working copies: making and copying them, the image edit
// transaction around the image dialogs, the large-image page and the preview.
#include "document/ShowloomDoc.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/FileTransfer.h"
#include "base/Paths.h"
#include "base/SaveStage.h"
#include "base/TempFolder.h"
#include "document/DocumentPaths.h"
#include "images/ImageRecord.h"
#include "page/PageFileRule.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

bool MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

constexpr const char* kCreateFolderError = "Error: Unable to create required folder at : ";

} // namespace

bool CShowloomDoc::SaveIntoWorkPage() { return m_pPageView && m_pPageView->SavePage(m_strWorkPage); }

// ---- Working copies -------------------------------------------------------

bool CShowloomDoc::NewWorkingCopy(bool keep) {
  if (keep) {
    m_strPrevFolder = m_strWorkFolder;
    m_strPrevImages = m_strWorkImages;
    m_strPrevPage = m_strWorkPage;
  } else {
    DiscardWorkingCopy();
  }
  fs::path temp = m_settings.GetTempDir();
  if (!fs::is_directory(temp) && !MakeFolder(temp)) {
    m_prompter.Message(kCreateFolderError + temp.string(), MessageIcon::Error);
    return false;
  }
  // A name no other folder has, made and created in one step (mkdtemp), so working
  // copies of this and any other process never meet.
  std::string pattern = (temp / "work_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    m_prompter.Message("Error: Unable to create required temp folder at : " + temp.string(), MessageIcon::Error);
    return false;
  }
  const fs::path folder = pattern;
  std::error_code error;
  m_inUse.insert_or_assign(folder.string(), FolderInUse(folder));
  std::string shown = m_pPageView ? PlainPath(m_pPageView->Location()) : std::string();
  std::string pageName = shown.empty() ? std::string("temp.htm") : FileNameOf(shown);
  fs::path page = folder / pageName;
  fs::path images = folder / fs::path(pageName).stem();
  if (!fs::create_directory(images, error)) {
    m_prompter.Message(kCreateFolderError + images.string(), MessageIcon::Error);
    RemoveInside(temp, folder);
    m_inUse.erase(folder.string());
    return false;
  }
  m_strWorkFolder = folder.string();
  m_strWorkPage = page.string();
  m_strWorkImages = images.string();
  return true;
}

void CShowloomDoc::DiscardWorkingCopy() {
  if (m_strWorkFolder.empty())
    return;
  RemoveInside(m_settings.GetTempDir(), m_strWorkFolder);
  m_inUse.erase(m_strWorkFolder);
  m_strWorkFolder.clear();
  m_strWorkImages.clear();
  m_strWorkPage.clear();
}

std::vector<std::string> CShowloomDoc::PageFiles() const {
  std::vector<std::string> files;
  if (m_pPageView)
    m_pPageView->CollectImageFiles(
        m_pPageView->IsThumbnailMode() ? page::ImageSelection::EveryWithEnlarged : page::ImageSelection::Every, files);
  return files;
}

bool CShowloomDoc::CopyPageFiles(const std::string& destination, const std::string& source, bool overwriteCheck,
                                 const std::string& progressText) {
  return CopyFiles(destination, source, overwriteCheck, progressText) == CopyEnd::Complete;
}

CShowloomDoc::CopyEnd CShowloomDoc::CopyFiles(const std::string& destination, const std::string& source,
                                              bool overwriteCheck, const std::string& progressText,
                                              WorkPictures work) {
  fs::path destImages = WithoutExtension(PlainPath(destination));
  if (!fs::is_directory(destImages) && !MakeFolder(destImages)) {
    m_prompter.Message(kCreateFolderError + destImages.string(), MessageIcon::Error);
    return CopyEnd::Stopped;
  }
  if (!m_pPageView)
    return CopyEnd::Complete;
  // A folder made empty for this copy (a new working copy) holds nothing to compare
  // with, keep or clear: every file is looked up once, at its source.
  std::error_code emptyError;
  const bool intoEmpty = fs::is_empty(destImages, emptyError) && !emptyError;
  const std::vector<std::string> files = PageFiles();
  std::string sourcePath = PlainPath(source);
  std::string sourceFolder = sourcePath.substr(0, sourcePath.find_last_of('/') + 1);
  const int total = static_cast<int>(files.size());
  JImageManager::SourceBatch sources(m_images);
  // A saved page takes over only files of the working copy, never another page's
  // files (the two would become one); no photo is given a second name here.
  const std::string workPrefix = HasWorkingCopy() ? fs::path(m_strWorkFolder).lexically_normal().string() + "/" : "";
  auto inWorkingCopy = [&](const std::string& file) {
    return !workPrefix.empty() && file.starts_with(workPrefix) && file.find("/../") == std::string::npos;
  };
  // What the moved folder lacks (a picture gone from the working copy) still goes the
  // usual way, and fails there as it must.
  const fs::path workImages = fs::path(m_strWorkImages).lexically_normal();
  const std::unordered_set<std::string> there =
      work == WorkPictures::InPlace ? NamesIn(destImages) : std::unordered_set<std::string>();
  auto inPlace = [&](const std::string& file) {
    if (work != WorkPictures::InPlace || !inWorkingCopy(file))
      return false;
    const fs::path normal = fs::path(file).lexically_normal();
    return normal.parent_path() == workImages && there.contains(normal.filename().string());
  };
  const page::PageFileRule takeRule(sourceFolder);
  // The questions and checks first, in list order; then every file goes at once, on the workers.
  std::vector<FileTransfer> transfers;
  // The files to write, in list order, each with its transfer; one without may not be written.
  std::vector<std::pair<fs::path, std::optional<std::size_t>>> attempted;
  for (const std::string& entry : files) {
    std::size_t slash = entry.find_last_of('/');
    if (entry.empty() || slash == std::string::npos)
      continue;
    const std::string destFile = destImages.string() + entry.substr(slash);
    // A relative address ("photos/a.jpg" as much as "./page/a.jpg") is relative to the page.
    const std::string sourceFile = entry.front() == '/' ? entry : sourceFolder + entry;
    // Left as it is, as the page's relink left its reference; what a working copy holds
    // was taken in when it was made, and is where it goes when its folder was moved there.
    if ((!inWorkingCopy(sourceFile) && !takeRule.MayTake(sourceFile)) || inPlace(sourceFile))
      continue;
    struct stat dest {};
    struct stat from {};
    const bool destExists = !intoEmpty && ::stat(destFile.c_str(), &dest) == 0;
    const bool fromExists = ::stat(sourceFile.c_str(), &from) == 0;
    const bool readOnly = destExists && (dest.st_mode & S_IWUSR) == 0;
    if (destExists) {
      if (overwriteCheck && readOnly &&
          m_prompter.Ask("Error: Unable to overwrite read only file : " + FileNameOf(destFile) +
                             ".\nContinue with Save?",
                         AskButtons::YesNo) != Answer::Yes) {
        m_progress.End();
        return CopyEnd::Stopped;
      }
      if (fromExists && from.st_mtim.tv_sec == dest.st_mtim.tv_sec && from.st_mtim.tv_nsec == dest.st_mtim.tv_nsec)
        continue;
    }
    // A read-only file is the user's to keep, and a picture's source is never written
    // over, nor given a second name here that a copy would later be written to.
    std::optional<std::size_t> transfer;
    if (!readOnly && !(destExists && m_images.IsSource(FileIdentity{dest.st_dev, dest.st_ino}))) {
      const bool mayLink = (!overwriteCheck || inWorkingCopy(sourceFile)) &&
                           !(fromExists && m_images.IsSource(FileIdentity{from.st_dev, from.st_ino}));
      transfer = transfers.size();
      transfers.push_back({sourceFile, destFile, mayLink, fromExists ? std::optional(from) : std::nullopt, intoEmpty});
    }
    attempted.emplace_back(destFile, transfer);
  }
  // A save makes each file durable before the staged folder is moved into place; a
  // working copy is made again from the page whenever needed, and its copies from
  // read-only template folders become writable.
  const std::vector<int> errors = TransferFiles(
      transfers, overwriteCheck ? Destination::Kept : Destination::Private, m_images.Workers());
  bool failed = false;
  for (const auto& [destFile, transfer] : attempted) {
    const std::string destName = destFile.filename().string();
    if (!progressText.empty())
      m_progress.StepItem(total, progressText, destName);
    const int error = transfer ? errors[*transfer] : EACCES;
    if (error == 0)
      continue;
    if (IsDiskFull(error))
      m_diskFull = true;
    if (!failed && m_prompter.Ask("Error: Unable to save file : " + destName + ".\nContinue with Save?",
                                  AskButtons::YesNo) != Answer::Yes) {
      m_progress.End();
      return CopyEnd::Stopped;
    }
    failed = true;
  }
  if (intoEmpty) {
    m_progress.End();
    return failed ? CopyEnd::Incomplete : CopyEnd::Complete;
  }
  // A 2x copy that the page no longer offers (its picture was written again without
  // one) does not stay beside the picture.
  std::set<std::string> listed;
  for (const std::string& entry : files)
    listed.insert(ToLowerAscii(FileNameOf(entry)));
  const std::unordered_set<std::string> present = NamesIn(destImages);
  for (const std::string& entry : files) {
    const std::string name = FileNameOf(entry);
    if (name.empty() || HiDpiBaseName(name) || listed.contains(ToLowerAscii(HiDpiName(name))) ||
        !present.contains(HiDpiName(name)))
      continue;
    const fs::path stale = destImages / HiDpiName(name);
    std::error_code error;
    if (fs::is_regular_file(stale, error) && !m_images.IsSource(stale.string()))
      fs::remove(stale, error);
  }
  m_progress.End();
  return failed ? CopyEnd::Incomplete : CopyEnd::Complete;
}

bool CShowloomDoc::TakeWorkingCopy() {
  if (!m_pPageView || !NewWorkingCopy(true))
    return false;
  return CopyPageFiles(m_strWorkPage, m_pPageView->Location(), false, "");
}

bool CShowloomDoc::SaveAndReload(bool keepViewState) {
  bool saved = SaveIntoWorkPage();
  if (saved && keepViewState)
    ShowWorkingCopy();
  else
    LoadPage(m_strWorkPage, keepViewState);
  return saved;
}

bool CShowloomDoc::EnsureWorkingCopyThen(const PageStep& step) {
  if (!m_pPageView)
    return false;
  if (!HasWorkingCopy()) {
    if (!NewWorkingCopy(false))
      return false;
    CopyPageFiles(m_strWorkPage, m_pPageView->Location(), false, "Processing");
    SaveIntoWorkPage();
    ShowWorkingCopy();
  }
  m_pPageView->RunPageStep(m_strWorkImages, step);
  return SaveIntoWorkPage();
}

// ---- Image edit transaction -----------------------------------------------

bool CShowloomDoc::BeginImageEdit(bool enterPreview) {
  if (!m_pPageView)
    return false;
  std::string location = m_pPageView->Location();
  if (PlainPath(location).empty()) {
    // An edit that cannot start once the page is there has told why.
    WaitForLoad([this] { static_cast<void>(BeginImageEdit(false)); });
    return true;
  }
  // A file the user chose not to go without (No to "Continue"), or a working page that
  // cannot be written (its reason shown), ends the edit before it begins.
  if (IsDirty()) {
    const bool madeNow = !HasWorkingCopy();
    if (madeNow && !NewWorkingCopy(false))
      return false;
    if ((madeNow && CopyFiles(m_strWorkPage, location, false, "") == CopyEnd::Stopped) || !SaveIntoWorkPage()) {
      if (madeNow)
        DiscardWorkingCopy();
      return false;
    }
  }
  if (!NewWorkingCopy(true))
    return false;
  if (CopyFiles(m_strWorkPage, m_strPrevPage.empty() ? location : m_strPrevPage, false, "Examining") ==
          CopyEnd::Stopped ||
      !SaveIntoWorkPage()) {
    AbandonEditCopy();
    return false;
  }
  m_images.BeginEdit();
  AfterLoad preview;
  if (enterPreview)
    preview = [this] {
      if (m_pPageView)
        m_pPageView->EnterPreview();
    };
  ShowWorkingCopy(std::move(preview));
  return true;
}

bool CShowloomDoc::EndImageEdit(bool ok) {
  bool largeShown = !m_strLargeImagePage.empty();
  if (largeShown)
    CloseLargeImagePage();
  // The working page takes the edit before the snapshot goes: an edit it cannot take
  // (its reason shown) is given back as a cancelled one is.
  const bool kept = ok && (largeShown || SaveIntoWorkPage());
  if (m_images.InEdit())
    m_images.EndEdit(kept);
  if (kept) {
    const std::string snapshot = std::exchange(m_strPrevFolder, {});
    if (!snapshot.empty())
      RemoveInside(m_settings.GetTempDir(), snapshot);
    m_inUse.erase(snapshot);
    m_strPrevImages.clear();
    m_strPrevPage.clear();
    // An edit that changed nothing leaves the page shown from the snapshot, which is gone now.
    if (!snapshot.empty() && m_pPageView && m_pPageView->ShowsFrom(snapshot))
      LoadPage(m_strWorkPage, true);
    return true;
  }
  const bool ownPlace = m_strPrevFolder.empty();
  const std::string editFolder = m_strWorkFolder;
  m_strWorkFolder = std::exchange(m_strPrevFolder, {});
  m_strWorkImages = std::exchange(m_strPrevImages, {});
  m_strWorkPage = std::exchange(m_strPrevPage, {});
  if (ownPlace)
    LoadPage(m_strPathName.empty() ? m_strSourceTemplate : m_strPathName, true);
  else
    LoadPage(m_strWorkPage, true);
  if (!editFolder.empty())
    RemoveInside(m_settings.GetTempDir(), editFolder);
  m_inUse.erase(editFolder);
  return !ok;
}

void CShowloomDoc::AbandonEditCopy() {
  const std::string editFolder = std::exchange(m_strWorkFolder, std::exchange(m_strPrevFolder, {}));
  m_strWorkImages = std::exchange(m_strPrevImages, {});
  m_strWorkPage = std::exchange(m_strPrevPage, {});
  RemoveInside(m_settings.GetTempDir(), editFolder);
  m_inUse.erase(editFolder);
}

// ---- Large-image page and preview -----------------------------------------

bool CShowloomDoc::ShowLargeImagePage() {
  if (!m_pPageView || !HasWorkingCopy())
    return false;
  std::string color;
  std::string background;
  m_pPageView->GetBodyColors(color, background);
  std::string text = "<HTML> <BODY ";
  if (!color.empty())
    text += " bgcolor=\"" + color + "\"";
  if (!background.empty())
    text += " background=\"" + background + "\"";
  text += ">";
  std::string largePage = m_strWorkFolder + "/sltemplargeimagefile.html";
  std::string folderName = fs::path(m_strWorkImages).filename().string();
  for (std::string name : m_pPageView->ImageList()) {
    name = WithoutThumbnailPrefix(name);
    const bool placeholder = IsPlaceholderPictureName(name);
    text += "<table border=\"1\" width=\"825\" bgcolor=\"#DADADA\" align=\"center\"><tr><td align=\"center\">"
            "<b><font face=\"Tahoma\" size=\"4\">Temporary web page for manipulating large images</font></b>"
            "</td></tr></table>";
    text += std::string("<div ALIGN=CENTER>\n\t\t\t <img BFID=\"") + (placeholder ? "PH" : "UI") + "\" src=\"./" +
            folderName + "/" + name +
            "\"><a href=\"javascript:history.go(-1)\">\t\t\t <br><b><font face=\"Tahoma\" size=\"4\">Previous "
            "Page</font></b></a></div>\n";
  }
  text += "</BODY> </HTML>";
  if (!WriteFileAtomically(largePage, text)) {
    m_prompter.Message("Error: Unable to open file " + largePage, MessageIcon::Error);
    return false;
  }
  m_strLargeImagePage = largePage;
  SaveIntoWorkPage();
  LoadPage(m_strLargeImagePage, false);
  return true;
}

void CShowloomDoc::CloseLargeImagePage() {
  if (m_strLargeImagePage.empty())
    return;
  m_strLargeImagePage.clear();
  LoadPage(m_strWorkPage, false);
}

void CShowloomDoc::PreviewInBrowser() {
  if (m_pPageView && m_pPageView->HasWindow() && IsDirty()) {
    bool madeNow = false;
    if (!HasWorkingCopy()) {
      if (!NewWorkingCopy(false))
        return;
      CopyPageFiles(m_strWorkPage, m_pPageView->Location(), false, "Copying");
      madeNow = true;
    }
    SaveIntoWorkPage();
    if (madeNow)
      ShowWorkingCopy();
  }
  std::string target = !m_strWorkPage.empty() ? m_strWorkPage : !m_strPathName.empty() ? m_strPathName
                                                                                       : m_strSourceTemplate;
  if (m_hooks.shellOpen)
    m_hooks.shellOpen(target);
}

} // namespace brimfold
