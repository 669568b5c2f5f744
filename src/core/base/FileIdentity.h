#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_set>

namespace brimfold {

// A file as the file system knows it: two paths name the same file (through hard
// or symbolic links too) exactly when their identities are equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (links followed); nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// A file as it is now: every writer of this program replaces a file rather than
// writing into it, so an equal stamp means the same bytes.
struct FileVersion {
  FileIdentity id;
  std::int64_t size = 0;
  std::int64_t modified = 0; // nanoseconds
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};
std::optional<FileVersion> VersionOf(const std::filesystem::path& path);

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<ino_t>{}(id.inode) ^ (std::hash<dev_t>{}(id.device) << 1);
  }
};

struct FileVersionHash {
  std::size_t operator()(const FileVersion& version) const {
    return FileIdentityHash{}(version.id) ^ (std::hash<std::int64_t>{}(version.modified) << 1) ^
           (std::hash<std::int64_t>{}(version.size) << 2);
  }
};

// The identities of a set of files, read once, so that asking whether a path is
// one of them costs one look at that path alone.
class FileIdentitySet {
public:
  // Adds the file at `path`; a path that names no file adds nothing. A path added
  // before is not looked at again (a page's records name their sources at every load).
  void Add(const std::filesystem::path& path);
  bool Contains(const FileIdentity& id) const { return m_ids.contains(id); }
  bool Contains(const std::filesystem::path& path) const;

private:
  std::unordered_set<FileIdentity, FileIdentityHash> m_ids;
  std::unordered_set<std::string> m_paths;
};

} // namespace brimfold
