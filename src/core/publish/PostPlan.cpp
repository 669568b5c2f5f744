/*
 * Decides in three steps what a quick post does, without talking to a server itself.
 * SelectOwnFiles separates the files the page may publish from those it may not, PlanPost turns
 * them into keys with stamps and finds pictures no longer used, and DecideSends then clears the
 * queued mark of files the server still has. The keys must be built alike in the plan, the record
 * and the listing, because matching is by key alone.
 */
#include "publish/PostPlan.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// What a web page shows or links to from its picture slots: pictures, and the
// enlarged-image pages of thumbnails.
bool IsWebFileName(const fs::path& path) {
  static constexpr std::array<std::string_view, 11> kKinds{".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp",
                                                          ".svg", ".avif", ".ico", ".htm", ".html"};
  const std::string extension = ToLowerAscii(path.extension().string());
  return std::find(kKinds.begin(), kKinds.end(), extension) != kKinds.end();
}

} // namespace

// Existence is tested first, so a missing file is not reported as refused. Folder and extension
// are then judged on the resolved path: a link "a.jpg" that leads to "notes.txt" is judged as
// "notes.txt".
PageFiles SelectOwnFiles(const std::vector<std::string>& references, const fs::path& pagePath) {
  PageFiles own;
  std::error_code ec;
  const fs::path pageFolder = fs::weakly_canonical(fs::absolute(pagePath, ec).parent_path(), ec);
  // Resolved separately because the picture folder may itself be a link to a place outside the
  // page's folder.
  const fs::path pictureFolder = fs::weakly_canonical(pageFolder / pagePath.stem(), ec);
  for (const std::string& reference : references) {
    const fs::path named(reference);
    const fs::path path = named.is_absolute() ? named : pageFolder / named;
    std::error_code missing;
    if (!fs::is_regular_file(path, missing))
      continue;
    const fs::path real = fs::weakly_canonical(path, missing);
    if (missing || !(IsWithinFolder(real, pageFolder) || IsWithinFolder(real, pictureFolder))) {
      own.refused.push_back({reference, "not sent, as it is not inside the page's folder or its picture folder"});
      continue;
    }
    if (!IsWebFileName(real)) {
      own.refused.push_back({reference, "not sent, as it is not a picture or a page"});
      continue;
    }
    own.files.SetAt(FileNameOf(reference), path.lexically_normal().string());
  }
  return own;
}

std::string PictureFolderName(const std::string& pagePath) { return fs::path(pagePath).stem().string(); }

// For a page "lamp.htm" the prefix is "lamp/", a picture gets the key "lamp/a.jpg" and the page
// gets "lamp.htm". A recorded "lamp/old.jpg" that no planned file has as its key goes into unused
// as "old.jpg".
PostPlan PlanPost(const std::string& pagePath, const PageFiles& pageFiles, const PublishedFiles::Files& before) {
  PostPlan plan;
  plan.refused = pageFiles.refused;
  const std::string prefix = PictureFolderName(pagePath) + "/";
  auto add = [&plan](const std::string& local, const std::string& key) {
    PostFile file;
    file.local = local;
    file.key = key;
    // A file that cannot be read is still sent: its failure is then told.
    file.stamp = StampFile(local).value_or(FileStamp{-1, {}});
    plan.files.push_back(std::move(file));
  };
  for (const auto& entry : pageFiles.files)
    add(entry.second, prefix + FileNameOf(entry.second));
  add(pagePath, FileNameOf(pagePath));
  for (const auto& published : before) {
    const std::string& key = published.first;
    if (!key.starts_with(prefix))
      continue;
    const std::string name = key.substr(prefix.size());
    bool used = std::any_of(plan.files.begin(), plan.files.end(), [&key](const PostFile& f) { return f.key == key; });
    // These names come from a stored record and lead to deletions, so only plain names are taken.
    // One with a slash or ".." could point outside the picture folder.
    if (!used && !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..")
      plan.unused.push_back(name);
  }
  return plan;
}

// Starts from "send" and needs full agreement to skip a file. Both fields are set afresh, so the
// function may be called again on the same plan.
void DecideSends(PostPlan& plan, const PublishedFiles::Files& before, const std::optional<ServerListing>& listing,
                 bool everything) {
  plan.unchanged = 0;
  for (PostFile& file : plan.files) {
    file.queued = true;
    // Size -1 is PlanPost's mark for a file that could not be read.
    if (everything || !listing || file.stamp.size < 0)
      continue;
    auto recorded = before.find(file.key);
    auto listed = listing->find(file.key);
    if (recorded == before.end() || recorded->second.stamp != file.stamp || listed == listing->end() ||
        listed->second.size != file.stamp.size)
      continue;
    // Dates count only when both sides have one. With equal stamps and a listed size of 1200 for a
    // 1200-byte file, a missing date still lets the file be skipped.
    if (!recorded->second.serverDate.empty() && !listed->second.date.empty() &&
        recorded->second.serverDate != listed->second.date)
      continue;
    file.queued = false;
    ++plan.unchanged;
  }
}

} // namespace brimfold
