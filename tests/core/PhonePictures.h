#pragma once

#include "images/RgbImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brimfold::test {

// Pictures in the formats phones save, made with the formats' own encoders
// (libheif with x265 and aom, libwebp) so every test builds its fixtures fresh.

struct HeifOptions {
  bool av1 = false;          // AVIF instead of HEIC
  int orientation = 1;       // written as the container's rotation and mirroring (EXIF numbering)
  int exifOrientation = 0;   // an EXIF block with this orientation, when not 0
  std::uint8_t alpha = 255;  // opacity of every pixel; 255 writes no alpha plane
  const RgbImage* thumbnail = nullptr; // an embedded 80-pixel thumbnail made from this picture
};
std::string HeifBytes(const RgbImage& image, const HeifOptions& options = {});

// Lossy at quality 90 or lossless; with alpha < 255 every pixel gets that opacity.
std::string WebpBytes(const RgbImage& image, bool lossless = false, std::uint8_t alpha = 255);
// An animation with one frame per picture, all of the first one's size.
std::string AnimatedWebpBytes(const std::vector<RgbImage>& frames);

} // namespace brimfold::test
