#pragma once

#include "images/RgbImage.h"

#include <cstdint>
#include <vector>

namespace brimfold {

// The weights of a one-dimensional high-quality bicubic (Catmull-Rom) resampling
// from `from` to `to` samples. When shrinking, the kernel is widened by the ratio
// so every source sample contributes (no aliasing). Weights are fixed point with
// kWeightBits fraction bits and each output's weights add up to exactly one.
class ResampleWeights {
public:
  static constexpr int kWeightBits = 14;
  ResampleWeights(std::uint32_t from, std::uint32_t to);

  // Weights per output, padded with zeros to a multiple of kTapGroup so the
  // horizontal dot products run in whole vector lengths. Padding weights may reach
  // up to kTapGroup - 1 samples past the end of the source.
  static constexpr std::uint32_t kTapGroup = 8;
  std::uint32_t Taps() const { return m_taps; }
  // First source sample of output i; its Taps() weights follow at Weights(i).
  std::uint32_t First(std::uint32_t i) const { return m_first[i]; }
  const std::int16_t* Weights(std::uint32_t i) const { return m_weights.data() + i * m_taps; }

  // The filter itself, for reference computations.
  static double Kernel(double x);
  // Support radius in source samples for this size pair.
  static double Support(std::uint32_t from, std::uint32_t to);

private:
  std::uint32_t m_taps = 0;
  std::vector<std::uint32_t> m_first;
  std::vector<std::int16_t> m_weights;
};

// Resizes to exactly width x height (both at least 1) with the bicubic filter,
// vertically then horizontally, in integer arithmetic.
RgbImage Resample(const RgbImage& source, std::uint32_t width, std::uint32_t height);

// Averages blocks of factor x factor pixels (edge blocks cover what remains).
// A cheap exact pre-shrink before the bicubic pass for large decoded pictures.
RgbImage BoxShrink(const RgbImage& source, std::uint32_t factor);

// The same averaging fed one source row at a time, so a decoder never holds the
// whole picture: each factor x factor block of the source becomes one pixel. Rows
// come top first, or bottom first as bitmaps store them; the blocks are the same.
class BoxShrinker {
public:
  enum class RowOrder { TopFirst, BottomFirst };
  BoxShrinker(std::uint32_t width, std::uint32_t height, std::uint32_t factor, RowOrder order = RowOrder::TopFirst);
  // The next source row (RGB, `width` pixels); rows past the height are ignored.
  void AddRow(const std::uint8_t* rgb);
  RgbImage Take() { return std::move(m_out); }

private:
  void Flush(std::uint32_t block);

  std::uint32_t m_width, m_height, m_factor;
  RowOrder m_order;
  std::uint32_t m_row = 0;
  std::vector<std::uint64_t> m_sums;
  RgbImage m_out;
};

} // namespace brimfold
