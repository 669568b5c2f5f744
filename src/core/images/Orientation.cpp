/*
 * Treats each orientation as a 2x2 integer matrix from one table of eight. Composing two
 * multiplies their matrices, the EXIF number comes from searching the table, and applying one
 * copies each pixel to its mapped place. Brightness is separate: an in-place pass over the
 * components.
 */
#include "images/Orientation.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brimfold {
namespace {

struct Matrix {
  int a, b, c, d;
};
// Entry i holds EXIF value i + 1; FromExif and ExifValue both depend on this order.
constexpr std::array<Matrix, 8> kExif = {{
    {1, 0, 0, 1},   // 1
    {-1, 0, 0, 1},  // 2 mirror left-right
    {-1, 0, 0, -1}, // 3 half turn
    {1, 0, 0, -1},  // 4 flip top-bottom
    {0, 1, 1, 0},   // 5 transpose
    {0, -1, 1, 0},  // 6 clockwise
    {0, -1, -1, 0}, // 7 transverse
    {0, 1, -1, 0},  // 8 counter-clockwise
}};

} // namespace

Orientation Orientation::FromExif(int value) {
  if (value < 1 || value > 8)
    return {};
  const Matrix& m = kExif[static_cast<std::size_t>(value - 1)];
  return {m.a, m.b, m.c, m.d};
}

Orientation Orientation::Clockwise(int degrees) {
  switch (degrees) {
  case 90: return FromExif(6);
  case 180: return FromExif(3);
  case 270: return FromExif(8);
  default: return {};
  }
}

// Order matters, since mirrors and quarter turns do not commute. Two clockwise turns give {-1, 0,
// 0, -1}, which is value 3.
Orientation Orientation::Then(Orientation next) const {
  // next * this
  return {next.m_a * m_a + next.m_b * m_c, next.m_a * m_b + next.m_b * m_d,
          next.m_c * m_a + next.m_d * m_c, next.m_c * m_b + next.m_d * m_d};
}

int Orientation::ExifValue() const {
  for (std::size_t i = 0; i < kExif.size(); ++i)
    if (kExif[i].a == m_a && kExif[i].b == m_b && kExif[i].c == m_c && kExif[i].d == m_d)
      return static_cast<int>(i) + 1;
  return 1;
}

RgbImage Orientation::Apply(const RgbImage& image) const {
  if (IsIdentity())
    return image;
  const std::uint32_t w = image.width, h = image.height;
  RgbImage out = SwapsSides() ? RgbImage(h, w) : RgbImage(w, h);
  // Destination of source pixel (x, y): each output axis takes one source axis,
  // forwards or mirrored.
  auto axis = [](int coefficient, std::uint32_t v, std::uint32_t size) -> std::size_t {
    if (coefficient == 0)
      return 0;
    return coefficient > 0 ? v : size - 1 - v;
  };
  const std::size_t outStride = out.Stride();
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = image.Row(y);
    for (std::uint32_t x = 0; x < w; ++x) {
      // One coefficient of each pair is zero and adds 0, so each sum is a single coordinate.
      // Turning a 3x2 image clockwise sends (0, 0) to (1, 0), the top right.
      std::size_t ox = axis(m_a, x, w) + axis(m_b, y, h);
      std::size_t oy = axis(m_c, x, w) + axis(m_d, y, h);
      std::memcpy(out.pixels.data() + oy * outStride + ox * 3, src + x * 3, 3);
    }
  }
  return out;
}

void AdjustBrightness(RgbImage& image, int offset) {
  if (offset == 0)
    return;
  // Clamping happens once per possible value, not per component: with offset 10, 250 maps to 255.
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::clamp(v + offset, 0, 255));
  for (std::uint8_t& component : image.pixels)
    component = table[component];
}

} // namespace brimfold
