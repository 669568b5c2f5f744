#include "images/TiffDecoder.h"

#include "images/Resampler.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace brimfold {
namespace {

// The bytes of the file as libtiff's client file; read only.
struct MemoryFile {
  std::string_view data;
  toff_t offset = 0;
};

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->offset >= file->data.size())
    return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(size), static_cast<std::size_t>(file->data.size() - file->offset));
  std::memcpy(buffer, file->data.data() + file->offset, count);
  file->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file->offset : whence == SEEK_END ? file->data.size() : 0;
  file->offset = base + offset;
  return file->offset;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// A damaged file is told by the result, not on the terminal.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

// No single allocation of libtiff's may exceed this: strips and tiles of real
// scans are far smaller, a forged one that claims more is refused.
constexpr tmsize_t kMaxAllocation = 512 * 1024 * 1024;

Tiff Open(MemoryFile& file) {
  if (!LooksLikeTiff(file.data))
    return nullptr;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options)
    return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxAllocation);
  // "m": no memory mapping, the bytes are already in memory.
  return Tiff(TIFFClientOpenExt("picture", "rm", &file, Read, Write, Seek, Close, Size, Map, Unmap, options.get()));
}

std::optional<TiffHeader> Header(TIFF* tiff) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
      width == 0 || height == 0)
    return std::nullopt;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  std::uint32_t unit = 0;
  if (TIFFIsTiled(tiff))
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &unit);
  else
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &unit);
  unit = std::clamp(unit, 1u, height);
  // Whole units of at least 64 rows, so no strip or tile is decoded twice.
  const std::uint32_t band = std::min(height, (64 + unit - 1) / unit * unit);
  return TiffHeader{width, height, orientation, band};
}

struct RgbaImageEnd {
  void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

} // namespace

bool LooksLikeTiff(std::string_view data) {
  if (data.size() < 4)
    return false;
  const std::string_view head = data.substr(0, 4);
  // Classic TIFF (42) and BigTIFF (43), little and big endian.
  return head == std::string_view("II*\0", 4) || head == std::string_view("MM\0*", 4) ||
         head == std::string_view("II+\0", 4) || head == std::string_view("MM\0+", 4);
}

std::optional<TiffHeader> ReadTiffHeader(std::string_view data) {
  MemoryFile file{data};
  Tiff tiff = Open(file);
  return tiff ? Header(tiff.get()) : std::nullopt;
}

std::optional<RgbImage> DecodeTiff(std::string_view data, std::uint32_t factor, std::uint64_t maxPixels) {
  MemoryFile file{data};
  Tiff tiff = Open(file);
  if (!tiff)
    return std::nullopt;
  std::optional<TiffHeader> header = Header(tiff.get());
  if (!header || std::uint64_t{header->width} * header->height > maxPixels)
    return std::nullopt;
  char message[1024] = {};
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&image, tiff.get(), 0, message))
    return std::nullopt;
  std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&image);
  // The rows as stored: the orientation is applied with the rest of the pipeline's turns.
  image.req_orientation = image.orientation;
  const std::uint32_t width = header->width;
  std::vector<std::uint32_t> band(std::size_t{width} * header->bandRows);
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  BoxShrinker shrinker(width, header->height, factor);
  for (std::uint32_t top = 0; top < header->height; top += header->bandRows) {
    const std::uint32_t rows = std::min(header->bandRows, header->height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, band.data(), width, rows))
      return std::nullopt;
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint32_t* in = band.data() + std::size_t{y} * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        // libtiff hands over premultiplied colours: over white adds what alpha leaves.
        const std::uint32_t pixel = in[x];
        const std::uint32_t left = 255 - TIFFGetA(pixel);
        rgb[x * 3] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(pixel) + left));
        rgb[x * 3 + 1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(pixel) + left));
        rgb[x * 3 + 2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(pixel) + left));
      }
      shrinker.AddRow(rgb.data());
    }
  }
  return shrinker.Take();
}

} // namespace brimfold
