// JFtpManager: the server side of Quick post (queued on the manager's queue,
// decided by its PostPlan) and the records a post leaves, the upload list and
// the published files.
#include "publish/JFtpManager.h"

#include "base/Paths.h"
#include "publish/ServerPath.h"

namespace brimfold {

JFtpManager::QuickPostResult JFtpManager::QuickPost(const std::string& pagePath, const PageFiles* pageFiles,
                                                    const std::string& bookmarkName, const std::string& subFolder,
                                                    PostOptions options) {
  if (!pageFiles) {
    ReportError("Error: There are no current project files unable to send.");
    return QuickPostResult::NoPageFiles;
  }
  auto bookmark = m_bookmarks(bookmarkName);
  if (!bookmark)
    return QuickPostResult::NoBookmark;
  if (bookmark->needsManualEdit == 1)
    return QuickPostResult::NeedsManualEdit;
  std::string root = WithBackslashes(bookmark->serverFolder);
  bool connected = m_ftp && State() != FtpState::NotConnected;
  if (connected && m_currentBookmark != bookmark->name) {
    ReportError("Error: you are currently connected to a different FTP server.\nPlease disconnect and try again.");
    return QuickPostResult::OtherServer;
  }
  m_settings.SetDefaultUploadFolder(subFolder);
  std::string remote = root;
  if (!subFolder.empty()) {
    if (!remote.ends_with('\\'))
      remote += '\\';
    remote += subFolder;
  }
  // The page's own references name the picture folder after the page file, blanks
  // and all; only the folder the user types has its blanks made "_".
  const std::string pictureFolder = ChildPath(remote, PictureFolderName(pagePath));
  RunningPost::Target target{pagePath, bookmark->name, remote, pictureFolder,
                             bookmark->login + "@" + bookmark->server + ":" + std::to_string(bookmark->port) +
                                 WithSlashes(remote)};
  PublishedFiles::Files before = Published().Get(pagePath, target.destination);
  PostPlan plan = PlanPost(pagePath, *pageFiles, before);
  std::vector<std::string> deleting;
  if (!plan.unused.empty()) {
    std::string list;
    for (const std::string& name : plan.unused)
      list += "\n  " + name;
    if (m_prompter.Ask("The page no longer uses these pictures, which are still in its picture folder on the "
                       "server:" + list + "\nDelete them from the server once the page is posted?",
                       AskButtons::YesNo) == Answer::Yes)
      for (const std::string& name : plan.unused)
        deleting.push_back(ChildPath(pictureFolder, name));
  }
  m_post.emplace(std::move(target), std::move(plan), std::move(before), options.everything);
  m_post->Deleting() = std::move(deleting);

  if (!connected)
    Connect(bookmark->name, subFolder);
  else
    QueueConnectFolders(bookmark->name, subFolder);
  if (!m_post)
    return QuickPostResult::Queued; // the connection could not even be tried; that was told
  QueueCreateFolder(pictureFolder, true);
  // What the server has decides what is sent (DecidePost).
  Append(ftp::ListFolder{remote, ftp::ListPurpose::ForPost});
  Append(ftp::ListFolder{pictureFolder, ftp::ListPurpose::ForPost});
  StartIfIdle();
  if (!connected)
    AutoDisconnect();
  return QuickPostResult::Queued;
}

void JFtpManager::DecidePost() {
  m_post->Decide();
  const RunningPost::Target& where = m_post->Where();
  std::vector<std::unique_ptr<FtpOperation>> ops;
  auto add = [&ops](auto kind) -> FtpOperation& {
    ops.push_back(std::make_unique<FtpOperation>(std::move(kind)));
    return *ops.back();
  };
  const std::vector<PostFile>& files = m_post->Plan().files;
  for (const PostFile& file : files)
    if (file.queued && file.local != where.pagePath)
      add(ftp::SendFile{file.local, where.pictureFolder, {}});
  if (files.back().queued)
    add(ftp::SendFile{where.pagePath, where.remote, {}}).onlyAfterCleanPost = true;
  // What the server now has, for the record the next post compares with.
  add(ftp::ListFolder{where.pictureFolder, ftp::ListPurpose::ForPost});
  add(ftp::ListFolder{where.remote, ftp::ListPurpose::ForPost});
  for (const std::string& file : m_post->Deleting())
    add(ftp::DeleteFile{file}).onlyAfterCleanPost = true;
  add(ftp::ListFolder{where.remote});
  // The listing that decided has left the queue: these come next.
  m_queue.insert(m_queue.begin(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
}

PublishedFiles JFtpManager::Published() const {
  return PublishedFiles(PublishedFiles::BesideUploadList(m_settings.GetUploadList()));
}

std::optional<std::string> JFtpManager::GetUploadAddress(const std::string& pagePath) const {
  return UploadList(m_settings.GetUploadList()).AddressOf(pagePath);
}

void JFtpManager::RecordUpload(const std::string& pagePath, const std::string& serverPath) {
  RecordUploadFor(m_currentBookmark, pagePath, serverPath);
}

void JFtpManager::RecordUploadFor(const std::string& bookmarkName, const std::string& pagePath,
                                  const std::string& serverPath) {
  auto bookmark = m_bookmarks(bookmarkName);
  if (bookmarkName.empty() || !bookmark)
    return;
  std::string rest = WithSlashes(serverPath);
  rest.erase(0, std::min(rest.size(), bookmark->serverFolder.size()));
  if (!rest.empty() && rest[0] != '/')
    rest.insert(0, "/");
  // Not told on purpose: the upload itself went through, only its address is not
  // remembered, and publishing reads any "Error" message as a failed upload.
  (void)UploadList(m_settings.GetUploadList()).Record(pagePath, bookmark->webFolder + rest);
}

bool JFtpManager::FinishPost() {
  if (!m_post)
    return false;
  RunningPost post = std::move(*m_post);
  m_post.reset();
  PostOutcome outcome = post.Outcome();
  if (outcome.status == PostStatus::Complete) {
    RecordUploadFor(post.Where().bookmark, post.Where().pagePath, post.Where().remote);
    if (!Published().Set(post.Where().pagePath, post.Where().destination, post.Record()))
      m_prompter.Message("Warning: Unable to write the list of published files : " +
                             PublishedFiles::BesideUploadList(m_settings.GetUploadList()).string(),
                         MessageIcon::Warning);
  } else if (outcome.status == PostStatus::Incomplete) {
    ReportError(NotPostedMessage(outcome, post.LastError()));
  }
  m_lastPost = std::move(outcome);
  return m_lastPost->status == PostStatus::Complete;
}

} // namespace brimfold
