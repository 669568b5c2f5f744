#include "images/PngDecoder.h"

#include <png.h>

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

} // namespace

std::optional<PngHeader> ReadPngHeader(std::string_view data) {
  PngReader reader(data);
  if (!reader.Open())
    return std::nullopt;
  return PngHeader{reader.Image().width, reader.Image().height};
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
