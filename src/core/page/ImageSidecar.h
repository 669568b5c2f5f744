#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

// One line of a page's image sidecar N.inf: the image's file name and the
// fields of its image record (a path, the cap and size factors, five integers),
// comma separated.
struct SidecarLine {
  std::string fileName;
  std::string path;
  std::array<float, 2> factors{};
  std::array<int, 5> numbers{};

  bool operator==(const SidecarLine&) const = default;
};

// While thumbnails are on, a picture's copy is at the enlarged size; the size factor it
// has on the page is kept in a line of its own after the picture's line: this prefix,
// then the picture's name, with that factor as the size factor. Picture names (see
// NormalizeImageName) never hold "@" or ":".
inline constexpr std::string_view kPageSizeLinePrefix = "@page:";

// The line with its "\n". Factors are written with a "." whatever the locale, with
// at least two decimals and as many more as it takes to read back the same float:
// a picture re-rendered after the page is reopened gets the same size as before.
std::string FormatSidecarLine(const SidecarLine& line);
// Reads one line (with or without its line end). The path may hold commas; the
// file name may not. Nothing when the line does not have that form.
std::optional<SidecarLine> ParseSidecarLine(std::string_view text);

// The sidecar of a page: the page's path with ".inf" in place of its extension.
std::filesystem::path SidecarPath(const std::filesystem::path& pagePath);
// What a sidecar file holds: its well-formed lines and how many others there were.
struct SidecarContents {
  std::vector<SidecarLine> lines;
  std::size_t malformed = 0;
};
// The lines of a sidecar text; a malformed line is counted and skipped.
SidecarContents ParseImageSidecar(std::string_view text);
// Every line of a sidecar file; nothing when it cannot be read or a line is malformed.
[[nodiscard]] std::optional<std::vector<SidecarLine>> ReadImageSidecar(const std::filesystem::path& path);
// Replaces the sidecar file atomically; false on failure.
[[nodiscard]] bool WriteImageSidecar(const std::filesystem::path& path, const std::vector<SidecarLine>& lines);

} // namespace brimfold::page
