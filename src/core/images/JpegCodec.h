#pragma once

#include "images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold {

struct JpegHeader {
  std::uint32_t width = 0; // as stored, before the EXIF orientation
  std::uint32_t height = 0;
  int exifOrientation = 1;
  bool progressive = false;
};

// The header of a JPEG file (frame size and EXIF orientation), without decoding
// the picture; nothing when it is not a readable JPEG header.
std::optional<JpegHeader> ReadJpegHeader(std::string_view data);

// Decodes a JPEG as stored (the caller applies the orientation), shrunk in the DCT
// domain by the largest factor M/8 that still leaves at least minWidth x minHeight.
// Nothing for a broken or truncated file, or one over maxPixels.
std::optional<RgbImage> DecodeJpeg(std::string_view data, std::uint32_t minWidth,
                                   std::uint32_t minHeight,
                                   std::uint64_t maxPixels = kMaxImagePixels);

// Baseline JPEG with optimised Huffman tables, 4:2:0 chroma, a plain JFIF header
// and no other marker. Quality is clamped to 1..100. Nothing when encoding fails.
std::optional<std::string> EncodeJpeg(const RgbImage& image, int quality);

// The EXIF orientation (1..8) found in the APP1 segments before the first scan of
// a JPEG file, else 1.
int ReadExifOrientation(std::string_view jpeg);

} // namespace brimfold
