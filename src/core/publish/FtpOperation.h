#pragma once

#include "base/NameToImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brimfold {

// One queued server operation of JFtpManager. `kind` is the component's command
// code (FtpCommand), which the completion event reports back.
struct FtpOperation {
  std::int32_t kind = 0;
  std::int32_t startCount = 0; // 0 while waiting; +1 at every start
  std::string target;          // server or local path, bookmark name (1) or "AUTO_DISCONNECT" (8)
  std::string extra;           // second path, or a tag: "FROM_LIST", "SUPPRESS_ERROR", ...
  std::int32_t filesDone = 0;  // kinds 13 and 20: highest files-done count reported
  std::unique_ptr<JNameSet> folderNames; // kind 10 "PREVIEW_TREE_LIST": sub-folders seen
  bool onlyAfterCleanPost = false;       // skipped when a file of the running post failed
  std::string remoteName;                // kinds 17 and 20: the name on the server, when not the local one
  bool checkExisting = false;            // decided against the "LIST_FOR_CHECK" listing before it
  std::vector<std::string> listedNames;  // kind 10 "LIST_FOR_CHECK": every name seen, exactly
};

} // namespace brimfold
