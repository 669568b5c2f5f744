#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::optional<PngHeader> ReadPngHeader(std::string_view data);

// Decodes a PNG of any colour type to 8-bit RGB, compositing transparency over
// white. Nothing for a broken file or one over maxPixels.
std::optional<RgbImage> DecodePng(std::string_view data, std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
