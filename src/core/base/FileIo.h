#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>

namespace brimfold {

// The whole content of a file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `content` so that readers see either the old file or the
// new one, never a part: a temporary file beside it is written, synced and renamed
// over it. The file gets `mode`. Returns false (and leaves the old file) on failure,
// with errno telling why.
// Files that can be made again (picture copies) may skip the sync, which costs a
// disk flush per file: after a crash they may be empty, never partly old.
enum class FileSync { Durable, Skip };
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         mode_t mode = 0644, FileSync sync = FileSync::Durable);

// Copies `from` over `to` the same way (never a half-written `to`); the copy
// keeps the source's permissions and last-modified time. False on failure.
[[nodiscard]] bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                        FileSync sync = FileSync::Durable);

// The names of the entries of `folder`, from one reading of it (cheaper than asking
// after each name); empty when it cannot be read.
std::unordered_set<std::string> NamesIn(const std::filesystem::path& folder);

// An entry of a folder as its listing gives it: the inode number and the kind (a link
// is a link, not what it leads to; some file systems do not tell).
struct FolderEntry {
  enum class Kind { File, Folder, Other, Untold };
  ino_t inode = 0;
  Kind kind = Kind::Untold;
};
// The entries of `folder` by name, "." and ".." aside, from one reading of it; nothing
// when it cannot be read.
std::optional<std::unordered_map<std::string, FolderEntry>> EntriesIn(const std::filesystem::path& folder);

} // namespace brimfold
