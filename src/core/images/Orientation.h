#pragma once

#include "images/RgbImage.h"

#include <cstdint>

namespace brimfold {

// One of the eight quarter-turn and mirror transforms, numbered as the EXIF
// orientation tag numbers them: the transform that makes a stored picture upright
// (1 none, 2 mirror, 3 half turn, 4 flip, 5 transpose, 6 quarter turn clockwise,
// 7 transverse, 8 quarter turn counter-clockwise).
class Orientation {
public:
  Orientation() = default;
  // Values outside 1..8 mean none.
  static Orientation FromExif(int value);
  // A clockwise turn in degrees; anything but 90, 180 and 270 means none.
  static Orientation Clockwise(int degrees);

  // This transform followed by `next`.
  Orientation Then(Orientation next) const;
  // Whether width and height change places.
  bool SwapsSides() const { return m_a == 0; }
  bool IsIdentity() const { return m_a == 1 && m_d == 1; }
  int ExifValue() const;

  RgbImage Apply(const RgbImage& image) const;

  friend bool operator==(Orientation, Orientation) = default;

private:
  Orientation(int a, int b, int c, int d) : m_a(a), m_b(b), m_c(c), m_d(d) {}
  // (x, y) -> (a x + b y, c x + d y) about the centre, y pointing down.
  int m_a = 1, m_b = 0, m_c = 0, m_d = 1;
};

// Adds `offset` to every colour component, clamping to 0..255.
void AdjustBrightness(RgbImage& image, int offset);

} // namespace brimfold
