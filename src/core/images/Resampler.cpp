#include "images/Resampler.h"

#include <algorithm>
#include <cmath>

namespace brimfold {
namespace {

constexpr int kOne = 1 << ResampleWeights::kWeightBits;
// The vertical pass keeps this many fraction bits for the horizontal one.
constexpr int kMidBits = 6;

} // namespace

double ResampleWeights::Kernel(double x) {
  // Catmull-Rom: the cubic convolution kernel with a = -0.5.
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0)
    return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0)
    return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
  return 0.0;
}

double ResampleWeights::Support(std::uint32_t from, std::uint32_t to) {
  double scale = std::max(1.0, static_cast<double>(from) / static_cast<double>(to));
  return 2.0 * scale;
}

ResampleWeights::ResampleWeights(std::uint32_t from, std::uint32_t to) {
  const double scale = std::max(1.0, static_cast<double>(from) / static_cast<double>(to));
  const double ratio = static_cast<double>(from) / static_cast<double>(to);
  const double support = Support(from, to);
  const std::uint32_t taps = std::min(from, static_cast<std::uint32_t>(std::ceil(support)) * 2 + 1);
  m_taps = (taps + kTapGroup - 1) / kTapGroup * kTapGroup;
  m_first.resize(to);
  m_weights.assign(static_cast<std::size_t>(to) * m_taps, 0);
  std::vector<double> w(taps);
  for (std::uint32_t i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * ratio;
    auto lo = static_cast<std::int64_t>(std::floor(centre - support));
    auto first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
        lo, 0, static_cast<std::int64_t>(from - taps)));
    m_first[i] = first;
    double sum = 0.0;
    for (std::uint32_t k = 0; k < taps; ++k) {
      w[k] = Kernel((first + k + 0.5 - centre) / scale);
      sum += w[k];
    }
    // Fixed point, then give the rounding remainder to the largest weight so the
    // weights add up to exactly one and flat areas stay exact.
    std::int16_t* out = m_weights.data() + static_cast<std::size_t>(i) * m_taps;
    int total = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t k = 0; k < taps; ++k) {
      out[k] = static_cast<std::int16_t>(std::lround(w[k] / sum * kOne));
      total += out[k];
      if (out[k] > out[largest])
        largest = k;
    }
    out[largest] = static_cast<std::int16_t>(out[largest] + (kOne - total));
  }
}

// Built for the baseline x86-64 and again for AVX2, chosen when the program loads.
// Integer arithmetic gives the same pixels on both. Not under ThreadSanitizer: the loader
// runs the clone resolver before the sanitizer's runtime is up, and it crashes there.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
RgbImage Resample(const RgbImage& source, std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (source.Empty())
    return RgbImage(width, height);
  const ResampleWeights vertical(source.height, height);
  const ResampleWeights horizontal(source.width, width);
  const std::size_t inStride = source.Stride();
  RgbImage out(width, height);

  // Vertical pass into one row of 16-bit intermediates (kMidBits fraction bits),
  // split into one plane per colour, then the horizontal pass of that row into the
  // output as dot products over contiguous samples: no per-pixel allocation and
  // the working set stays one source-width row.
  const std::uint32_t hTaps = horizontal.Taps();
  std::vector<std::int32_t> acc(inStride);
  // Zero tail for the padding weights.
  const std::size_t planeSize = source.width + ResampleWeights::kTapGroup;
  std::vector<std::int16_t> planes(planeSize * 3, 0);
  constexpr int kVerticalShift = ResampleWeights::kWeightBits - kMidBits;
  constexpr int kHorizontalShift = ResampleWeights::kWeightBits + kMidBits;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::int16_t* wy = vertical.Weights(y);
    const std::uint32_t first = vertical.First(y);
    std::fill(acc.begin(), acc.end(), 1 << (kVerticalShift - 1));
    for (std::uint32_t k = 0; k < vertical.Taps(); ++k) {
      const std::int32_t weight = wy[k];
      if (weight == 0)
        continue; // also every padding weight, which may lie past the last row
      const std::uint8_t* src = source.Row(first + k);
      std::int32_t* a = acc.data();
      for (std::size_t x = 0; x < inStride; ++x)
        a[x] += weight * src[x];
    }
    for (std::size_t x = 0; x < source.width; ++x)
      for (std::size_t c = 0; c < 3; ++c)
        planes[c * planeSize + x] =
            static_cast<std::int16_t>(std::clamp(acc[x * 3 + c] >> kVerticalShift, -32768, 32767));

    std::uint8_t* dst = out.Row(y);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::int16_t* plane = planes.data() + c * planeSize;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::int16_t* wx = horizontal.Weights(x);
        const std::int16_t* src = plane + horizontal.First(x);
        std::int32_t sum = 1 << (kHorizontalShift - 1);
        for (std::uint32_t k = 0; k < hTaps; ++k)
          sum += std::int32_t{wx[k]} * src[k];
        dst[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(sum >> kHorizontalShift, 0, 255));
      }
    }
  }
  return out;
}

RgbImage BoxShrink(const RgbImage& source, std::uint32_t factor) {
  if (factor <= 1 || source.Empty())
    return source;
  BoxShrinker shrinker(source.width, source.height, factor);
  for (std::uint32_t y = 0; y < source.height; ++y)
    shrinker.AddRow(source.Row(y));
  return shrinker.Take();
}

BoxShrinker::BoxShrinker(std::uint32_t width, std::uint32_t height, std::uint32_t factor, RowOrder order)
    : m_width(width), m_height(height), m_factor(std::max(factor, 1u)), m_order(order),
      m_sums(static_cast<std::size_t>((width + m_factor - 1) / m_factor) * 3),
      m_out((width + m_factor - 1) / m_factor, (height + m_factor - 1) / m_factor) {}

void BoxShrinker::AddRow(const std::uint8_t* rgb) {
  if (m_row >= m_height)
    return;
  for (std::uint32_t x = 0; x < m_width; ++x) {
    std::uint64_t* s = m_sums.data() + static_cast<std::size_t>(x / m_factor) * 3;
    s[0] += rgb[x * 3];
    s[1] += rgb[x * 3 + 1];
    s[2] += rgb[x * 3 + 2];
  }
  // The row's place counted from the top; its block is complete at the block's last row in feeding order.
  const std::uint32_t y = m_order == RowOrder::TopFirst ? m_row : m_height - 1 - m_row;
  ++m_row;
  const bool last = m_order == RowOrder::TopFirst ? (y + 1) % m_factor == 0 || y + 1 == m_height : y % m_factor == 0;
  if (last)
    Flush(y / m_factor);
}

void BoxShrinker::Flush(std::uint32_t block) {
  const std::uint32_t rows = std::min(m_height, (block + 1) * m_factor) - block * m_factor;
  std::uint8_t* dst = m_out.Row(block);
  for (std::uint32_t ox = 0; ox < m_out.width; ++ox) {
    const std::uint32_t x0 = ox * m_factor, x1 = std::min(m_width, x0 + m_factor);
    const std::uint64_t count = std::uint64_t{x1 - x0} * rows;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint64_t sum = m_sums[static_cast<std::size_t>(ox) * 3 + c];
      dst[ox * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
    }
  }
  std::fill(m_sums.begin(), m_sums.end(), 0u);
}

} // namespace brimfold
