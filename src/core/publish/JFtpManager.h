#pragma once

#include "base/NameToImage.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "publish/FtpBrowserRules.h"
#include "publish/FtpBrowserView.h"
#include "publish/FtpComponent.h"
#include "publish/FtpOperation.h"
#include "publish/PostPlan.h"
#include "publish/PublishedFiles.h"
#include "publish/RunningPost.h"
#include "publish/ServerBookmark.h"
#include "publish/UploadList.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

struct PostOptions {
  bool everything = false; // send every file, whatever the server has
};

// The one object that talks to the user's server: a queue of server operations
// run one at a time on the FTP component, the quick post that runs on it, the
// upload list, and the prompts for failures. Server paths use "\" between
// levels; local paths are plain paths.
class JFtpManager : public FtpEvents {
public:
  // The bookmark table lives beside the manager; the manager only looks names up.
  using BookmarkLookup = std::function<std::optional<ServerBookmark>(const std::string& name)>;
  // Turns a stored (enciphered, hex) password into the password; nothing when it cannot.
  using PasswordDecipherer = std::function<std::optional<std::string>(const std::string& hex)>;

  // A null component means it could not be created: the manager says so and
  // runs on without server functions.
  JFtpManager(JSettings settings, Prompter& prompter, Progress& progress, BookmarkLookup bookmarks,
              PasswordDecipherer decipher, std::unique_ptr<FtpComponent> component);
  ~JFtpManager() override;
  JFtpManager(const JFtpManager&) = delete;
  JFtpManager& operator=(const JFtpManager&) = delete;

  // Whether an SSH server or an FTPS certificate that is not yet known may be
  // trusted after asking the user (the desktop application); otherwise it is
  // refused with a message that says how to trust it.
  void SetAskToTrustHosts(bool ask) { m_askToTrustHosts = ask; }
  void SetView(FtpBrowserView* view) { m_pView = view; }
  // How the browser view's transfers ask before they overwrite; without it the
  // prompter is asked Yes (overwrite) or No (skip).
  void SetOverwriteQuestion(OverwriteQuestion ask) { m_askOverwrite = std::move(ask); }
  // Asks for a secret that is not stored (a key file's passphrase); nothing when
  // the user gives none. Without it such a key cannot log in.
  using SecretQuestion = std::function<std::optional<std::string>(const std::string& prompt)>;
  void SetSecretQuestion(SecretQuestion ask) { m_askSecret = std::move(ask); }
  // Told whenever the queue starts or stops having work (the Stop button).
  void SetBusyHandler(std::function<void(bool busy)> handler) { m_onBusy = std::move(handler); }
  FtpComponent* Component() { return m_ftp.get(); }
  // Delivers the component's events (the owner's event loop calls this).
  int ProcessEvents(std::chrono::milliseconds timeout);
  // True while operations wait or run (also a stopped one until it has ended).
  bool Busy() const;

  // While the browser view is open: keeps an idle connection from being ended by
  // the server's idle timeout. Nothing when the connection is closed or busy.
  void KeepAlive();

  void Connect(const std::string& bookmarkName, const std::string& subFolder);
  void QueueConnectFolders(const std::string& bookmarkName, const std::string& subFolder);
  void Disconnect();
  void AutoDisconnect();
  void Abort(bool everything);
  bool EnsureConnected(bool report);
  bool RequireConnection();
  void QueueCreateFolder(const std::string& path, bool suppress);
  int QueueCreateFolders(const std::string& root, const std::string& subFolder, bool suppress);
  void QueueChangeFolder(const std::string& folder, ftp::FolderSource source);
  void QueuePreviewList(const std::string& folder);
  // What a transfer does with a name that exists at the destination: replace
  // it (quick post), or ask the user to overwrite, skip or rename (the browser view).
  enum class Existing { Replace, Ask };
  void QueueDownload(const std::vector<std::string>& serverFolders, const std::vector<std::string>& serverFiles,
                     const std::string& destination, Existing existing = Existing::Replace);
  // With Existing::Ask the server folder is listed first and the questions are
  // asked when that listing has arrived, before anything is sent.
  void QueueUpload(const std::vector<std::string>& localPaths, const std::string& serverFolder,
                   const std::string& folderToList, Existing existing = Existing::Replace);
  // A new folder `name` in the server folder `parent`, then `parent` listed again;
  // false (told) when the name cannot be used.
  bool QueueNewFolder(const std::string& parent, const std::string& name);
  // Renames `oldName` in the server folder `folder`, then lists it again; a name
  // that exists there already is refused, nothing is replaced. False (told) when
  // the name cannot be used, also when it is the old one.
  bool QueueRename(const std::string& folder, const std::string& oldName, const std::string& newName);
  void QueueDeleteFiles(const std::vector<std::string>& serverFiles);
  void QueueDeleteFolders(const std::vector<std::string>& serverFolders);

  // The server side of Quick post: connects when needed, creates the target
  // folder and the page's picture folder, lists both, sends what the server does
  // not have as it was last sent (every file with `everything`), and disconnects
  // at the end when it opened the connection. `subFolder` is the cleaned
  // sub-folder the user accepted (see WebFolder.h); `pageFiles` are the page's
  // own files and those it may not publish (see SelectOwnFiles).
  // Pictures go before the page, so the page never points at a missing one; a
  // page whose pictures did not all arrive is not sent. Server copies of pictures
  // the page no longer uses are deleted after the page arrived, when the user agrees.
  enum class QuickPostResult { Queued, NoPageFiles, NoBookmark, NeedsManualEdit, OtherServer };
  QuickPostResult QuickPost(const std::string& pagePath, const PageFiles* pageFiles, const std::string& bookmarkName,
                            const std::string& subFolder, PostOptions options = {});
  // The outcome of the last quick post, once it has ended.
  const std::optional<PostOutcome>& LastPost() const { return m_lastPost; }
  bool PostRunning() const { return m_post.has_value(); }
  // Failures reported to the user since the manager was made (a typed count for
  // callers without a window; suppressed folder creations and stops are none).
  std::size_t FailureCount() const { return m_failures; }

  // The upload list (UploadList.txt): where each page was last published.
  void RecordUpload(const std::string& pagePath, const std::string& serverPath);
  std::optional<std::string> GetUploadAddress(const std::string& pagePath) const;
  PublishedFiles Published() const;

  const std::vector<std::unique_ptr<FtpOperation>>& Queue() const { return m_queue; }
  const std::string& CurrentBookmark() const { return m_currentBookmark; }

  // FtpEvents
  void OnDisconnected() override;
  void OnTransferStatus(const std::string& fileName, int totalFiles, int filesDone) override;
  void OnListingItem(const FtpListingItem& item) override;
  void OnLogLine(const std::string& text, LogDirection direction) override;
  void OnCommandCompleted(FtpCommand command, FtpResult result) override;
  void OnFileSent(const FtpFileResult& file) override;
  void OnTransferBytes(const FtpTransferBytes& bytes) override;

private:
  FtpState State() const;
  void ReportError(const std::string& message);
  // Ends the running post (if any) and reports its outcome; true when complete.
  bool FinishPost();
  // Both listings a post compares have arrived: queues what it sends and deletes.
  void DecidePost();
  void RecordUploadFor(const std::string& bookmarkName, const std::string& pagePath, const std::string& serverPath);
  // An unknown SSH host key or FTPS certificate: asks whether to trust it (then
  // connects again), or refuses saying how to trust it. False when not one of those.
  bool HandleHostKey(FtpResult result);
  bool HandleCertificate(FtpResult result);
  // A key file protected by a passphrase: asks for it and connects again.
  bool HandlePassphrase(FtpResult result);
  FtpOperation& Append(FtpOperation::Kind kind);
  void StartIfIdle();
  // A ForCheck listing has arrived (or failed): decides the operations after it
  // that wait for it.
  void DecideExisting(const ftp::ListFolder& listing);
  void DropChecked();
  void StartOperation(FtpOperation& op);
  void StartNextOrFinish();
  void StartConnect(const std::string& bookmarkName, const std::string& passphrase = {});
  void DropDependents(const FtpOperation& head);
  void OnSucceeded(FtpOperation& head);
  void Unadvise();
  void ClearQueue();
  void NoteActivity();
  Answer ShowPrompt(const std::string& title, const std::string& firstButton, const std::string& message);
  void StepItem(const std::string& text, const std::string& item);
  bool IsPostedPage(const std::string& path, bool folder) const;

  JSettings m_settings;
  Prompter& m_prompter;
  Progress& m_progress;
  BookmarkLookup m_bookmarks;
  PasswordDecipherer m_decipher;
  std::unique_ptr<FtpComponent> m_ftp;
  std::vector<std::unique_ptr<FtpOperation>> m_queue;
  std::string m_currentBookmark;
  std::uint32_t m_cookie = 0;
  FtpBrowserView* m_pView = nullptr;
  std::optional<RunningPost> m_post;
  std::optional<PostOutcome> m_lastPost;
  std::size_t m_failures = 0;
  bool m_askToTrustHosts = false;
  OverwriteQuestion m_askOverwrite;
  SecretQuestion m_askSecret;
  std::function<void(bool)> m_onBusy;
  bool m_wasBusy = false;
  std::chrono::steady_clock::time_point m_transferStarted;
  std::string m_transferFile;
};

} // namespace brimfold
