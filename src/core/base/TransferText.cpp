/*
 * Builds the one-line text of a running transfer, adding a part only when its value is known.
 * DescribeTransfer picks the numbers, and two helpers turn byte counts and seconds into text.
 */
#include "base/TransferText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brimfold {
namespace {

std::string Bytes(std::int64_t bytes) {
  char text[32];
  if (bytes < 1024)
    std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
  else if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
  return text;
}

// Minutes are not carried into hours: 125 gives "2:05" and 3725 gives "62:05".
std::string Duration(double seconds) {
  long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

} // namespace

std::string DescribeTransfer(const TransferStatus& status) {
  // Both numbers must come from the same pair, the whole job or the current file. With 1536 of
  // 4096 bytes done the text starts "1.5 KB/4.0 KB 37%", as the division drops the fraction.
  std::int64_t total = status.allTotal > 0 ? status.allTotal : status.fileTotal;
  std::int64_t done = status.allTotal > 0 ? status.allDone : status.fileDone;
  std::string text = Bytes(done);
  if (total > 0)
    text += "/" + Bytes(total) + " " + std::to_string(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) + "%";
  if (status.bytesPerSecond > 0)
    text += " " + Bytes(static_cast<std::int64_t>(status.bytesPerSecond)) + "/s";
  if (status.secondsLeft >= 0)
    text += " " + Duration(status.secondsLeft) + " left";
  return text;
}

} // namespace brimfold
