#include "images/ImageRecord.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace brimfold {

std::string WithoutThumbnailPrefix(std::string_view name) {
  if (name.size() >= kThumbnailPrefix.size() &&
      std::equal(kThumbnailPrefix.begin(), kThumbnailPrefix.end(), name.begin(),
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                             std::tolower(static_cast<unsigned char>(b)); }))
    name.remove_prefix(kThumbnailPrefix.size());
  return std::string(name);
}

std::string NormalizeImageName(std::string_view nameOrPath) {
  std::string name(nameOrPath);
  if (auto dot = name.rfind('.'); dot != std::string::npos)
    name.replace(dot, std::string::npos, ".jpg");
  auto separator = name.find_last_of("/\\");
  std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  for (std::size_t i = start; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // Bytes of UTF-8 sequences are neither blank nor punctuation and stay.
    if (c < 0x80 && (std::isspace(c) || std::ispunct(c)) && c != '.' && c != '-')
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
  double w = static_cast<double>(sourceWidth);
  return static_cast<float>(1.0 - (w - static_cast<double>(kWidthCap)) / w);
}

std::uint32_t ScaledSide(std::uint32_t side, float capFactor, float sizeFactor) {
  double scaled = static_cast<double>(side) * static_cast<double>(capFactor) *
                  static_cast<double>(sizeFactor);
  if (!(scaled >= 1.0))
    return 1;
  if (scaled >= 4294967295.0)
    return 4294967295u;
  return static_cast<std::uint32_t>(scaled);
}

} // namespace brimfold
