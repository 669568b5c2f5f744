#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/NameToImage.h"
#include "publish/FtpBrowserView.h"
#include "publish/FtpComponent.h"
#include "publish/FtpOperation.h"
#include "publish/ServerBookmark.h"
#include "base/Progress.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// The one object that talks to the user's server: a queue of server operations
// run one at a time on the FTP component, the upload list, and the prompts for
// failures. Server paths use "\" between levels; local paths are plain paths.
class JFtpManager : public FtpEvents {
public:
  // The bookmark table lives beside the manager; the manager only looks names up.
  using BookmarkLookup = std::function<std::optional<ServerBookmark>(const std::string& name)>;
  // Turns a stored (enciphered, hex) password into the password; nothing when it cannot.
  using PasswordDecipherer = std::function<std::optional<std::string>(const std::string& hex)>;
  // The numeric address of a host name as text; empty when it cannot be found.
  using HostResolver = std::function<std::string(const std::string& host)>;

  // A null component means it could not be created: the manager says so and
  // runs on without server functions.
  JFtpManager(JSettings settings, Prompter& prompter, Progress& progress, BookmarkLookup bookmarks,
              PasswordDecipherer decipher, std::unique_ptr<FtpComponent> component);
  ~JFtpManager() override;
  JFtpManager(const JFtpManager&) = delete;
  JFtpManager& operator=(const JFtpManager&) = delete;

  void SetResolver(HostResolver resolver) { m_resolver = std::move(resolver); }
  void SetView(FtpBrowserView* view) { m_pView = view; }
  FtpComponent* Component() { return m_ftp.get(); }
  // Delivers the component's events (the owner's event loop calls this).
  int ProcessEvents(std::chrono::milliseconds timeout);

  void Connect(const std::string& bookmarkName, const std::string& subFolder);
  void QueueConnectFolders(const std::string& bookmarkName, const std::string& subFolder);
  void Disconnect();
  void AutoDisconnect();
  void Abort(bool everything);
  bool EnsureConnected(bool report);
  bool RequireConnection();
  void QueueCreateFolder(const std::string& path, bool suppress);
  int QueueCreateFolders(const std::string& root, const std::string& subFolder, bool suppress);
  void QueueChangeFolder(const std::string& folder, const std::string& tag);
  void QueuePreviewList(const std::string& folder);
  void QueueDownload(const std::vector<std::string>& serverFolders, const std::vector<std::string>& serverFiles,
                     const std::string& destination);
  void QueueUpload(const std::vector<std::string>& localPaths, const std::string& serverFolder,
                   const std::string& folderToList);
  void QueueDeleteFiles(const std::vector<std::string>& serverFiles);
  void QueueDeleteFolders(const std::vector<std::string>& serverFolders);

  // The server side of Quick post: connects when needed, creates the target
  // folder and the page's image folder, sends the page and its files, and
  // disconnects at the end when it opened the connection. `subFolder` is the
  // cleaned sub-folder the user accepted (see WebFolder.h).
  enum class QuickPostResult { Queued, NoPageFiles, NoBookmark, NeedsManualEdit, OtherServer };
  QuickPostResult QuickPost(const std::string& pagePath, const JNameToImage<std::string>* pageFiles,
                            const std::string& bookmarkName, const std::string& subFolder);

  void LoadUploadList();
  void RecordUpload(const std::string& pagePath, const std::string& serverPath);
  std::optional<std::string> GetUploadAddress(const std::string& pagePath);

  const std::vector<std::unique_ptr<FtpOperation>>& Queue() const { return m_queue; }
  const std::string& CurrentBookmark() const { return m_currentBookmark; }

  // FtpEvents
  void OnDisconnected() override;
  void OnTransferStatus(const std::string& fileName, int totalFiles, int filesDone) override;
  void OnListingItem(const FtpListingItem& item) override;
  void OnLogLine(const std::string& text, int direction) override;
  void OnCommandCompleted(std::int32_t command, FtpResult result) override;

private:
  int State() const;
  void Append(std::int32_t kind, std::string target, std::string extra = {});
  void StartIfIdle();
  void StartOperation(FtpOperation& op);
  void StartNextOrFinish();
  void StartConnect(const std::string& bookmarkName);
  void DropDependents(const FtpOperation& head);
  void Unadvise();
  void ClearQueue();
  Answer ShowPrompt(const std::string& title, const std::string& firstButton, const std::string& message);
  void StepItem(const std::string& text, const std::string& item);
  bool IsPostedPage(const std::string& path, bool folder) const;

  JSettings m_settings;
  Prompter& m_prompter;
  Progress& m_progress;
  BookmarkLookup m_bookmarks;
  PasswordDecipherer m_decipher;
  HostResolver m_resolver;
  std::unique_ptr<FtpComponent> m_ftp;
  std::vector<std::unique_ptr<FtpOperation>> m_queue;
  std::string m_currentBookmark;
  std::map<std::string, std::string> m_uploadList;
  std::uint32_t m_cookie = 0;
  FtpBrowserView* m_pView = nullptr;
  // The page of the running quick post, for the upload list when no view is shown.
  std::string m_postedPage;
};

// The numeric address of a host as text (getaddrinfo); empty when none is found.
std::string ResolveHost(const std::string& host);

} // namespace brimfold
