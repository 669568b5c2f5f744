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

} // namespace brimfold
