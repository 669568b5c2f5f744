#include "document/ShowloomDoc.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/FileTransfer.h"
#include "base/Paths.h"
#include "base/SaveStage.h"
#include "document/SaveAsName.h"
#include "base/TempFolder.h"
#include "images/ImageRecord.h"
#include "page/ImageSidecar.h"
#include "page/MadeTemplates.h"
#include "page/PageFileRule.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

bool IsReadOnly(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::string WithoutExtension(const std::string& path) {
  fs::path p(path);
  return p.replace_extension().string();
}

std::string StemOf(const std::string& path) { return fs::path(path).stem().string(); }

// A file: address (or a path) as a plain path; other addresses ("about:blank") give nothing.
std::string PlainPath(const std::string& location) {
  if (location.empty() || location == "about:blank")
    return {};
  return PageAddressToPath(location);
}

bool MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty())
    return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

constexpr const char* kCreateFolderError = "Error: Unable to create required folder at : ";

} // namespace

CShowloomDoc::CShowloomDoc(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress,
                           CDocManagerEx& docManager, DocumentHooks hooks)
    : m_settings(settings), m_images(images), m_prompter(prompter), m_progress(progress), m_docManager(docManager),
      m_hooks(std::move(hooks)) {}

CShowloomDoc::~CShowloomDoc() = default;

bool CShowloomDoc::IsDirty() const { return m_pPageView && m_pPageView->IsDirty(); }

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

bool CShowloomDoc::CopyPageFiles(const std::string& destination, const std::string& source, bool overwriteCheck,
                                 const std::string& progressText) {
  fs::path destImages = WithoutExtension(PlainPath(destination));
  if (!fs::is_directory(destImages) && !MakeFolder(destImages)) {
    m_prompter.Message(kCreateFolderError + destImages.string(), MessageIcon::Error);
    return false;
  }
  if (!m_pPageView)
    return true;
  std::vector<std::string> files;
  m_pPageView->CollectImageFiles(
      m_pPageView->IsThumbnailMode() ? page::ImageSelection::EveryWithEnlarged : page::ImageSelection::Every, files);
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
    // was taken in when it was made.
    if (!inWorkingCopy(sourceFile) && !page::MayTakeIntoPage(sourceFile, sourceFolder))
      continue;
    struct stat dest {};
    struct stat from {};
    const bool destExists = ::stat(destFile.c_str(), &dest) == 0;
    const bool fromExists = ::stat(sourceFile.c_str(), &from) == 0;
    const bool readOnly = destExists && (dest.st_mode & S_IWUSR) == 0;
    if (destExists) {
      if (overwriteCheck && readOnly &&
          m_prompter.Ask("Error: Unable to overwrite read only file : " + FileNameOf(destFile) +
                             ".\nContinue with Save?",
                         AskButtons::YesNo) != Answer::Yes) {
        m_progress.End();
        return false;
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
      transfers.push_back({sourceFile, destFile, mayLink});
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
      return false;
    }
    failed = true;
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
  return !failed;
}

// ---- Page loading ---------------------------------------------------------

void CShowloomDoc::WaitForLoad(AfterLoad work) {
  if (work)
    m_afterLoad.push_back(std::move(work));
}

AfterLoad CShowloomDoc::RestoreViewState() {
  int scrollTop = m_pPageView->GetScrollTop();
  std::string selected;
  if (std::optional<std::string> image = m_pPageView->GetSelectedImage())
    selected = FileNameOf(*image);
  return [this, scrollTop, selected] {
    if (!m_pPageView)
      return;
    m_pPageView->SetScrollTop(scrollTop);
    if (!selected.empty())
      m_pPageView->SelectImageByName(selected);
  };
}

void CShowloomDoc::LoadPage(const std::string& path, bool keepViewState, AfterLoad then) {
  if (!m_pPageView) {
    // Without a page view nothing loads now; the work waits for the next load, as all waiting work does.
    WaitForLoad(std::move(then));
    return;
  }
  if (keepViewState)
    WaitForLoad(RestoreViewState());
  WaitForLoad(std::move(then));
  m_progress.Start(1, "Loading page");
  m_progress.Step();
  if (m_pTaskPane && !m_pPageView->IsPreview())
    m_pTaskPane->EnableControls(false);
  m_pPageView->LoadPage(path);
}

void CShowloomDoc::ReloadWorkingPage() { LoadPage(m_strWorkPage, HasWorkingCopy()); }

void CShowloomDoc::OnPageLoaded() {
  if (m_pTaskPane) {
    if (!m_pPageView || !m_pPageView->IsPreview())
      m_pTaskPane->EnableControls(true);
    m_pTaskPane->RecomputeEstimate();
  }
  // Work may start another load: what it attaches waits for that one.
  std::vector<AfterLoad> work = std::exchange(m_afterLoad, {});
  for (AfterLoad& step : work)
    step();
  m_progress.End();
}

bool CShowloomDoc::TakeWorkingCopy() {
  if (!m_pPageView || !NewWorkingCopy(true))
    return false;
  return CopyPageFiles(m_strWorkPage, m_pPageView->Location(), false, "");
}

bool CShowloomDoc::SaveAndReload(bool keepViewState) {
  bool saved = SaveIntoWorkPage();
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
    LoadPage(m_strWorkPage, true);
  }
  m_pPageView->RunPageStep(m_strWorkImages, step);
  return SaveIntoWorkPage();
}

void CShowloomDoc::PushReleaseHandlers() {
  if (!m_pPageView)
    return;
  AfterLoad restore = RestoreViewState();
  WaitForLoad([this, restore] {
    if (m_hooks.releaseElementHandlers)
      m_hooks.releaseElementHandlers();
    restore();
  });
}

// ---- Image edit transaction -----------------------------------------------

bool CShowloomDoc::BeginImageEdit(bool enterPreview) {
  if (!m_pPageView)
    return false;
  std::string location = m_pPageView->Location();
  if (PlainPath(location).empty()) {
    WaitForLoad([this] { BeginImageEdit(false); });
    return true;
  }
  if (IsDirty()) {
    if (!HasWorkingCopy()) {
      if (!NewWorkingCopy(false))
        return false;
      CopyPageFiles(m_strWorkPage, location, false, "");
    }
    SaveIntoWorkPage();
  }
  if (!NewWorkingCopy(true))
    return false;
  CopyPageFiles(m_strWorkPage, m_strPrevPage.empty() ? location : m_strPrevPage, false, "Examining");
  SaveIntoWorkPage();
  m_images.BeginEdit();
  AfterLoad preview;
  if (enterPreview)
    preview = [this] {
      if (m_pPageView)
        m_pPageView->EnterPreview();
    };
  LoadPage(m_strWorkPage, true, std::move(preview));
  return true;
}

void CShowloomDoc::EndImageEdit(bool ok) {
  bool largeShown = !m_strLargeImagePage.empty();
  if (largeShown)
    CloseLargeImagePage();
  if (m_images.InEdit())
    m_images.EndEdit(ok);
  if (ok) {
    if (!m_strPrevFolder.empty())
      RemoveInside(m_settings.GetTempDir(), m_strPrevFolder);
    m_inUse.erase(m_strPrevFolder);
    m_strPrevFolder.clear();
    m_strPrevImages.clear();
    m_strPrevPage.clear();
    if (!largeShown)
      SaveIntoWorkPage();
    return;
  }
  std::string editFolder = m_strWorkFolder;
  m_strWorkFolder = std::exchange(m_strPrevFolder, {});
  m_strWorkImages = std::exchange(m_strPrevImages, {});
  m_strWorkPage = std::exchange(m_strPrevPage, {});
  if (m_strWorkFolder.empty())
    LoadPage(m_strPathName.empty() ? m_strSourceTemplate : m_strPathName, true);
  else
    LoadPage(m_strWorkPage, true);
  if (!editFolder.empty())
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
    if (StartsWithIgnoringCase(name, kThumbnailPrefix))
      name.erase(0, kThumbnailPrefix.size());
    bool placeholder = EqualsIgnoringCase(name, "placeholder.jpg") || EqualsIgnoringCase(name, "additionalimages.jpg");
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
      LoadPage(m_strWorkPage, true);
  }
  std::string target = !m_strWorkPage.empty() ? m_strWorkPage : !m_strPathName.empty() ? m_strPathName
                                                                                       : m_strSourceTemplate;
  if (m_hooks.shellOpen)
    m_hooks.shellOpen(target);
}

void CShowloomDoc::RecomputeEstimate() {
  if (m_pTaskPane)
    m_pTaskPane->RecomputeEstimate();
}

void CShowloomDoc::SetUploadPage(std::string page, std::string folder) {
  m_strUploadPage = std::move(page);
  m_strUploadFolder = std::move(folder);
}

// ---- Commands ---------------------------------------------------------------

bool CShowloomDoc::PromptSaveChanges(bool preview) {
  if (!m_pPageView || !m_pPageView->HasWindow() || (!IsDirty() && !HasWorkingCopy()))
    return true;
  m_bSaveWorkingCopyAsIs = preview;
  const Answer answer = m_prompter.Ask("Save changes to file?", AskButtons::YesNoCancel);
  const bool goOn = answer == Answer::No || (answer == Answer::Yes && DoFileSave());
  m_bSaveWorkingCopyAsIs = false;
  if (goOn)
    DiscardWorkingCopy();
  return goOn;
}

namespace {
std::string LockKey(const std::string& path) { return fs::absolute(PlainPath(path)).lexically_normal().string(); }
} // namespace

bool CShowloomDoc::TakePageLock(const std::string& path, std::optional<PageLock>& lock) const {
  PageLock::Refusal refusal = PageLock::Refusal::CannotMake;
  lock = PageLock::Acquire(LockKey(path), kPageLockWait, &refusal);
  if (lock || refusal == PageLock::Refusal::CannotMake)
    return true;
  m_prompter.Message(PageBusyMessage(LockKey(path)), MessageIcon::Error);
  return false;
}

bool CShowloomDoc::HoldsPageLock(const std::string& path) const {
  return m_pageLock && m_lockedPage == LockKey(path);
}

void CShowloomDoc::KeepPageLock(std::optional<PageLock> lock, const std::string& path) {
  m_pageLock = std::move(lock);
  m_lockedPage = m_pageLock ? LockKey(path) : std::string();
}

bool CShowloomDoc::HoldPageLock(const std::string& path) {
  if (HoldsPageLock(path))
    return true;
  std::optional<PageLock> lock;
  if (!TakePageLock(path, lock))
    return false;
  KeepPageLock(std::move(lock), path);
  return true;
}

bool CShowloomDoc::OnNewDocument() {
  if (!ConfirmFileOperation())
    return false;
  if (UploadTaskActive())
    m_pTaskPane->ChooseTheme();
  std::string templatePath = m_settings.GetDefaultTemplate();
  if (!fs::exists(templatePath)) {
    m_prompter.Message("Error: The default template : " + templatePath +
                           "\ncould not be found.\nBrimfold is reverting to the factory default template.",
                       MessageIcon::Error);
    templatePath = m_settings.GetInternalDefaultTemplate();
    m_settings.SetDefaultTemplate(templatePath);
  }
  if (!PromptSaveChanges(m_pPageView && m_pPageView->IsPreview()))
    return false;
  if (m_locking == PageLocking::WhileOpen)
    KeepPageLock(std::nullopt, "");
  m_strPathName.clear();
  m_strTitle = "Untitled";
  m_strSourceTemplate = templatePath;
  m_images.ClearImages();
  m_undo.Clear();
  LoadPage(templatePath, false);
  return true;
}

bool CShowloomDoc::OnOpenDocument(const std::string& path) {
  if (!ConfirmFileOperation())
    return false;
  if (UploadTaskActive())
    m_pTaskPane->ChooseTheme();
  if (!m_pPageView)
    return true;
  // A page file is locked before anything changes; a template is never written.
  const bool locks = m_locking == PageLocking::WhileOpen && !page::IsTemplatePath(m_settings, path);
  std::optional<PageLock> lock;
  if (locks && !HoldsPageLock(path) && !TakePageLock(path, lock))
    return false;
  if (!PromptSaveChanges(m_pPageView->IsPreview()))
    return false;
  if (m_locking == PageLocking::WhileOpen && !HoldsPageLock(path))
    KeepPageLock(std::move(lock), path);
  DiscardWorkingCopy();
  m_images.ClearImages();
  m_undo.Clear();
  LoadPage(path, false);
  return true;
}

bool CShowloomDoc::OpenFile() {
  std::optional<std::string> chosen = m_docManager.DoPromptFileName("", "Open", FileDialogMode::Open);
  if (!chosen || !OnOpenDocument(*chosen))
    return false;
  SetPathName(*chosen);
  return true;
}

void CShowloomDoc::SetPathName(const std::string& path) {
  if (page::IsTemplatePath(m_settings, path)) {
    m_strPathName.clear();
    m_strTitle = "Untitled";
    m_strSourceTemplate = path;
    return;
  }
  m_strPathName = path;
  m_strTitle = FileNameOf(path);
  if (m_hooks.addRecentFile)
    m_hooks.addRecentFile(path);
}

bool CShowloomDoc::DoFileSave() {
  m_docManager.SetInitialFolderOnce(m_settings.GetLastSaveDir());
  if (m_strPathName.empty() || IsReadOnly(m_strPathName))
    return DoSave("", true);
  return DoSave(m_strPathName, true);
}

bool CShowloomDoc::DoSave(const std::string& name, bool replace) {
  std::string target = name;
  if (target.empty()) {
    std::string proposed = m_strPathName.empty() ? MakeSaveAsName(m_strTitle) : m_strPathName;
    std::optional<std::string> chosen = m_docManager.DoPromptFileName(proposed, "Save As", FileDialogMode::Save);
    if (!chosen) {
      m_lastSave = {SaveReport::Result::Cancelled, "the save was cancelled", false};
      return false;
    }
    target = *chosen;
  }
  // The page saved to is locked first; it stays locked when it becomes the document's.
  // A save refused there makes no lock file either.
  std::optional<PageLock> lock;
  if (m_locking == PageLocking::WhileOpen && !SaveRefusal(target) && !HoldsPageLock(target) &&
      !TakePageLock(target, lock)) {
    m_lastSave = {SaveReport::Result::Refused, PageBusyMessage(LockKey(target)), true};
    return false;
  }
  SaveOutcome outcome = SaveTo(target);
  if (outcome == SaveOutcome::Saved && replace) {
    SetPathName(target);
    if (lock && m_strPathName == target)
      KeepPageLock(std::move(lock), target);
  }
  return outcome != SaveOutcome::Failed;
}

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
  std::unique_ptr<SaveStage> stage = SaveStage::Begin(path, sidecar);
  m_diskFull = !stage && IsDiskFull(errno);
  if (!stage || !CopyPageFiles(stage->Page().string(), location, true, "Saving")) {
    FailSave("Unable to save document to " + path + ". Please try file \"Save As\" to a different location." +
                 (m_diskFull ? "\nThe disk is full." : ""),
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
    std::string name = FileNameOf(record.outputPath);
    if (StartsWithIgnoringCase(name, kThumbnailPrefix))
      name.erase(0, kThumbnailPrefix.size());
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
        std::string thumbnail = std::string(kThumbnailPrefix) + candidate;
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

void CShowloomDoc::OnCloseDocument() {
  DiscardWorkingCopy();
  if (m_locking == PageLocking::WhileOpen)
    KeepPageLock(std::nullopt, "");
}

void CShowloomDoc::MakeDefaultPage() {
  std::string target = m_strPathName;
  if (target.empty()) {
    if (!HasWorkingCopy() && !IsDirty()) {
      target = m_strSourceTemplate;
    } else {
      if (m_prompter.Ask("File has been modified and must be saved before it becomes the default.",
                         AskButtons::OkCancel) != Answer::Ok)
        return;
      DoFileSave();
      target = m_strPathName;
      if (target.empty())
        return;
    }
  }
  m_settings.SetDefaultTemplate(target);
  m_prompter.Message(target + " is now the default page", MessageIcon::Information);
}

std::string CShowloomDoc::GetPagePath() const { return m_strPathName.empty() ? m_strSourceTemplate : m_strPathName; }

// ---- Guards ---------------------------------------------------------------

bool CShowloomDoc::UploadTaskActive() const { return m_pTaskPane && m_pTaskPane->IsChecked(TaskButton::UploadToWeb); }

bool CShowloomDoc::ServerConnected() const {
  return UploadTaskActive() && m_pFtp && m_pFtp->HasComponent() && m_pFtp->ConnectionState() != FtpState::NotConnected;
}

bool CShowloomDoc::AskDisconnect() const {
  const char* text = m_pFtp->ConnectionState() == FtpState::Idle
                         ? "File operation will cause server to disconnect. Continue?"
                         : "File operation will cause all operations to abort and server to disconnect. Continue?";
  return m_prompter.Ask(text, AskButtons::YesNo) == Answer::Yes;
}

bool CShowloomDoc::ConfirmServerDisconnect(TaskButton button) {
  if (button == TaskButton::UploadToWeb || !ServerConnected())
    return true;
  if (AskDisconnect()) {
    m_pFtp->Disconnect();
    return true;
  }
  m_pTaskPane->SetChecked(button, false);
  return false;
}

bool CShowloomDoc::ConfirmFileOperation() {
  if (!ServerConnected())
    return true;
  if (m_pPageView && m_pPageView->IsPreview()) {
    if (m_hooks.returnToEditMode)
      m_hooks.returnToEditMode();
    else
      m_pPageView->EnterEdit();
  }
  if (!AskDisconnect())
    return false;
  m_pFtp->Disconnect();
  return true;
}

bool CShowloomDoc::ConfirmSave() {
  if (!ServerConnected())
    return true;
  if (!AskDisconnect())
    return false;
  m_pFtp->StopCurrentOperation();
  m_pFtp->Disconnect();
  return true;
}

} // namespace brimfold
