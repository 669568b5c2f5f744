/*
 * Makes test pictures in memory and moves them to and from disk. JPEG and PNG pixels go through
 * real encoders, while the EXIF block, the bare PNG header and the bitmap are assembled byte by
 * byte with Put16 and Put32. That allows headers whose claims no data backs up. Metadata is set by
 * running the exiv2 command on a file already written.
 */
#include "TestPictures.h"

#include "images/JpegCodec.h"

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawnp so that the child runs with this process's environment.
extern char** environ;
#include <iterator>
#include <png.h>
#include <zlib.h>
#include <stdexcept>

namespace brimfold::test {
namespace {

// Appends the low 16 bits of v; higher bits are masked away.
void Put16(std::string& s, std::uint32_t v, bool bigEndian = false) {
  if (bigEndian) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  } else {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
  }
}
// Splits the value into two halves in the chosen order: 0x01020304 is appended as 04 03 02 01, or
// as 01 02 03 04 when big-endian.
void Put32(std::string& s, std::uint32_t v, bool bigEndian = false) {
  if (bigEndian) {
    Put16(s, v >> 16, true);
    Put16(s, v & 0xFFFF, true);
  } else {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
  }
}

} // namespace

RgbImage PatternImage(std::uint32_t width, std::uint32_t height) {
  RgbImage image(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 3;
      // Red runs from 0 at the left edge to 255 at the right, and green does the same downwards.
      // The max avoids a division by zero for a picture one pixel wide or high.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
      // Blue forms a checkerboard of 7 by 5 pixel cells: (7, 0) gives 200, (7, 5) gives 40 again.
      p[2] = ((x / 7 + y / 5) % 2) ? 200 : 40;
    }
  return image;
}

RgbImage SolidImage(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b) {
  RgbImage image(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
  }
  return image;
}

std::string JpegBytes(const RgbImage& image, int quality, int exifOrientation) {
  auto jpeg = EncodeJpeg(image, quality);
  if (!jpeg)
    throw std::runtime_error("cannot encode the test JPEG");
  // Zero means no EXIF block at all, which differs from writing orientation 1.
  if (exifOrientation == 0)
    return *jpeg;
  // "Exif\0\0", a big-endian TIFF header, IFD0 with one SHORT entry 0x0112.
  std::string tiff = "MM";
  Put16(tiff, 42, true);
  // The directory starts at offset 8, straight after this header.
  Put32(tiff, 8, true);
  Put16(tiff, 1, true);
  Put16(tiff, 0x0112, true);
  Put16(tiff, 3, true);
  Put32(tiff, 1, true);
  // The value field is four bytes wide. A big-endian SHORT fills the first two, and the next line
  // pads the rest.
  Put16(tiff, static_cast<std::uint32_t>(exifOrientation), true);
  Put16(tiff, 0, true);
  Put32(tiff, 0, true); // no next IFD
  // The explicit length of 6 keeps the two zero bytes, where a plain literal would end after
  // "Exif".
  std::string payload = std::string("Exif\0\0", 6) + tiff;
  std::string app1 = "\xFF\xE1";
  // The segment length counts its own two bytes: 6 bytes of identifier and 26 of TIFF data give
  // 34.
  Put16(app1, static_cast<std::uint32_t>(payload.size() + 2), true);
  app1 += payload;
  // The segment goes between the two-byte start marker and the rest of the encoder's output.
  return jpeg->substr(0, 2) + app1 + jpeg->substr(2);
}

std::string PngBytes(const RgbImage& image, std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{image.width} * image.height * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
    rgba.insert(rgba.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                image.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
    rgba.push_back(alpha);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes the data.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("cannot size the test PNG");
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("cannot encode the test PNG");
  out.resize(size);
  return out;
}

// The checksum is real although no image data follows, so a test can claim a huge size at the cost
// of a few bytes.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "IHDR";
  Put32(chunk, width, true);
  Put32(chunk, height, true);
  chunk += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
  std::string out = "\x89PNG\r\n\x1A\n";
  // The length covers the 13 data bytes but not the chunk type, whereas the checksum below covers
  // both.
  Put32(out, 13, true);
  out += chunk;
  Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()),
                                              static_cast<uInt>(chunk.size()))),
        true);
  return out;
}

std::string BmpBytes(std::int32_t width, std::int32_t height, std::uint16_t bits,
                     std::uint32_t compression, const std::vector<std::uint8_t>& palette,
                     const std::vector<std::uint8_t>& data) {
  // Pixel data follows the 14-byte file header, the 40-byte info header and the palette. A palette
  // of two four-byte entries gives offset 62.
  const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size());
  std::string out = "BM";
  Put32(out, static_cast<std::uint32_t>(offset + data.size()));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  // The cast keeps the bit pattern, so a negative height, which marks a top-down bitmap, reaches
  // the file intact.
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, compression);
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(palette.size() / 4));
  Put32(out, 0);
  out.append(palette.begin(), palette.end());
  out.append(data.begin(), data.end());
  return out;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also shows here, because writing to an unopened stream leaves it in a failed
  // state.
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an exception.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetMetadata(const std::filesystem::path& path, const std::vector<std::string>& commands) {
  std::vector<std::string> args{"exiv2", "-q"};
  // No shell is involved, so each command stays one argument, blanks and quotes included.
  for (const std::string& command : commands) args.push_back("-M" + command);
  args.push_back(path.string());
  std::vector<char*> argv;
  // These pointers refer into args, which must not change from here until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  // The wait runs only after a successful spawn, and the exit code is read only if the child
  // exited normally.
  if (posix_spawnp(&pid, "exiv2", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("exiv2 could not set the metadata of " + path.string());
}

} // namespace brimfold::test
