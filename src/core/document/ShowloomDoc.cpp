/*
 * Carries out the new, open, save, close and make-default commands for the one page shown, and
 * asks before changes are lost or a server connection is cut. New and Open pass the connection
 * guard, then the save question, and only then replace the page, so a cancel on the way leaves it
 * shown. An empty m_strPathName marks an untitled page that came from m_strSourceTemplate, and
 * saving it asks for a name. m_pageLock and m_lockedPage change together; a newly taken lock stays
 * in a local variable until it may replace the held one.
 */
#include "document/ShowloomDoc.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "document/DocumentPaths.h"
#include "document/SaveAsName.h"
#include "page/MadeTemplates.h"
#include "page/PageFile.h"

#include <filesystem>

namespace brimfold {
namespace fs = std::filesystem;

// The services are held by reference, so they must outlive the document; the panes are set later
// and may be null.
CShowloomDoc::CShowloomDoc(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress,
                           CDocManagerEx& docManager, DocumentHooks hooks)
    : m_settings(settings), m_images(images), m_prompter(prompter), m_progress(progress), m_docManager(docManager),
      m_hooks(std::move(hooks)) {}

CShowloomDoc::~CShowloomDoc() = default;

bool CShowloomDoc::IsDirty() const { return m_pPageView && m_pPageView->IsDirty(); }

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
  // A working copy counts as unsaved work even when the view itself is not dirty.
  if (!m_pPageView || !m_pPageView->HasWindow() || (!IsDirty() && !HasWorkingCopy()))
    return true;
  // Raised only while the question and its save run, and lowered on every outcome so that a later
  // save does not inherit it.
  m_bSaveWorkingCopyAsIs = preview;
  const Answer answer = m_prompter.Ask("Save changes to file?", AskButtons::YesNoCancel);
  // The save runs only on Yes; Cancel and a save that did not happen both end in false.
  const bool goOn = answer == Answer::No || (answer == Answer::Yes && DoFileSave());
  m_bSaveWorkingCopyAsIs = false;
  // No drops the working copy just as a finished save does; otherwise it stays, since the page
  // remains open.
  if (goOn)
    DiscardWorkingCopy();
  return goOn;
}

namespace {
// Two spellings of one path, such as "a/../page.htm" and "page.htm", give the same key. The
// normalizing works on the text alone and follows no links.
std::string LockKey(const std::string& path) { return fs::absolute(PlainPath(path)).lexically_normal().string(); }
} // namespace

CShowloomDoc::LockTaking CShowloomDoc::TakePageLock(const std::string& path, std::optional<PageLock>& lock,
                                                     std::string* refusal) const {
  const std::string key = LockKey(path);
  std::optional<LockAttempt> attempt = PageLock::Try(key);
  // The window waits on its own timer for another holder; the tool waits, blocking,
  // for a lock that is busy or cannot be had yet.
  if (attempt->outcome == LockOutcome::Busy && m_lockWait)
    attempt = m_lockWait(key);
  else if (attempt->outcome != LockOutcome::Taken && !m_lockWait)
    attempt = PageLock::WaitFor(key, kPageLockWait);
  // An empty attempt means the wait was given up, so no message is shown and `refusal` stays
  // untouched.
  if (!attempt)
    return LockTaking::GivenUp;
  if (attempt->outcome == LockOutcome::Taken) {
    lock = std::move(attempt->lock);
    return LockTaking::Held;
  }
  const std::string message = attempt->outcome == LockOutcome::Busy ? PageBusyMessage(key)
                                                                     : PageLockFailedMessage(key, attempt->reason);
  m_prompter.Message(message, MessageIcon::Error);
  if (refusal)
    *refusal = message;
  return LockTaking::Refused;
}

bool CShowloomDoc::HoldsPageLock(const std::string& path) const {
  return m_pageLock && m_lockedPage == LockKey(path);
}

// Assigning lets go of the lock held before. Passing nothing therefore releases it, and the
// emptied key keeps the pair consistent.
void CShowloomDoc::KeepPageLock(std::optional<PageLock> lock, const std::string& path) {
  m_pageLock = std::move(lock);
  m_lockedPage = m_pageLock ? LockKey(path) : std::string();
}

bool CShowloomDoc::HoldPageLock(const std::string& path) {
  if (HoldsPageLock(path))
    return true;
  // Taken into a local first, so a refusal leaves the lock already held in place.
  std::optional<PageLock> lock;
  if (TakePageLock(path, lock) != LockTaking::Held)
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
    // The factory template is stored as the default before the save question, so it stays the
    // default even if the user then cancels.
    templatePath = m_settings.GetInternalDefaultTemplate();
    m_settings.SetDefaultTemplate(templatePath);
  }
  if (!PromptSaveChanges(m_pPageView && m_pPageView->IsPreview()))
    return false;
  // Past the last question that can cancel the command, so the old page's lock can go; a template
  // needs none.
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
  // A file that cannot be opened as a page changes nothing: the page shown, its name
  // and its working copy stay (the user has been told why).
  if (!page::ReadPageText(PlainPath(path), m_prompter))
    return false;
  if (!ConfirmFileOperation())
    return false;
  if (UploadTaskActive())
    m_pTaskPane->ChooseTheme();
  // Without a page view there is nothing to load, yet the open counts as done.
  if (!m_pPageView)
    return true;
  // A page file is locked before anything changes; a template is never written.
  const bool locks = m_locking == PageLocking::WhileOpen && !page::IsTemplatePath(m_settings, path);
  std::optional<PageLock> lock;
  // Skipped for a template and for a page already held. Until the save question is answered the
  // lock is only local: a cancel releases it and the old page keeps its own.
  if (locks && !HoldsPageLock(path) && TakePageLock(path, lock) != LockTaking::Held)
    return false;
  if (!PromptSaveChanges(m_pPageView->IsPreview()))
    return false;
  // For a template `lock` is empty, so this releases the previous page's lock. Reopening the held
  // page must skip it, or the empty local would drop the lock still needed.
  if (m_locking == PageLocking::WhileOpen && !HoldsPageLock(path))
    KeepPageLock(std::move(lock), path);
  // Covers the case where PromptSaveChanges returned true without asking and so discarded nothing.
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
  // OnOpenDocument leaves the name alone, so it is set here, once the open has succeeded.
  SetPathName(*chosen);
  return true;
}

// A template never becomes the document's own file: the name is emptied, so the next Save asks for
// one instead of overwriting the template.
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
  // An empty name makes DoSave show the Save As dialog.
  if (m_strPathName.empty() || IsReadOnly(m_strPathName))
    return DoSave("", true);
  return DoSave(m_strPathName, true);
}

bool CShowloomDoc::DoSave(const std::string& name, bool replace) {
  std::string target = name;
  if (target.empty()) {
    // A new page titled "Untitled" is proposed as "Untitled.htm"; a read-only page is proposed
    // under its present path.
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
  // A target that SaveRefusal turns down goes on to SaveTo without a lock.
  if (m_locking == PageLocking::WhileOpen && !SaveRefusal(target) && !HoldsPageLock(target)) {
    std::string refusal;
    switch (TakePageLock(target, lock, &refusal)) {
    case LockTaking::Held:
      break;
    case LockTaking::Refused:
      m_lastSave = {SaveReport::Result::Refused, refusal, true};
      return false;
    case LockTaking::GivenUp:
      m_lastSave = {SaveReport::Result::Cancelled, "the save was cancelled", false};
      return false;
    }
  }
  SaveOutcome outcome = SaveTo(target);
  // SavedElsewhere also returns true below, but `target` is then not the file written, so neither
  // name nor lock is taken from it.
  if (outcome == SaveOutcome::Saved && replace) {
    SetPathName(target);
    // SetPathName empties the name when the target is a template; the comparison then fails and
    // the local lock ends with this call. `lock` is also empty when the page was already held, and
    // that lock stays.
    if (lock && m_strPathName == target)
      KeepPageLock(std::move(lock), target);
  }
  return outcome != SaveOutcome::Failed;
}

// Asks nothing, so unsaved work is lost unless PromptSaveChanges ran before.
void CShowloomDoc::OnCloseDocument() {
  DiscardWorkingCopy();
  if (m_locking == PageLocking::WhileOpen)
    KeepPageLock(std::nullopt, "");
}

void CShowloomDoc::MakeDefaultPage() {
  std::string target = m_strPathName;
  if (target.empty()) {
    // An untouched untitled page is still its template, so the template itself becomes the
    // default.
    if (!HasWorkingCopy() && !IsDirty()) {
      target = m_strSourceTemplate;
    } else {
      if (m_prompter.Ask("File has been modified and must be saved before it becomes the default.",
                         AskButtons::OkCancel) != Answer::Ok)
        return;
      DoFileSave();
      // The name, not the save's result, decides: it is still empty after a cancelled save, and
      // the default then stays as it was.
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
  // True only with a task pane and an FTP state present, which lets the guards below use both
  // pointers unchecked.
  return UploadTaskActive() && m_pFtp && m_pFtp->HasComponent() && m_pFtp->ConnectionState() != FtpState::NotConnected;
}

// Call only after ServerConnected returned true, because m_pFtp is not checked here.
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
  // The user kept the connection, so the button is unchecked again.
  m_pTaskPane->SetChecked(button, false);
  return false;
}

bool CShowloomDoc::ConfirmFileOperation() {
  if (!ServerConnected())
    return true;
  // Preview is left before the question, so the page is in edit mode even if the user then
  // declines. The hook goes first because it also switches the application's view mode.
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
  // The running operation is stopped before the connection is closed under it.
  m_pFtp->StopCurrentOperation();
  m_pFtp->Disconnect();
  return true;
}

} // namespace brimfold
