#pragma once

#include "base/NameToImage.h"
#include "publish/PublishedFiles.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// A file the page names that a post does not send, and why.
struct RefusedFile {
  std::string name; // as the page names it
  std::string reason;

  friend bool operator==(const RefusedFile&, const RefusedFile&) = default;
};

// The files a page may publish. Pages and templates come from anywhere, so what
// a page names is no consent to publish it: only files inside the page's folder
// or its picture folder (links and ".." resolved) of the kinds a web page uses
// (pictures, enlarged-image pages) are its own.
struct PageFiles {
  JNameToImage<std::string> files; // by file name: absolute paths
  std::vector<RefusedFile> refused;
};

// Sorts `references` (paths as the page names them: absolute, or relative to the
// page's folder) into the page's own files and the refused ones. A reference to a
// file that is not there is left out.
PageFiles SelectOwnFiles(const std::vector<std::string>& references, const std::filesystem::path& pagePath);

// One file of a quick post: where it is here and where it goes, relative to the
// target folder ("lamp.htm", "lamp/a.jpg").
struct PostFile {
  std::string local;
  std::string key;
  FileStamp stamp;
  bool queued = true; // to be sent; false once the server is known to have it as it is
};

// A file as the server's listing shows it, by the same key.
struct ServerEntry {
  std::int64_t size = 0;
  std::string date; // empty when the server gives none
};
using ServerListing = std::map<std::string, ServerEntry>;

// What a quick post sends, leaves and deletes, decided without a server.
struct PostPlan {
  std::vector<PostFile> files; // the page's files, the page itself last
  std::size_t unchanged = 0;
  // Names in the page's picture folder on the server that the last complete post
  // put there and the page no longer uses.
  std::vector<std::string> unused;
  std::vector<RefusedFile> refused;
};

// The server folder of the page's pictures: named as the page's own references
// name it (the page file's name without its extension).
std::string PictureFolderName(const std::string& pagePath);

// Every file of the page, to be sent, with the pictures that `before` (the record
// of the last complete post there) has and the page no longer uses.
PostPlan PlanPost(const std::string& pagePath, const PageFiles& pageFiles, const PublishedFiles::Files& before);

// Leaves out the files the server has as they were sent last: recorded with the
// same content, and listed by the server with the same size (and date, where the
// server gives one, as recorded). Without a listing, or with `everything`, all
// files are sent.
void DecideSends(PostPlan& plan, const PublishedFiles::Files& before, const std::optional<ServerListing>& listing,
                 bool everything);

} // namespace brimfold
