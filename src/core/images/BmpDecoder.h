#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

struct BmpHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::optional<BmpHeader> ReadBmpHeader(std::string_view data);

// Decodes a Windows bitmap (".bmp", ".rle"): 1, 4 and 8 bits with a palette,
// 16, 24 and 32 bits, uncompressed, with bit fields, or run-length encoded (RLE4,
// RLE8). Alpha in 32-bit bit-field bitmaps is composited over white. Nothing for a
// broken file (run-length data included) or one over maxPixels.
std::optional<RgbImage> DecodeBmp(std::string_view data, std::uint64_t maxPixels = kMaxImagePixels);

// Decodes a bitmap row by row straight into block averaging by `factor`
// (BoxShrinker), holding one row of the full picture, run-length data included.
// Nothing for a broken file or one over maxPixels.
std::optional<RgbImage> DecodeBmpShrunk(std::string_view data, std::uint32_t factor,
                                        std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
