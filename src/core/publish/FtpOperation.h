#pragma once

#include "base/NameToImage.h"
#include "publish/FtpComponent.h"
#include "publish/FtpListing.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace brimfold {

// The operations of JFtpManager's queue, one struct each. Server paths use "\"
// between levels; local paths are plain paths.
namespace ftp {

struct Connect {
  std::string bookmark;
};

// Where a change of folder came from: the remote list selects the folder in the
// remote tree afterwards.
enum class FolderSource { Other, List, Tree };
struct ChangeFolder {
  std::string folder;
  FolderSource source = FolderSource::Other;
};

struct CreateFolder {
  std::string folder;
  bool suppressError = false; // a folder that exists already is fine
};

struct DeleteFile {
  std::string file;
};

struct Disconnect {
  bool automatic = false; // the end of a quick post that opened the connection
};

// What a listing is for: shown in the remote list; the sub-folders merged into
// the remote tree; the names to delete below a folder; the names an upload or
// rename checks before it runs; the names, sizes and dates a quick post compares.
enum class ListPurpose { Show, PreviewTree, ForDelete, ForCheck, ForPost };
struct ListFolder {
  std::string folder;
  ListPurpose purpose = ListPurpose::Show;
  JNameSet folderNames{};               // PreviewTree: sub-folders seen
  std::vector<FtpListingItem> items{};  // ForCheck and ForPost: every entry seen
};

struct ReceiveFile {
  std::string remote;
  std::string local;
};

struct ReceiveFiles {
  std::string mask; // server folder followed by "\*"
  std::string local;
};

struct RemoveFolder {
  std::string folder;
};

struct Rename {
  std::string from;
  std::string to;
};

// A file or a folder sent into a server folder; `remoteName` is the name on the
// server when it is not the local one.
struct SendFile {
  std::string local;
  std::string folder;
  std::string remoteName;
};
struct SendFiles {
  std::string local;
  std::string folder;
  std::string remoteName;
};

} // namespace ftp

// One queued server operation.
struct FtpOperation {
  using Kind = std::variant<ftp::Connect, ftp::ChangeFolder, ftp::CreateFolder, ftp::DeleteFile, ftp::Disconnect,
                            ftp::ListFolder, ftp::ReceiveFile, ftp::ReceiveFiles, ftp::RemoveFolder, ftp::Rename,
                            ftp::SendFile, ftp::SendFiles>;

  explicit FtpOperation(Kind kind) : op(std::move(kind)) {}

  Kind op;
  std::int32_t startCount = 0; // 0 while waiting; +1 at every start
  std::int32_t filesDone = 0;  // ReceiveFiles and SendFiles: highest files-done count reported
  bool onlyAfterCleanPost = false; // skipped when a file of the running post failed
  bool checkExisting = false;      // decided against the ForCheck listing before it

  // The component's command that runs the operation; its completion names it.
  FtpCommand Command() const;
  template <typename T>
  T* As() {
    return std::get_if<T>(&op);
  }
  template <typename T>
  const T* As() const {
    return std::get_if<T>(&op);
  }
};

inline FtpCommand FtpOperation::Command() const {
  return std::visit(
      [](const auto& kind) {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, ftp::Connect>) return FtpCommand::Connect;
        else if constexpr (std::is_same_v<T, ftp::ChangeFolder>) return FtpCommand::ChangeFolder;
        else if constexpr (std::is_same_v<T, ftp::CreateFolder>) return FtpCommand::CreateFolder;
        else if constexpr (std::is_same_v<T, ftp::DeleteFile>) return FtpCommand::DeleteFile;
        else if constexpr (std::is_same_v<T, ftp::Disconnect>) return FtpCommand::Disconnect;
        else if constexpr (std::is_same_v<T, ftp::ListFolder>) return FtpCommand::ListFolder;
        else if constexpr (std::is_same_v<T, ftp::ReceiveFile>) return FtpCommand::ReceiveFile;
        else if constexpr (std::is_same_v<T, ftp::ReceiveFiles>) return FtpCommand::ReceiveFiles;
        else if constexpr (std::is_same_v<T, ftp::RemoveFolder>) return FtpCommand::RemoveFolder;
        else if constexpr (std::is_same_v<T, ftp::Rename>) return FtpCommand::Rename;
        else if constexpr (std::is_same_v<T, ftp::SendFile>) return FtpCommand::SendFile;
        else return FtpCommand::SendFiles;
      },
      op);
}

} // namespace brimfold
