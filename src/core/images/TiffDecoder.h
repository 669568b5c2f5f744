#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

// TIFF, as scanners save it, read through libtiff: every colour kind it converts to
// RGBA (greyscale, palette, RGB, CMYK, YCbCr, 1 to 16 bits, any compression it has).
struct TiffHeader {
  // The first picture of the file, as stored.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The orientation tag, numbered as EXIF numbers it (the EXIF tag is this one).
  int orientation = 1;
  // How many rows one pass of the decode holds: whole strips or rows of tiles.
  std::uint32_t bandRows = 0;
};

bool LooksLikeTiff(std::string_view data);

std::optional<TiffHeader> ReadTiffHeader(std::string_view data);

// Decodes the file's first picture in its stored orientation (the orientation tag
// is the caller's to apply), band by band straight into block averaging by
// `factor` (1: none), so only a band of the full picture is held; alpha is
// composited over white. Nothing for a broken file or one over maxPixels.
std::optional<RgbImage> DecodeTiff(std::string_view data, std::uint32_t factor = 1,
                                   std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
