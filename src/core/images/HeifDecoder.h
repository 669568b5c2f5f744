#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

// HEIF containers: HEIC (HEVC) and AVIF (AV1) photos, read through libheif.
struct HeifHeader {
  // The primary image as shown: after the container's rotation, mirroring and crop.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Whether the file starts like an ISO media file ("ftyp" box); libheif decides the rest.
bool LooksLikeHeif(std::string_view data);

std::optional<HeifHeader> ReadHeifHeader(std::string_view data);

// Decodes the primary image (never its embedded thumbnail) at full size to 8-bit
// RGB, upright as the container's transforms say (any EXIF orientation inside is
// ignored, as the format wants), with alpha composited over white. Nothing for a
// broken or truncated file, a codec libheif lacks, or one over maxPixels.
std::optional<RgbImage> DecodeHeif(std::string_view data, std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
