#include "images/JpegCodec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <csetjmp>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace brimfold {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return; we jump
// back to the setjmp in the function that owns the codec. Only C objects live
// between the setjmp and the jump, so no destructor is skipped.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated = false;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  // A file that ends early decodes as grey; treat it as broken rather than show it.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
    manager->truncated = true;
}

// Destroy the codec however its function is left: a return, the error jump back to
// the setjmp, or an exception such as bad_alloc while the picture is filled in.
// Declared before the setjmp, so the jump skips no destructor. Destroying a codec
// that was never created is a no-op.
struct DecompressGuard {
  jpeg_decompress_struct& cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(&cinfo); }
};

struct CompressGuard {
  jpeg_compress_struct& cinfo;
  unsigned char*& buffer; // the memory destination's output, ours to free
  ~CompressGuard() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

void InstallErrorManager(ErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = OnError;
  manager.pub.emit_message = OnMessage;
}

std::uint16_t Read16(const unsigned char* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t Read32(const unsigned char* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                      std::uint32_t{p[2]} << 8 | p[3])
                   : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[1]} << 8 | p[0]);
}

// The orientation tag (0x0112) of IFD0 in an EXIF block ("Exif\0\0" + TIFF).
int OrientationFromExif(const unsigned char* data, std::size_t size) {
  if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0)
    return 1;
  const unsigned char* tiff = data + 6;
  const std::size_t tiffSize = size - 6;
  bool bigEndian;
  if (std::memcmp(tiff, "MM\0*", 4) == 0)
    bigEndian = true;
  else if (std::memcmp(tiff, "II*\0", 4) == 0)
    bigEndian = false;
  else
    return 1;
  const std::uint32_t ifd = Read32(tiff + 4, bigEndian);
  if (ifd > tiffSize - 2)
    return 1;
  const std::uint16_t count = Read16(tiff + ifd, bigEndian);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
    if (entry + 12 > tiffSize)
      break;
    if (Read16(tiff + entry, bigEndian) != 0x0112)
      continue;
    // SHORT, count 1: the value sits in the first two bytes of the value field.
    if (Read16(tiff + entry + 2, bigEndian) != 3)
      return 1;
    const int value = Read16(tiff + entry + 8, bigEndian);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

const unsigned char* Bytes(std::string_view data) {
  return reinterpret_cast<const unsigned char*>(data.data());
}

} // namespace

int ReadExifOrientation(std::string_view jpeg) {
  const unsigned char* p = Bytes(jpeg);
  const std::size_t size = jpeg.size();
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
    return 1;
  std::size_t pos = 2;
  while (pos + 4 <= size) {
    if (p[pos] != 0xFF)
      return 1;
    const unsigned char marker = p[pos + 1];
    if (marker == 0xFF) { // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) // start of scan, end of image
      return 1;
    const std::size_t length = Read16(p + pos + 2, true);
    if (length < 2 || pos + 2 + length > size)
      return 1;
    if (marker == 0xE1) {
      int value = OrientationFromExif(p + pos + 4, length - 2);
      if (value != 1)
        return value;
    }
    pos += 2 + length;
  }
  return 1;
}

std::optional<JpegHeader> ReadJpegHeader(std::string_view data) {
  if (data.size() < 4)
    return std::nullopt;
  jpeg_decompress_struct cinfo{};
  ErrorManager errors;
  cinfo.err = &errors.pub;
  InstallErrorManager(errors);
  JpegHeader header;
  DecompressGuard guard{cinfo};
  if (setjmp(errors.jump))
    return std::nullopt;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, Bytes(data), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  header.width = cinfo.image_width;
  header.height = cinfo.image_height;
  header.progressive = cinfo.progressive_mode != 0;
  if (header.width == 0 || header.height == 0)
    return std::nullopt;
  header.exifOrientation = ReadExifOrientation(data);
  return header;
}

std::optional<RgbImage> DecodeJpeg(std::string_view data, std::uint32_t minWidth,
                                   std::uint32_t minHeight, std::uint64_t maxPixels) {
  if (data.size() < 4)
    return std::nullopt;
  jpeg_decompress_struct cinfo{};
  ErrorManager errors;
  cinfo.err = &errors.pub;
  InstallErrorManager(errors);
  // All three outlive the jump.
  RgbImage image;
  std::vector<std::uint8_t> cmykRow;
  DecompressGuard guard{cinfo};
  if (setjmp(errors.jump))
    return std::nullopt;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, Bytes(data), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
      std::uint64_t{cinfo.image_width} * cinfo.image_height > maxPixels)
    return std::nullopt;
  // Largest shrink first: 1/8, 2/8, ... until the picture is big enough.
  cinfo.scale_denom = 8;
  for (unsigned num = 1; num <= 8; ++num) {
    cinfo.scale_num = num;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width >= minWidth && cinfo.output_height >= minHeight)
      break;
  }
  // CMYK and YCCK come out as CMYK and are converted below; everything else as RGB.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  image.width = cinfo.output_width;
  image.height = cinfo.output_height;
  image.pixels.resize(image.Stride() * image.height);
  if (cmyk)
    cmykRow.resize(std::size_t{image.width} * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* dst = image.Row(cinfo.output_scanline);
    JSAMPROW row = cmyk ? cmykRow.data() : dst;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      // Adobe writes inverted CMYK, so the usual reading is c * k / 255.
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const unsigned k = row[x * 4 + 3];
        dst[x * 3] = static_cast<std::uint8_t>(row[x * 4] * k / 255);
        dst[x * 3 + 1] = static_cast<std::uint8_t>(row[x * 4 + 1] * k / 255);
        dst[x * 3 + 2] = static_cast<std::uint8_t>(row[x * 4 + 2] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  if (errors.truncated)
    return std::nullopt;
  return image;
}

std::optional<std::string> EncodeJpeg(const RgbImage& image, int quality) {
  if (image.Empty())
    return std::nullopt;
  jpeg_compress_struct cinfo{};
  ErrorManager errors;
  cinfo.err = &errors.pub;
  InstallErrorManager(errors);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  CompressGuard guard{cinfo, buffer};
  if (setjmp(errors.jump))
    return std::nullopt;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg does not write through the row pointer; its type lacks const.
    JSAMPROW row = const_cast<JSAMPROW>(image.Row(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return std::string(reinterpret_cast<const char*>(buffer), size);
}

} // namespace brimfold
