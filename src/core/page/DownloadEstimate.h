#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brimfold::page {

// The three download times of a page's files ("28k", "56k", "Cable/DSL").
struct DownloadEstimate {
  std::string modem28k;
  std::string modem56k;
  std::string cable;
  friend bool operator==(const DownloadEstimate&, const DownloadEstimate&) = default;
};
DownloadEstimate EstimateDownloadTime(const std::vector<std::string>& paths, const std::filesystem::path& pagePath);

} // namespace brimfold::page
