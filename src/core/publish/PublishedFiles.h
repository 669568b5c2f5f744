#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brimfold {

// What a file was when it was last sent: its size and a SHA-256 of its content.
struct FileStamp {
  std::int64_t size = 0;
  std::string sha256; // lower-case hex

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a local file; nothing when it cannot be read.
std::optional<FileStamp> StampFile(const std::filesystem::path& file);

// One file of a complete post: its stamp, and its date in the server's listing
// after the post (empty when the server gave none).
struct PublishedFile {
  FileStamp stamp;
  std::string serverDate;

  friend bool operator==(const PublishedFile&, const PublishedFile&) = default;
};

// The files of each page's last complete post, per destination (server, port,
// user and folder): every file sent, by its path relative to that folder
// ("lamp.htm", "lamp/a.jpg"). Kept in "PublishedFiles.txt" beside the upload
// list, so a republish need not send what the server still has as it was.
class PublishedFiles {
public:
  using Files = std::map<std::string, PublishedFile>;

  explicit PublishedFiles(std::filesystem::path file) : m_file(std::move(file)) {}

  // The files of the last complete post of `page` to `destination`; empty when none.
  Files Get(const std::string& page, const std::string& destination) const;
  // Replaces that record, leaving every other as the file holds it now (other
  // processes publish too); false when it cannot be written.
  bool Set(const std::string& page, const std::string& destination, const Files& files);

  static std::filesystem::path BesideUploadList(const std::filesystem::path& uploadList);

private:
  std::filesystem::path m_file;
};

} // namespace brimfold
