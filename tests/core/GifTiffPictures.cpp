/*
 * Builds GIF and TIFF files as byte strings from RGB pictures, so that tests can feed decoders
 * freshly encoded data. GIF output flows through a write callback straight into the returned
 * string, while TIFF output passes through a temporary file that is read back and deleted. Library
 * calls wrapped in Check throw on failure, naming the step that failed.
 */
#include "GifTiffPictures.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace brimfold::test {
namespace {

// giflib calls this for its output. UserData is the string pointer given to EGifOpen, and
// returning the full length reports that nothing was left unwritten.
int WriteToString(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

void Check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(what);
}

using Colour = std::array<std::uint8_t, 3>;

} // namespace

// Frames are written one after another, each with its own palette built from the colours it uses.
// There must be at least one frame, since the first supplies the default canvas size.
std::string GifBytes(const std::vector<RgbImage>& frames, const GifOptions& options) {
  std::string bytes;
  int error = 0;
  // The handle keeps the address of bytes, so the string must stay in place until EGifCloseFile
  // has run.
  GifFileType* gif = EGifOpen(&bytes, WriteToString, &error);
  Check(gif != nullptr, "EGifOpen");
  // Selects GIF89a, the version that has the graphics control extension. It must come before the
  // screen descriptor, because the version stamp is written with it.
  EGifSetGifVersion(gif, true);
  const RgbImage& first = frames.front();
  const int canvasWidth = static_cast<int>(options.canvasWidth ? options.canvasWidth : first.width);
  const int canvasHeight = static_cast<int>(options.canvasHeight ? options.canvasHeight : first.height);
  Check(EGifPutScreenDesc(gif, canvasWidth, canvasHeight, 8, 0, nullptr) == GIF_OK, "screen");
  bool firstFrame = true;
  for (const RgbImage& frame : frames) {
    // The map drops duplicate colours and sorts the rest. The see-through colour is entered even
    // if the frame never uses it, so it counts towards the 256.
    std::map<Colour, int> indices;
    if (options.transparent)
      indices.emplace(*options.transparent, 0);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 3)
      indices.emplace(Colour{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]}, 0);
    Check(indices.size() <= 256, "at most 256 colours a frame");
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    int next = 0;
    // Palette positions follow the map's order: with blue (0,0,255) and red (255,0,0), blue gets 0
    // and red gets 1. The index is stored back for the pixel lookup below.
    for (auto& [colour, index] : indices) {
      index = next;
      map->Colors[next++] = GifColorType{colour[0], colour[1], colour[2]};
    }
    if (options.transparent) {
      // A graphics control extension applies to the image that follows it, so it is written before
      // each frame's descriptor.
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, indices.at(*options.transparent)};
      GifByteType extension[4];
      const std::size_t length = EGifGCBToExtension(&control, extension);
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK, "gcb");
    }
    // Interlacing and the offset apply to the first frame only; later frames are sequential and
    // start at 0,0.
    const bool interlaced = options.interlaced && firstFrame;
    Check(EGifPutImageDesc(gif, firstFrame ? static_cast<int>(options.left) : 0,
                           firstFrame ? static_cast<int>(options.top) : 0, static_cast<int>(frame.width),
                           static_cast<int>(frame.height), interlaced, map) == GIF_OK,
          "image");
    // giflib has made its own copy of the palette by now, so this one can go.
    GifFreeMapObject(map);
    std::vector<int> rows;
    if (interlaced) {
      // giflib writes lines in the order given, so the four interlace passes are laid out here.
      // Ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < static_cast<int>(frame.height); y += step)
          rows.push_back(y);
    } else {
      for (int y = 0; y < static_cast<int>(frame.height); ++y)
        rows.push_back(y);
    }
    std::vector<GifPixelType> line(frame.width);
    for (int y : rows) {
      const std::uint8_t* p = frame.Row(static_cast<std::uint32_t>(y));
      for (std::uint32_t x = 0; x < frame.width; ++x)
        line[x] = static_cast<GifPixelType>(indices.at(Colour{p[x * 3], p[x * 3 + 1], p[x * 3 + 2]}));
      Check(EGifPutLine(gif, line.data(), static_cast<int>(frame.width)) == GIF_OK, "line");
    }
    firstFrame = false;
  }
  // Closing writes the trailer, so bytes is complete only after this.
  Check(EGifCloseFile(gif, &error) == GIF_OK, "close");
  return bytes;
}

// The process id in the file name keeps test processes running side by side apart. Calls within
// one process share the name, so they must not overlap.
std::string TiffBytes(const RgbImage& image, const TiffOptions& options) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("brimfold-fixture-" + std::to_string(getpid()) + ".tif");
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  Check(tiff != nullptr, "TIFFOpen");
  const bool alpha = options.alpha != 255;
  const std::uint16_t colours = options.grey ? 1 : 3;
  // Gives 1 for grey, 2 for grey with alpha, 3 for RGB and 4 for RGB with alpha.
  const auto samples = static_cast<std::uint16_t>(colours + (alpha ? 1 : 0));
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, options.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, options.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, options.compression);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(options.orientation));
  if (alpha) {
    // Declares the additional sample as opacity with colours that are not premultiplied.
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const std::size_t bytesPerSample = options.bitsPerSample / 8;
  // Returns one row of interleaved samples, used by both the strip and the tile layout.
  auto row = [&](std::uint32_t y) {
    std::vector<std::uint8_t> out(std::size_t{image.width} * samples * bytesPerSample);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.Row(y) + x * 3;
      std::array<std::uint8_t, 4> values{p[0], p[1], p[2], options.alpha};
      // Alpha moves to second place because only the first samples values are written. A pixel
      // (10, 20, 60) becomes grey 30.
      if (options.grey)
        values = {static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3), options.alpha, 0, 0};
      // Repeating the byte makes a 16-bit sample the same in either byte order: 0x12 becomes
      // 0x1212.
      for (std::uint16_t s = 0; s < samples; ++s)
        for (std::size_t b = 0; b < bytesPerSample; ++b)
          out[(std::size_t{x} * samples + s) * bytesPerSample + b] = values[s]; // 16 bits: v * 257
    }
    return out;
  };
  if (options.layout == TiffLayout::Strips) {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16u);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      std::vector<std::uint8_t> line = row(y);
      Check(TIFFWriteScanline(tiff, line.data(), y, 0) == 1, "scanline");
    }
  } else {
    constexpr std::uint32_t kTile = 32;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    const std::size_t pixelBytes = samples * bytesPerSample;
    std::vector<std::uint8_t> tile(kTile * kTile * pixelBytes);
    for (std::uint32_t ty = 0; ty < image.height; ty += kTile)
      for (std::uint32_t tx = 0; tx < image.width; tx += kTile) {
        // The buffer is reused, so without clearing it an edge tile would carry the previous
        // tile's pixels in its padding. In a picture 40 wide, the second tile column has 8 real
        // columns and 24 of padding.
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t y = ty; y < std::min(image.height, ty + kTile); ++y) {
          std::vector<std::uint8_t> line = row(y);
          // Copies the part of the row inside this tile. With tx 32 and ty 0, pixel (33, 2) lands
          // at index 2 * 32 + 1 = 65.
          for (std::uint32_t x = tx; x < std::min(image.width, tx + kTile); ++x)
            std::copy_n(line.begin() + static_cast<std::ptrdiff_t>(x * pixelBytes), pixelBytes,
                        tile.begin() + static_cast<std::ptrdiff_t>(((y - ty) * kTile + (x - tx)) * pixelBytes));
        }
        Check(TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0) > 0, "tile");
      }
  }
  // Closing flushes the remaining data and the directory, so the file can be read back only
  // afterwards.
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

} // namespace brimfold::test
