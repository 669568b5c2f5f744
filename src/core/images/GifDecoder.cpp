/*
 * Reads GIF data held in memory through giflib and turns the first frame into an RGB picture the
 * size of the logical screen. Both public readers open the data through one helper, which checks
 * the signature and hands giflib a cursor over the bytes; the header reader stops there. The
 * decoder walks the records in file order, remembers the transparent colour of a graphics control
 * until the first image descriptor comes, and returns once that frame is drawn.
 */
#include "images/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace brimfold {
namespace {

struct MemoryInput {
  std::string_view data;
  std::size_t offset = 0;
};

// giflib's read callback. It copies no more than is left, so the offset cannot pass the end and
// the subtraction cannot wrap. Near the end it returns less than was asked, which giflib takes as
// a read error: truncated data fails there.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), input->data.size() - input->offset);
  std::memcpy(buffer, input->data.data() + input->offset, count);
  input->offset += count;
  return static_cast<int>(count);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

// The file opened over the bytes, which must outlive it; its screen descriptor is read.
GifFile Open(MemoryInput& input) {
  if (!LooksLikeGif(input.data))
    return nullptr;
  int error = 0;
  GifFile gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0)
    return nullptr;
  return gif;
}

// The rows of a frame in the order an interlaced frame stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y)
      rows.push_back(y);
    return rows;
  }
  // Four passes over the frame. With a height of 10 the rows come as 0, 8, then 4, then 2, 6, then
  // 1, 3, 5, 7, 9.
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass])
      rows.push_back(y);
  return rows;
}

} // namespace

bool LooksLikeGif(std::string_view data) {
  return data.size() >= 6 && (data.substr(0, 6) == "GIF87a" || data.substr(0, 6) == "GIF89a");
}

std::optional<GifHeader> ReadGifHeader(std::string_view data) {
  MemoryInput input{data};
  GifFile gif = Open(input);
  if (!gif)
    return std::nullopt;
  return GifHeader{static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight)};
}

std::optional<RgbImage> DecodeGif(std::string_view data, std::uint64_t maxPixels) {
  // Declared before the handle, so it is destroyed after the handle that points at it.
  MemoryInput input{data};
  GifFile gif = Open(input);
  // The sides are widened to 64 bits before they are multiplied, and the limit is checked before
  // the canvas is allocated.
  if (!gif || std::uint64_t(gif->SWidth) * std::uint64_t(gif->SHeight) > maxPixels)
    return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
      return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE)
      return std::nullopt; // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
        return std::nullopt;
      // The first frame's graphics control says which colour it leaves see-through.
      GraphicsControlBlock control;
      // The block's length is in its first byte and its data follow. A control without
      // transparency yields NO_TRANSPARENT_COLOR, which no pixel index equals.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
      // The extension's remaining blocks have to be read up to the null one before the next record
      // can be.
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
          return std::nullopt;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE)
      continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
      return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
      return std::nullopt;
    RgbImage image(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight));
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{255});
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (int y : RowOrder(frame.Height, frame.Interlace)) {
      // A row below the canvas is still read, because the compressed rows follow one another in a
      // single stream.
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
        return std::nullopt;
      // A frame may reach past the canvas; what lies outside is not drawn.
      const int row = frame.Top + y;
      if (row >= gif->SHeight)
        continue;
      std::uint8_t* out = image.Row(static_cast<std::uint32_t>(row));
      for (int x = 0; x < frame.Width && frame.Left + x < gif->SWidth; ++x) {
        const int index = line[static_cast<std::size_t>(x)];
        // An index past the colour table has no entry to read, so its pixel stays white like a
        // transparent one.
        if (index == transparent || index >= colours->ColorCount)
          continue;
        const GifColorType& colour = colours->Colors[index];
        std::uint8_t* p = out + static_cast<std::size_t>(frame.Left + x) * 3;
        p[0] = colour.Red;
        p[1] = colour.Green;
        p[2] = colour.Blue;
      }
    }
    return image;
  }
}

} // namespace brimfold
