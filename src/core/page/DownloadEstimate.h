#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
// The files at `paths` (a relative path is taken from the page's folder) downloaded
// at the three speeds; `pageText`, when given, is the size of the page's own text as
// it stands (edits not saved yet included), counted for the page besides the files.
DownloadEstimate EstimateDownloadTime(const std::vector<std::string>& paths, const std::filesystem::path& pagePath,
                                      std::optional<std::uintmax_t> pageText = std::nullopt);

} // namespace brimfold::page
