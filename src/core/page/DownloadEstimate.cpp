#include "page/DownloadEstimate.h"

#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/DomNode.h"

#include <cstdio>
#include <set>
#include <system_error>

namespace brimfold::page {

namespace {

// Seconds at one line speed: the factor is held in single precision, as the
// figures users have always seen were computed that way, then truncated.
int Seconds(double bits, float factorPerBit) { return static_cast<int>(bits * static_cast<double>(factorPerBit)); }

std::string TimeText(int seconds) {
  char text[32];
  if (seconds < 60)
    std::snprintf(text, sizeof text, "%d sec", seconds);
  else
    std::snprintf(text, sizeof text, "%.1f min", static_cast<double>(seconds) * static_cast<double>(0.016666668f));
  return text;
}

} // namespace

DownloadEstimate EstimateDownloadTime(const std::vector<std::string>& paths, const std::filesystem::path& pagePath,
                                      std::optional<std::uintmax_t> pageText) {
  std::set<std::string> seenNames;
  // A screen of ordinary density loads the copies, not the 2x copies offered beside them.
  std::set<std::string> listedNames;
  for (const std::string& path : paths) listedNames.insert(ToLowerAscii(FileNameOf(path)));
  std::uintmax_t bytes = pageText.value_or(0);
  for (const std::string& path : paths) {
    if (std::optional<std::string> single = HiDpiBaseName(ToLowerAscii(FileNameOf(path))))
      if (listedNames.contains(*single)) continue;
    // Names compare ignoring case; the file is opened by its own spelling.
    if (IsPlaceholderPictureName(FileNameOf(path)))
      continue;
    if (!seenNames.insert(ToLowerAscii(FileNameOf(path))).second) continue;
    // A page of the user's own names its pictures "photos/a.jpg" as much as "./page/a.jpg".
    std::filesystem::path file = path;
    if (!file.is_absolute()) file = pagePath.parent_path() / path;
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error) bytes += size;
  }
  double bits = 8.0 * static_cast<double>(bytes);
  return {TimeText(Seconds(bits, 5.1020408e-5f)), TimeText(Seconds(bits, 2.5510204e-5f)),
          TimeText(Seconds(bits, 1.1428572e-6f))};
}

} // namespace brimfold::page
