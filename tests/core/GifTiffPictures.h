#pragma once

#include "images/RgbImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimfold::test {

// GIF and TIFF pictures made with giflib and libtiff, so every test builds its fixtures fresh.

// Each frame holds at most 256 colours; its palette is made of them. The first frame
// may be drawn at an offset on a larger canvas, and one colour may be see-through.
struct GifOptions {
  std::uint32_t canvasWidth = 0; // 0: the first frame's size
  std::uint32_t canvasHeight = 0;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  bool interlaced = false;
  std::optional<std::array<std::uint8_t, 3>> transparent = std::nullopt;
};
std::string GifBytes(const std::vector<RgbImage>& frames, const GifOptions& options = {});

enum class TiffLayout { Strips, Tiles };
struct TiffOptions {
  TiffLayout layout = TiffLayout::Strips;
  std::uint16_t compression = 5; // LZW
  std::uint16_t bitsPerSample = 8;
  bool grey = false;
  int orientation = 1;        // the orientation tag, as EXIF numbers it
  std::uint8_t alpha = 255;   // unassociated alpha of every pixel; 255 writes none
};
std::string TiffBytes(const RgbImage& image, const TiffOptions& options = {});

} // namespace brimfold::test
