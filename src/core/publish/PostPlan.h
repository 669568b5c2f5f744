#pragma once

#include "base/NameToImage.h"
#include "publish/PublishedFiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace brimfold {

// One file of a quick post: where it is here and where it goes, relative to the
// target folder ("lamp.htm", "lamp/a.jpg").
struct PostFile {
  std::string local;
  std::string key;
  FileStamp stamp;
  bool queued = false; // to be sent; otherwise the server has it as it is
};

// What a quick post sends, leaves and deletes, decided without a server.
struct PostPlan {
  std::vector<PostFile> files; // the page's files, the page itself last
  std::size_t unchanged = 0;
  // Names in the page's picture folder on the server that the last complete post
  // put there and the page no longer uses.
  std::vector<std::string> unused;
};

// `before` is the record of the last complete post of the page to the same place.
// Unless `everything`, a file is sent only when it differs from that record.
PostPlan PlanPost(const std::string& pagePath, const JNameToImage<std::string>& pageFiles,
                  const PublishedFiles::Files& before, bool everything);

} // namespace brimfold
