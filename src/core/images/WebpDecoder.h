#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

struct WebpHeader {
  std::uint32_t width = 0; // the canvas, for an animation
  std::uint32_t height = 0;
  bool animated = false;
};

// Whether the file is a RIFF container of WebP.
bool LooksLikeWebp(std::string_view data);

std::optional<WebpHeader> ReadWebpHeader(std::string_view data);

// Decodes a WebP to 8-bit RGB with alpha composited over white; an animation gives
// its first frame. A still picture larger than scaledWidth x scaledHeight on both
// sides comes at exactly that size, scaled by libwebp while it decodes (an area
// filter); otherwise, and for an animation, at full size. Nothing for a broken or
// truncated file, or one over maxPixels.
std::optional<RgbImage> DecodeWebp(std::string_view data, std::uint32_t scaledWidth,
                                   std::uint32_t scaledHeight,
                                   std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
