#include "images/PngDecoder.h"

#include "images/Resampler.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace brimfold {
namespace {

// libpng's simplified reader reports errors through its return value, so no jump
// crosses our frames. The struct must be released on every path.
class PngReader {
public:
  explicit PngReader(std::string_view data) {
    m_image.version = PNG_IMAGE_VERSION;
    m_open = png_image_begin_read_from_memory(&m_image, data.data(), data.size()) != 0;
  }
  ~PngReader() { png_image_free(&m_image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool Open() const { return m_open && m_image.width > 0 && m_image.height > 0; }
  png_image& Image() { return m_image; }

private:
  png_image m_image{};
  bool m_open = false;
};

// The classic row reader, for decoding a row at a time. libpng reports errors by
// longjmp to the setjmp in ReadInfo and ReadRows; only libpng's frames and the
// plain callbacks below lie between, and nothing with a destructor is made there.
struct MemorySource {
  std::string_view data;
  std::size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->data.size() - source->pos)
    png_error(png, "truncated");
  std::memcpy(out, source->data.data() + source->pos, length);
  source->pos += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

class PngRowReader {
public:
  explicit PngRowReader(std::string_view data) : m_source{data, 0} {
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (m_png)
      m_info = png_create_info_struct(m_png);
  }
  ~PngRowReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Reads the header and sets the output to 8-bit RGBA rows; false for a broken file.
  bool ReadInfo() {
    if (!m_png || !m_info)
      return false;
    if (setjmp(png_jmpbuf(m_png)))
      return false;
    png_set_read_fn(m_png, &m_source, ReadFromMemory);
    png_read_info(m_png, m_info);
    png_set_expand(m_png);
    png_set_strip_16(m_png);
    png_set_gray_to_rgb(m_png);
    png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(m_png, m_info);
    return png_get_rowbytes(m_png, m_info) == std::size_t{Width()} * 4;
  }
  std::uint32_t Width() const { return png_get_image_width(m_png, m_info); }
  std::uint32_t Height() const { return png_get_image_height(m_png, m_info); }
  bool Interlaced() const { return png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE; }

  // Reads every row into `rgba` (one row), hands it over as RGB to `shrinker`.
  bool ReadRows(std::uint8_t* rgba, std::uint8_t* rgb, BoxShrinker& shrinker) {
    if (setjmp(png_jmpbuf(m_png)))
      return false;
    const std::uint32_t height = Height();
    const std::uint32_t width = Width();
    for (std::uint32_t y = 0; y < height; ++y) {
      png_read_row(m_png, rgba, nullptr);
      RgbaRowOverWhite(rgba, rgb, width);
      shrinker.AddRow(rgb);
    }
    png_read_end(m_png, nullptr);
    return true;
  }

private:
  MemorySource m_source;
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

} // namespace

std::optional<PngHeader> ReadPngHeader(std::string_view data) {
  PngReader reader(data);
  if (!reader.Open())
    return std::nullopt;
  // The interlace method is the last byte of the IHDR chunk, which comes first.
  const bool interlaced = data.size() > 28 && data[28] != 0;
  return PngHeader{reader.Image().width, reader.Image().height, interlaced};
}

std::optional<RgbImage> DecodePngShrunk(std::string_view data, std::uint32_t factor, std::uint64_t maxPixels) {
  PngRowReader reader(data);
  if (!reader.ReadInfo() || reader.Interlaced() || reader.Width() == 0 || reader.Height() == 0 ||
      std::uint64_t{reader.Width()} * reader.Height() > maxPixels)
    return std::nullopt;
  std::vector<std::uint8_t> rgba(std::size_t{reader.Width()} * 4);
  std::vector<std::uint8_t> rgb(std::size_t{reader.Width()} * 3);
  BoxShrinker shrinker(reader.Width(), reader.Height(), factor);
  if (!reader.ReadRows(rgba.data(), rgb.data(), shrinker))
    return std::nullopt;
  return shrinker.Take();
}

std::optional<RgbImage> DecodePng(std::string_view data, std::uint64_t maxPixels) {
  PngReader reader(data);
  if (!reader.Open())
    return std::nullopt;
  png_image& png = reader.Image();
  if (std::uint64_t{png.width} * png.height > maxPixels)
    return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  RgbImage image(png.width, png.height);
  const png_color white{255, 255, 255};
  if (png_image_finish_read(&png, &white, image.pixels.data(),
                            static_cast<png_int_32>(image.Stride()), nullptr) == 0)
    return std::nullopt;
  return image;
}

} // namespace brimfold
