#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <sys/types.h>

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

} // namespace brimfold
