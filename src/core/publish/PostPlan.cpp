#include "publish/PostPlan.h"

#include "base/Paths.h"

#include <algorithm>
#include <filesystem>

namespace brimfold {

PostPlan PlanPost(const std::string& pagePath, const JNameToImage<std::string>& pageFiles,
                  const PublishedFiles::Files& before, bool everything) {
  PostPlan plan;
  const std::string imageFolderName = std::filesystem::path(pagePath).stem().string();
  auto add = [&plan](const std::string& local, const std::string& key) {
    PostFile file;
    file.local = local;
    file.key = key;
    // A file that cannot be read is still queued: its failure is then told.
    file.stamp = StampFile(local).value_or(FileStamp{-1, {}});
    plan.files.push_back(std::move(file));
  };
  for (const auto& entry : pageFiles)
    add(entry.second, imageFolderName + "/" + FileNameOf(entry.second));
  add(pagePath, FileNameOf(pagePath));
  for (PostFile& file : plan.files) {
    auto found = before.find(file.key);
    file.queued = everything || found == before.end() || found->second != file.stamp || file.stamp.size < 0;
    if (!file.queued)
      ++plan.unchanged;
  }
  for (const auto& [key, stamp] : before) {
    const std::string prefix = imageFolderName + "/";
    if (!key.starts_with(prefix))
      continue;
    const std::string name = key.substr(prefix.size());
    bool used = std::any_of(plan.files.begin(), plan.files.end(), [&key](const PostFile& f) { return f.key == key; });
    if (!used && !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..")
      plan.unused.push_back(name);
  }
  return plan;
}

} // namespace brimfold
