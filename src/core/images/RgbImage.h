#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brimfold {

// Pictures larger than this are refused by every decoder and never rendered.
inline constexpr std::uint64_t kMaxImagePixels = 200'000'000;

// An 8-bit RGB picture, rows top to bottom, three bytes per pixel, no padding.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage() = default;
  RgbImage(std::uint32_t w, std::uint32_t h)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}

  std::size_t Stride() const { return static_cast<std::size_t>(width) * 3; }
  std::uint8_t* Row(std::uint32_t y) { return pixels.data() + y * Stride(); }
  const std::uint8_t* Row(std::uint32_t y) const { return pixels.data() + y * Stride(); }
  bool Empty() const { return width == 0 || height == 0; }
};

// One row of straight (not premultiplied) RGBA pixels composited over white into RGB.
inline void RgbaRowOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const std::uint32_t a = rgba[3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<std::uint8_t>((rgba[c] * a + 255 * (255 - a) + 127) / 255);
  }
}

} // namespace brimfold
