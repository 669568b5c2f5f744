#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brimfold {

// What the FTP manager tells the FTP browser view while one is shown. The view
// registers itself with JFtpManager::SetView and withdraws with SetView(nullptr).
class FtpBrowserView {
public:
  virtual ~FtpBrowserView() = default;
  virtual void OnConnected(const std::string& bookmark, const std::string& serverFolder) = 0;
  virtual void OnDisconnected() = 0;
  virtual void OnFolderListed(const std::string& folder) = 0;
  virtual void OnFilesReceived(bool folder) = 0;
  virtual void ClearRemoteFiles() = 0;
  // type: 0 file, 1 folder (links are shown as folders)
  virtual void AddRemoteFile(const std::string& name, int type, const std::string& date, std::int64_t size,
                             const std::string& folder) = 0;
  virtual void SelectRemoteFolder(const std::string& folder) = 0;
  virtual void MergeSubFolders(const std::string& folder, const std::vector<std::string>& names) = 0;
  virtual void AppendLogLine(const std::string& line) = 0;
  virtual std::string PagePath() const = 0;
  virtual std::string PageFolder() const = 0;
};

} // namespace brimfold
