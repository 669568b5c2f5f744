/*
 * Derives the file names of a picture's copies and the factors that size them. The naming
 * functions work on text alone and touch no file; those for the thumbnail prefix share
 * FileNameStart, so a directory in front stays as it is. In the sizing functions the cap factor
 * comes first: FitFactor and FactorForSide take it as input, and ScaledSide turns both factors
 * into pixels.
 */
#include "images/ImageRecord.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace brimfold {

namespace {
std::size_t FileNameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}
} // namespace

std::string ThumbnailName(std::string_view nameOrPath) {
  std::string out(nameOrPath);
  out.insert(FileNameStart(nameOrPath), kThumbnailPrefix);
  return out;
}

bool HasThumbnailPrefix(std::string_view nameOrPath) {
  return StartsWithIgnoringCase(nameOrPath.substr(FileNameStart(nameOrPath)), kThumbnailPrefix);
}

std::string WithoutThumbnailPrefix(std::string_view nameOrPath) {
  std::string out(nameOrPath);
  if (HasThumbnailPrefix(nameOrPath))
    out.erase(FileNameStart(nameOrPath), kThumbnailPrefix.size());
  return out;
}

namespace {
constexpr std::string_view kHiDpiMark = "@2x";
} // namespace

std::string HiDpiName(std::string_view name) {
  std::string result(name);
  std::size_t dot = result.rfind('.');
  result.insert(dot == std::string::npos ? result.size() : dot, kHiDpiMark);
  return result;
}

std::optional<std::string> HiDpiBaseName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t end = dot == std::string_view::npos ? name.size() : dot;
  // At least one character must precede the mark: "@2x.jpg" has end 3, less than 4, and gives
  // nothing. Testing the length first also keeps the unsigned subtraction from wrapping.
  if (end < kHiDpiMark.size() + 1 || name.substr(end - kHiDpiMark.size(), kHiDpiMark.size()) != kHiDpiMark)
    return std::nullopt;
  std::string base(name);
  base.erase(end - kHiDpiMark.size(), kHiDpiMark.size());
  return base;
}

bool IsPlaceholderPictureName(std::string_view name) {
  // Only the prefix is stripped, so "bfth_placeholder.jpg" counts too, but a name with a directory
  // in front does not.
  std::string plain = WithoutThumbnailPrefix(name);
  return EqualsIgnoringCase(plain, "placeholder.jpg") || EqualsIgnoringCase(plain, "additionalimages.jpg");
}

std::string NormalizeImageName(std::string_view nameOrPath) {
  std::string name(nameOrPath);
  if (auto dot = name.rfind('.'); dot != std::string::npos)
    name.replace(dot, std::string::npos, ".jpg");
  auto separator = name.find_last_of("/\\");
  std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  for (std::size_t i = start; i < name.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char above 0x7F may
    // be.
    auto c = static_cast<unsigned char>(name[i]);
    // Bytes of UTF-8 sequences are neither blank nor punctuation and stay; control
    // characters never make it into a copy's name.
    if (c < 0x80 && (std::isspace(c) || std::ispunct(c) || std::iscntrl(c)) && c != '.' && c != '-')
      name[i] = '_';
  }
  return name;
}

float FitFactor(std::uint32_t side, std::uint32_t limit, float capFactor) {
  double scaled = std::trunc(static_cast<double>(side) * static_cast<double>(capFactor));
  if (scaled <= static_cast<double>(limit))
    return 1.0f;
  return static_cast<float>(1.0 - (scaled - static_cast<double>(limit)) / scaled);
}

float CapFactor(std::uint32_t sourceWidth) {
  if (sourceWidth <= kWidthCap)
    return 1.0f;
  // A source 1024 wide gives 1 - 256 / 1024 = 0.75.
  double w = static_cast<double>(sourceWidth);
  return static_cast<float>(1.0 - (w - static_cast<double>(kWidthCap)) / w);
}

// Starts from the plain quotient and steps up one float at a time while truncation leaves
// ScaledSide short. For 640 to 234 the quotient gives 233 and the next float 234.
float FactorForSide(std::uint32_t side, float capFactor, std::uint32_t scaledSide) {
  float factor = static_cast<float>(static_cast<double>(scaledSide) /
                                    (static_cast<double>(side) * static_cast<double>(capFactor)));
  // The smallest factor that reaches the side, so the other side stays in proportion.
  for (int step = 0; step < 64 && ScaledSide(side, capFactor, factor) < scaledSide; ++step)
    factor = std::nextafter(factor, std::numeric_limits<float>::infinity());
  return factor;
}

std::uint32_t ScaledSide(std::uint32_t side, float capFactor, float sizeFactor) {
  double scaled = static_cast<double>(side) * static_cast<double>(capFactor) *
                  static_cast<double>(sizeFactor);
  // Written as a negation so that NaN also gives 1; with the upper bound below, the cast only gets
  // values that fit.
  if (!(scaled >= 1.0))
    return 1;
  if (scaled >= 4294967295.0)
    return 4294967295u;
  return static_cast<std::uint32_t>(scaled);
}

} // namespace brimfold
