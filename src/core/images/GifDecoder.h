#pragma once

#include "images/RgbImage.h"

#include <optional>
#include <string_view>

namespace brimfold {

struct GifHeader {
  // The logical screen: the canvas every frame is drawn on.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

bool LooksLikeGif(std::string_view data);

std::optional<GifHeader> ReadGifHeader(std::string_view data);

// Decodes the first frame of a GIF (an animation's first picture, as a page shows it
// before it moves) through giflib, drawn on its canvas: what the frame leaves
// uncovered and its transparent pixels are white. Nothing for a broken file, one
// without a frame, or one whose canvas is over maxPixels.
std::optional<RgbImage> DecodeGif(std::string_view data, std::uint64_t maxPixels = kMaxImagePixels);

} // namespace brimfold
