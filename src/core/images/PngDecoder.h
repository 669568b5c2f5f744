#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool interlaced = false;
};

std::optional<PngHeader> ReadPngHeader(std::string_view data);

// Decodes a PNG of any colour type to 8-bit RGB, compositing transparency over
// white. Nothing for a broken file or one over maxPixels.
std::optional<RgbImage> DecodePng(std::string_view data, std::uint64_t maxPixels = kMaxImagePixels);

// Decodes a PNG that is not interlaced row by row straight into block averaging
// by `factor` (BoxShrinker), so only a row of the full picture is ever held: a
// small file that declares a huge picture costs little memory. Colours are taken as
// stored (8 bits a channel, transparency over white). Nothing for a broken or
// interlaced file or one over maxPixels.
std::optional<RgbImage> DecodePngShrunk(std::string_view data, std::uint32_t factor,
                                        std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
