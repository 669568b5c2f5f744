#pragma once

#include "base/FileIo.h"
#include "base/WorkerPool.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace brimfold {

struct FileTransfer {
  std::filesystem::path from;
  std::filesystem::path to;
  // False: `to` becomes a file of its own even where a link would do (a file that
  // must stay apart from what is later written at `to`'s name).
  bool mayLink = true;
  // What the caller has just read of `from`, so it is not asked again; and whether
  // nothing is at `to` (a folder just made for these files).
  std::optional<struct stat> fromInfo = std::nullopt;
  bool toIsFree = false;
};

// Where the files go.
enum class Destination {
  // A private folder of the program's (a working copy), whose files are only ever
  // replaced: `to` may be another name of `from` (a hard link) when `from`'s owner
  // may write it; every file ends up writable by its owner. Nothing is flushed: the
  // folder can be made again.
  Private,
  // The user's folder: `to` takes over `from`'s file only when nothing else names it
  // (a file only a working copy holds), so no two of the user's files ever become
  // one; the permissions stay, and every new file's data is on the disk when the call
  // returns (the folders' entries are the caller's to sync).
  Kept,
};

// Puts at each `to` the file `from`, with its bytes, permissions and last-modified
// time, replacing what is at `to` in one step (a reader sees the old file or the new
// one, never a part): a hard link where `destination` and the file system allow, else
// a clone (reflink), else an in-kernel copy, else a copy through memory. Links and
// renames are made on the calling thread in list order, copies and flushes on
// `workers`. Per transfer, 0 when done, else the error number.
std::vector<int> TransferFiles(const std::vector<FileTransfer>& transfers, Destination destination,
                               JWorkerPool& workers);

} // namespace brimfold
