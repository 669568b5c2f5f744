/*
 * Turns the bytes of a Windows bitmap into 24-bit RGB rows. ParseLayout checks the headers and
 * gathers size, masks and palette into a Layout, on whose checked values both pixel decoders rely.
 * Each decoder fills one row buffer and hands it to a callback with its row number counted from
 * the top. DecodeBmp's callback copies the row into a full image, while DecodeBmpShrunk's feeds it
 * to a BoxShrinker, so there the order of the rows matters too. Both entry points test the pixel
 * limit before they allocate, and check that uncompressed rows are complete before decoding them.
 */
#include "images/BmpDecoder.h"

#include "images/Resampler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace brimfold {
namespace {

// The header's compression values.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Reads little-endian without a bounds check, so callers must have tested the size. The cast to
// unsigned char keeps a byte of 0x80 or more from being sign-extended where char is signed.
std::uint32_t U16(std::string_view d, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(d[at])} | std::uint32_t{static_cast<unsigned char>(d[at + 1])} << 8;
}
std::uint32_t U32(std::string_view d, std::size_t at) { return U16(d, at) | U16(d, at + 2) << 16; }

// What the decoders may take for granted once ParseLayout returns it: both sides are at least 1,
// the bit depth fits the compression, dataOffset lies inside the data, and a depth of 8 or less
// has a palette entry for every possible index.
struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool topDown = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t dataOffset = 0;
  std::array<std::uint32_t, 4> masks{};             // red, green, blue, alpha
  std::vector<std::array<std::uint8_t, 3>> palette; // RGB
};

std::optional<Layout> ParseLayout(std::string_view d) {
  // 26 bytes are the 14-byte file header plus the smallest info header of 12, so the fixed reads
  // up to the core header's bit count stay inside the data.
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M')
    return std::nullopt;
  Layout layout;
  layout.dataOffset = U32(d, 10);
  const std::uint32_t infoSize = U32(d, 14);
  if (infoSize < 12 || infoSize > d.size() - 14)
    return std::nullopt;
  // 64 bits wide so that the most negative 32-bit height can be negated below without overflow.
  std::int64_t width, height;
  std::uint32_t paletteEntrySize = 4;
  std::uint32_t colours = 0;
  if (infoSize == 12) { // OS/2 core header
    width = U16(d, 18);
    height = U16(d, 20);
    layout.bits = U16(d, 24);
    paletteEntrySize = 3;
  } else {
    if (infoSize < 40)
      return std::nullopt;
    // The sizes are signed here: a negative height marks rows stored top first, and a negative
    // width is rejected below.
    width = static_cast<std::int32_t>(U32(d, 18));
    height = static_cast<std::int32_t>(U32(d, 22));
    layout.bits = U16(d, 28);
    layout.compression = U32(d, 30);
    colours = U32(d, 46);
    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
      // The masks follow a 40-byte header, or are part of a V2..V5 header.
      const std::size_t at = 14 + 40;
      // With kBitFields, a header shorter than 56 bytes has only three masks; the alpha mask then
      // stays 0 and the pixels count as opaque.
      const std::size_t count = layout.compression == kAlphaBitFields || infoSize >= 56 ? 4 : 3;
      if (at + count * 4 > d.size())
        return std::nullopt;
      for (std::size_t i = 0; i < count; ++i)
        layout.masks[i] = U32(d, at + i * 4);
    }
  }
  if (height < 0) {
    layout.topDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0)
    return std::nullopt;
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);

  switch (layout.compression) {
  case kRgb:
    if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16 && layout.bits != 24 &&
        layout.bits != 32)
      return std::nullopt;
    break;
  case kRle8:
    // Run-length data is decoded from the bottom row up, so a top-down picture cannot be combined
    // with it.
    if (layout.bits != 8 || layout.topDown)
      return std::nullopt;
    break;
  case kRle4:
    if (layout.bits != 4 || layout.topDown)
      return std::nullopt;
    break;
  case kBitFields:
  case kAlphaBitFields:
    if (layout.bits != 16 && layout.bits != 32)
      return std::nullopt;
    break;
  default: return std::nullopt;
  }
  if (layout.compression == kRgb && layout.bits == 16)
    layout.masks = {0x7C00, 0x03E0, 0x001F, 0}; // 5-5-5
  if (layout.compression == kRgb && layout.bits == 32)
    layout.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0}; // the fourth byte is unused

  if (layout.bits <= 8) {
    const std::uint32_t maxColours = 1u << layout.bits;
    // Zero stands for a full palette, and a larger count than the depth can index is cut to that
    // maximum.
    if (colours == 0 || colours > maxColours)
      colours = maxColours;
    const std::size_t at = 14 + std::size_t{infoSize};
    const std::size_t available = at < d.size() ? (d.size() - at) / paletteEntrySize : 0;
    // Cuts the count to the whole entries that the data holds after the header, which keeps the
    // reads in the loop below in bounds.
    colours = static_cast<std::uint32_t>(std::min<std::size_t>(colours, available));
    if (colours == 0)
      return std::nullopt;
    // Indices past a short palette show black.
    layout.palette.assign(maxColours, {0, 0, 0});
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::size_t e = at + std::size_t{i} * paletteEntrySize;
      // Entries are stored blue, green, red; the swap gives RGB. A fourth byte, if there is one,
      // is skipped.
      layout.palette[i] = {static_cast<std::uint8_t>(d[e + 2]), static_cast<std::uint8_t>(d[e + 1]),
                           static_cast<std::uint8_t>(d[e])};
    }
  }
  // CompleteRows subtracts this offset from the size, which would wrap around if the offset were
  // larger.
  if (layout.dataOffset >= d.size())
    return std::nullopt;
  return layout;
}

// Scales a masked field to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  // For the mask 0x7C00, shift becomes 10 and max 31, so a field value of 31 scales to 255 and 16
  // to 131 (4080 / 31, rounded down).
  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask != 0) {
      shift = std::countr_zero(mask);
      max = mask >> shift;
    }
  }
  std::uint32_t Get(std::uint32_t pixel) const {
    // A channel without a mask reads as 0; this also avoids dividing by zero.
    if (max == 0)
      return 0;
    // The product needs 64 bits, as a wide mask times 255 overflows 32.
    return static_cast<std::uint32_t>(std::uint64_t{(pixel & mask) >> shift} * 255 / max);
  }
};

// Hands every row of uncompressed pixel data, top row first, as RGB to `take`.
template <class Take>
void DecodeUncompressed(std::string_view d, const Layout& layout, std::uint8_t* rowBuffer, Take&& take) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of
  // 16.
  const std::size_t stride = (std::size_t{layout.width} * layout.bits + 31) / 32 * 4;
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]),
      alpha(layout.compression == kRgb ? 0 : layout.masks[3]);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    // Rows are stored bottom first unless topDown is set, so the top row y = 0 is then read from
    // the end of the data.
    const std::uint32_t row = layout.topDown ? y : layout.height - 1 - y;
    const std::size_t at = layout.dataOffset + row * stride;
    const auto* src = reinterpret_cast<const std::uint8_t*>(d.data() + at);
    std::uint8_t* dst = rowBuffer;
    for (std::size_t x = 0; x < layout.width; ++x, dst += 3) {
      switch (layout.bits) {
      case 1:
      case 4:
      case 8: {
        const std::size_t bit = std::size_t{x} * layout.bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 (the high
        // half) and x = 1 gives shift 0 (the low half).
        const unsigned shift = 8 - layout.bits - static_cast<unsigned>(bit % 8);
        const unsigned index = (src[bit / 8] >> shift) & ((1u << layout.bits) - 1);
        std::memcpy(dst, layout.palette[index].data(), 3);
        break;
      }
      case 24:
        dst[0] = src[x * 3 + 2];
        dst[1] = src[x * 3 + 1];
        dst[2] = src[x * 3];
        break;
      default: {
        const std::uint32_t pixel = layout.bits == 16
                                        ? std::uint32_t{src[x * 2]} | std::uint32_t{src[x * 2 + 1]} << 8
                                        : std::uint32_t{src[x * 4]} | std::uint32_t{src[x * 4 + 1]} << 8 |
                                              std::uint32_t{src[x * 4 + 2]} << 16 | std::uint32_t{src[x * 4 + 3]} << 24;
        // Without an alpha mask the pixel is opaque, and the blend below returns the colour
        // unchanged. With one, black at alpha 128 becomes 127.
        const std::uint32_t a = alpha.mask != 0 ? alpha.Get(pixel) : 255;
        // Over white: c * a + 255 * (1 - a).
        auto over = [a](std::uint32_t c) { return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
        dst[0] = over(red.Get(pixel));
        dst[1] = over(green.Get(pixel));
        dst[2] = over(blue.Get(pixel));
        break;
      }
      }
    }
    take(y, rowBuffer);
  }
}

// Run-length data: pairs (count, index) or escapes 0,0 end of line; 0,1 end of
// bitmap; 0,2,dx,dy move; 0,n followed by n literal indices padded to 16 bits.
// Hands every row, bottom row first, as RGB to `take`. Pixels never written keep
// palette entry 0. Data that runs past the picture's edge, or ends before its last
// row (without the end-of-bitmap escape, or with it too soon), makes the file broken.
template <class Take>
bool DecodeRunLength(std::string_view d, const Layout& layout, std::uint8_t* rowBuffer, Take&& take) {
  const bool four = layout.compression == kRle4;
  const auto* p = reinterpret_cast<const std::uint8_t*>(d.data());
  std::size_t at = layout.dataOffset;
  const std::size_t end = d.size();
  // x never exceeds the width and row never exceeds the height, so the unsigned subtractions in
  // the checks below cannot wrap. row equals the height once the last row has been handed over.
  std::uint32_t x = 0, row = 0; // row counts from the bottom
  auto clear = [&] {
    for (std::uint32_t i = 0; i < layout.width; ++i)
      std::memcpy(rowBuffer + std::size_t{i} * 3, layout.palette[0].data(), 3);
  };
  // Leaves x alone, because a move upwards keeps its column; the end-of-line escape resets it
  // itself. Must not be called once row has reached the height.
  auto nextRow = [&] {
    take(layout.height - 1 - row, rowBuffer);
    clear();
    ++row;
  };
  auto put = [&](unsigned index) {
    std::memcpy(rowBuffer + std::size_t{x} * 3, layout.palette[index].data(), 3);
    ++x;
  };
  clear();
  while (at + 2 <= end) {
    const std::uint32_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {
      if (row >= layout.height || count > layout.width - x)
        return false;
      for (std::uint32_t i = 0; i < count; ++i)
        put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) { // end of line
      if (row >= layout.height)
        return false;
      nextRow();
      x = 0;
    } else if (value == 1) { // end of bitmap
      // Accepted in the last row or just after it. If the last row was already ended by its own
      // escape, it must not be handed over a second time.
      if (row + 1 < layout.height)
        return false;
      if (row < layout.height)
        nextRow();
      return true;
    } else if (value == 2) { // move right dx, up dy
      if (at + 2 > end)
        return false;
      const std::uint32_t dx = p[at], dy = p[at + 1];
      at += 2;
      if (dx > layout.width - x || dy > layout.height - row)
        return false;
      // The first pass hands over the current row as far as it is filled; rows skipped after it
      // consist of palette entry 0.
      for (std::uint32_t i = 0; i < dy; ++i)
        nextRow();
      x += dx;
    } else { // literal run of `value` indices
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (at + bytes > end || row >= layout.height || value > layout.width - x)
        return false;
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint8_t b = p[at + (four ? i / 2 : i)];
        put(four ? (i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      // Skips the padding byte of an odd length: 5 indices in RLE4 take 3 bytes, and the position
      // moves on by 4.
      at += (bytes + 1) / 2 * 2;
    }
  }
  return false;
}

bool IsRunLength(const Layout& layout) { return layout.compression == kRle8 || layout.compression == kRle4; }

// Uncompressed rows must all be there: a short file is broken, not padded.
bool CompleteRows(std::string_view data, const Layout& layout) {
  const std::uint64_t stride = (std::uint64_t{layout.width} * layout.bits + 31) / 32 * 4;
  return stride * layout.height <= data.size() - layout.dataOffset;
}

} // namespace

// Applies the same header and palette checks as decoding but does not look at the pixel data, so a
// file with a valid header here can still fail to decode.
std::optional<BmpHeader> ReadBmpHeader(std::string_view data) {
  auto layout = ParseLayout(data);
  if (!layout)
    return std::nullopt;
  return BmpHeader{layout->width, layout->height};
}

std::optional<RgbImage> DecodeBmp(std::string_view data, std::uint64_t maxPixels) {
  auto layout = ParseLayout(data);
  if (!layout || std::uint64_t{layout->width} * layout->height > maxPixels)
    return std::nullopt;
  const bool runLength = IsRunLength(*layout);
  if (!runLength && !CompleteRows(data, *layout))
    return std::nullopt;
  RgbImage image(layout->width, layout->height);
  std::vector<std::uint8_t> row(image.Stride());
  // Placing rows by y makes the result independent of the order in which they arrive.
  auto take = [&](std::uint32_t y, const std::uint8_t* rgb) { std::memcpy(image.Row(y), rgb, image.Stride()); };
  if (runLength) {
    if (!DecodeRunLength(data, *layout, row.data(), take))
      return std::nullopt;
  } else {
    DecodeUncompressed(data, *layout, row.data(), take);
  }
  return image;
}

std::optional<RgbImage> DecodeBmpShrunk(std::string_view data, std::uint32_t factor, std::uint64_t maxPixels) {
  auto layout = ParseLayout(data);
  if (!layout || std::uint64_t{layout->width} * layout->height > maxPixels)
    return std::nullopt;
  const bool runLength = IsRunLength(*layout);
  if (!runLength && !CompleteRows(data, *layout))
    return std::nullopt;
  std::vector<std::uint8_t> row(std::size_t{layout->width} * 3);
  // Run-length rows come bottom first.
  BoxShrinker shrinker(layout->width, layout->height, factor,
                       runLength ? BoxShrinker::RowOrder::BottomFirst : BoxShrinker::RowOrder::TopFirst);
  // Ignores y: the shrinker was told the row order, and a successful decode delivers each row
  // exactly once in that order.
  auto add = [&](std::uint32_t, const std::uint8_t* rgb) { shrinker.AddRow(rgb); };
  if (runLength) {
    if (!DecodeRunLength(data, *layout, row.data(), add))
      return std::nullopt;
  } else {
    DecodeUncompressed(data, *layout, row.data(), add);
  }
  return shrinker.Take();
}

} // namespace brimfold
