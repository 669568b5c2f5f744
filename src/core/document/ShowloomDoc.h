#pragma once

#include "document/DocManager.h"
#include "publish/FtpConnectionState.h"
#include "document/PageHost.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/PageLock.h"
#include "base/SaveStage.h"
#include "base/TempFolder.h"
#include "document/TaskPaneHost.h"
#include "document/UndoHistory.h"
#include "base/FileIdentity.h"
#include "images/ImageManager.h"
#include "base/Progress.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace brimfold {

// Work that waits for the page load that is in flight. Every completed load runs
// all the work waiting for it, in the order it was attached, so work attached to a
// load that a later load superseded still runs (on the page that is then shown).
using AfterLoad = std::function<void()>;

// What the document asks of the application around it.
struct DocumentHooks {
  // Opens a file in the default browser.
  std::function<void(const std::string& path)> shellOpen;
  // A page the user named: it enters the recent-file list (templates never do).
  std::function<void(const std::string& path)> addRecentFile;
  // The view-mode switch back to edit mode (the New and Open guard leaves preview first).
  std::function<void()> returnToEditMode;
  // Clears the guard flag of the page-element event handlers (after the reload that ends a resize).
  std::function<void()> releaseElementHandlers;
};

// The one web page the user works on: which file the page view shows (the
// user's file, a template or a private working copy under the temp folder),
// the working copies, and the new, open, save and close commands.
class CShowloomDoc {
public:
  CShowloomDoc(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress,
               CDocManagerEx& docManager, DocumentHooks hooks = {});
  ~CShowloomDoc();
  CShowloomDoc(const CShowloomDoc&) = delete;
  CShowloomDoc& operator=(const CShowloomDoc&) = delete;

  JImageManager& Images() const { return m_images; }

  // The panes; null while absent (the page view is null while the server view is shown).
  void SetPageHost(PageHost* view) { m_pPageView = view; }
  PageHost* GetPageHost() const { return m_pPageView; }
  void SetTaskPane(TaskPaneHost* pane) { m_pTaskPane = pane; }
  void SetFtpState(FtpConnectionState* ftp) { m_pFtp = ftp; }

  // Working copies.
  bool NewWorkingCopy(bool keep);
  void DiscardWorkingCopy();
  bool CopyPageFiles(const std::string& destination, const std::string& source, bool overwriteCheck,
                     const std::string& progressText);

  // Page loading.
  // Shows `path`; with `keepViewState` the scroll position and selected picture come
  // back after the load, then `then` runs.
  void LoadPage(const std::string& path, bool keepViewState, AfterLoad then = {});
  void ReloadWorkingPage();
  void OnPageLoaded();
  bool TakeWorkingCopy();
  bool SaveAndReload(bool keepViewState);
  // Runs `step` on the shown page in a working copy (made first when there is none) and saves it there.
  bool EnsureWorkingCopyThen(const PageStep& step);
  void PushReleaseHandlers();

  // The image edit transaction around the image dialogs. Begin is false when the edit
  // cannot start (nothing changed then); End is false when an edit to keep could not be
  // written to the working page, which then is as before the edit.
  [[nodiscard]] bool BeginImageEdit(bool enterPreview);
  [[nodiscard]] bool EndImageEdit(bool ok);

  // Whether the operations keep undo steps (the default); the command-line tool, which
  // ends after one operation, keeps none and reads no snapshots.
  void SetKeepsUndo(bool keeps) { m_keepsUndo = keeps; }
  bool KeepsUndo() const { return m_keepsUndo; }
  // Undo and redo of the page's operations; the engine undoes the typing since the page was last shown.
  bool CanUndo() const { return m_undo.CanUndo(); }
  bool CanRedo() const { return m_undo.CanRedo(); }
  // Puts the working copy back as it was before the last step (after the next one) and
  // shows it; false when there is no such step.
  bool Undo();
  bool Redo();
  // The working copy as it is on disk with the picture records; nothing without one.
  std::optional<PageSnapshot> SnapshotWorkingCopy() const;
  // An edit changed the working copy from `before` to what it is on disk now.
  void RecordUndoStep(PageSnapshot before);
  // Before the first edit of a page typed on since it was opened: the page as opened
  // becomes the first state, so the typing stays a step of its own.
  void KeepOpenedPageForUndo();

  // The temporary page of large images (commands 2034, 2035).
  bool ShowLargeImagePage();
  void CloseLargeImagePage();
  // Command 32778.
  void PreviewInBrowser();
  // Command 2032.
  void RecomputeEstimate();

  // One writer per page. By default the document holds the lock of the page file it
  // shows from opening it (or saving it under a new name) until another page is shown,
  // so every window has its page to itself; OnRequest leaves the taking to the front
  // end (the command-line tool locks only for the commands that change a page).
  enum class PageLocking { WhileOpen, OnRequest };
  void SetPageLocking(PageLocking locking) { m_locking = locking; }
  // Holds the lock of the page at `path`, waiting a few seconds for another holder;
  // false, after the refusal, when it stays taken or cannot be had. A lock held before is let go.
  bool HoldPageLock(const std::string& path);
  // How a writer waits for a page that another one holds: the attempt that ended the
  // wait, or nothing when the user gave up. Without one the wait blocks (the
  // command-line tool); the window retries on a timer and offers Cancel.
  using PageLockWait = std::function<std::optional<LockAttempt>(const std::filesystem::path& page)>;
  void SetPageLockWait(PageLockWait wait) { m_lockWait = std::move(wait); }

  // Commands.
  // Asks to save a changed page; false when the user cancels or the save did
  // not happen, and the page stays open as it is.
  bool PromptSaveChanges(bool preview);
  bool OnNewDocument();
  bool OnOpenDocument(const std::string& path);
  // File Open: asks for a file and opens it; false when cancelled or refused.
  bool OpenFile();
  void SetPathName(const std::string& path);
  bool DoFileSave();
  // Save As (an empty name) or save to `name`; with `replace` the saved name becomes the document's.
  bool DoSave(const std::string& name, bool replace = true);
  bool OnSaveDocument(const std::string& path);
  // How the last save ended and why; `told` when the message was shown to the user.
  struct SaveReport {
    enum class Result { Saved, Cancelled, Refused, Failed };
    Result result = Result::Saved;
    std::string message;
    bool told = false;
  };
  const SaveReport& LastSave() const { return m_lastSave; }
  // The message that refuses a save to `path` (a program folder, a read-only file),
  // or nothing when the page may be written there.
  std::optional<std::string> SaveRefusal(const std::string& path) const;
  bool SaveWorkingCopyAs(const std::string& path);
  void OnCloseDocument();
  void MakeDefaultPage();
  std::string GetPagePath() const;

  // The guards against an open server connection: A for the task buttons, B for New and Open, C for Save.
  bool ConfirmServerDisconnect(TaskButton button);
  bool ConfirmFileOperation();
  bool ConfirmSave();

  // State.
  const std::string& PathName() const { return m_strPathName; }
  const std::string& Title() const { return m_strTitle; }
  const std::string& SourceTemplate() const { return m_strSourceTemplate; }
  const std::string& WorkFolder() const { return m_strWorkFolder; }
  const std::string& WorkImages() const { return m_strWorkImages; }
  const std::string& WorkPage() const { return m_strWorkPage; }
  const std::string& PrevFolder() const { return m_strPrevFolder; }
  const std::string& PrevImages() const { return m_strPrevImages; }
  const std::string& PrevPage() const { return m_strPrevPage; }
  const std::string& LargeImagePage() const { return m_strLargeImagePage; }
  const std::string& UploadPage() const { return m_strUploadPage; }
  const std::string& UploadFolder() const { return m_strUploadFolder; }
  void SetUploadPage(std::string page, std::string folder);
  // How many pieces of work wait for the load in flight.
  std::size_t WaitingForLoad() const { return m_afterLoad.size(); }
  bool SavingForUpload() const { return m_bSavingForUpload; }
  void SetSavingForUpload(bool on) { m_bSavingForUpload = on; }
  bool SaveWorkingCopyAsIs() const { return m_bSaveWorkingCopyAsIs; }
  bool HasWorkingCopy() const { return !m_strWorkFolder.empty(); }
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified) { m_bModified = modified; }

private:
  // Takes the lock of `path`'s page into `lock`, waiting for another holder as the
  // front end waits (the tool waits out a lock that cannot be had too); Refused, after
  // the refusal is shown (and given in `refusal`), when the lock stays busy or cannot be
  // had; GivenUp when the user stopped the wait.
  enum class LockTaking { Held, Refused, GivenUp };
  [[nodiscard]] LockTaking TakePageLock(const std::string& path, std::optional<PageLock>& lock,
                                        std::string* refusal = nullptr) const;
  bool HoldsPageLock(const std::string& path) const;
  void KeepPageLock(std::optional<PageLock> lock, const std::string& path);

  // How a copy of the page's files ended: every file copied, some not while the user
  // chose to go on, or stopped (the user said No, or the picture folder could not be made).
  enum class CopyEnd { Complete, Incomplete, Stopped };
  // Whether the destination's picture folder is the working copy's own, moved there
  // (a save staged from it): the working copy's pictures are then in place already.
  enum class WorkPictures { ToCopy, InPlace };
  [[nodiscard]] CopyEnd CopyFiles(const std::string& destination, const std::string& source, bool overwriteCheck,
                                  const std::string& progressText, WorkPictures work = WorkPictures::ToCopy);

  // Gives up the working copy made for an edit: the one before it is current again.
  void AbandonEditCopy();

  enum class SaveOutcome { Failed, Saved, SavedElsewhere };
  SaveOutcome SaveTo(const std::string& path);
  // The staged save of the page shown from `location` to `path`.
  std::unique_ptr<SaveStage> BeginSaveStage(const std::string& path, const std::filesystem::path& sidecar,
                                            const std::string& location);
  // The files a save of the shown page copies with it, as the page names them.
  std::vector<std::string> PageFiles() const;
  bool GiveCopiesFreeNames(const std::string& path);
  bool IsDirty() const;
  bool SaveIntoWorkPage();
  bool IsInsideProgramFolder(const std::string& path) const;
  // Shows why the save to a place is refused and offers Save As again.
  SaveOutcome RefuseAndOfferSaveAs(const std::string& message);
  // A failed save: shows `message`, or records that the user was told already, or not at all.
  enum class Telling { Show, ToldAlready, NotTold };
  bool FailSave(const std::string& message, Telling telling);
  bool AskDisconnect() const;
  bool ServerConnected() const;
  bool UploadTaskActive() const;
  void WaitForLoad(AfterLoad work);
  // Where a shown page comes from: a file, or a working copy just written from the
  // page as shown (which a view showing that very text need not load again).
  enum class PageSource { File, CopyOfShown };
  void Show(const std::string& path, bool keepViewState, AfterLoad then, PageSource source);
  // Shows the working page, just saved from the page as shown, keeping the view state.
  void ShowWorkingCopy(AfterLoad then = {});
  // The work that puts the view's scroll position and selected picture back after a reload.
  AfterLoad RestoreViewState();
  // The page as shown, the engine's edits included, written to a working copy (made when there is none).
  std::optional<PageSnapshot> SnapshotShownPage();
  bool RestoreSnapshot(const PageSnapshot& state);

  const JSettings& m_settings;
  JImageManager& m_images;
  Prompter& m_prompter;
  Progress& m_progress;
  CDocManagerEx& m_docManager;
  DocumentHooks m_hooks;
  PageHost* m_pPageView = nullptr;
  TaskPaneHost* m_pTaskPane = nullptr;
  FtpConnectionState* m_pFtp = nullptr;

  std::string m_strPathName;
  std::string m_strTitle = "Untitled";
  std::string m_strSourceTemplate;
  std::string m_strWorkFolder;
  std::string m_strWorkImages;
  std::string m_strWorkPage;
  std::string m_strPrevFolder;
  std::string m_strPrevImages;
  std::string m_strPrevPage;
  std::string m_strLargeImagePage;
  std::string m_strUploadPage;
  std::string m_strUploadFolder;
  std::vector<AfterLoad> m_afterLoad;
  bool m_bSaveWorkingCopyAsIs = false;
  bool m_bSavingForUpload = false;
  bool m_bModified = false;
  // The working folders this process uses, marked so that other runs leave them alone.
  std::map<std::string, FolderInUse> m_inUse;
  SaveReport m_lastSave;
  PageLocking m_locking = PageLocking::WhileOpen;
  std::optional<PageLock> m_pageLock;
  PageLockWait m_lockWait;
  std::string m_lockedPage; // absolute and normal, as compared
  // Set by CopyPageFiles when a copy failed because the disk was full.
  bool m_diskFull = false;
  UndoHistory m_undo;
  bool m_keepsUndo = true;
  // The bytes the snapshots hold, by the file they were read from: a file that has
  // not changed since (the same file again, or another name of it in the next working
  // copy) is not read again.
  mutable std::unordered_map<FileVersion, std::weak_ptr<const std::string>, FileVersionHash> m_snapshotBytes;
};

} // namespace brimfold
