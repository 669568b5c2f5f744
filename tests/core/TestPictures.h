#pragma once

#include "images/RgbImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brimfold::test {

// A picture with smooth gradients and a few hard edges, the same for the same size.
RgbImage PatternImage(std::uint32_t width, std::uint32_t height);
RgbImage SolidImage(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b);

// A JPEG of the picture; with an orientation, a minimal EXIF block carrying it is
// put right after the start marker.
std::string JpegBytes(const RgbImage& image, int quality = 90, int exifOrientation = 0);
// An RGBA PNG; `alpha` gives every pixel's opacity.
std::string PngBytes(const RgbImage& image, std::uint8_t alpha = 255);
// A PNG header (signature and IHDR only) claiming the given size.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height);
// A bitmap from its info header fields, palette and pixel data.
std::string BmpBytes(std::int32_t width, std::int32_t height, std::uint16_t bits,
                     std::uint32_t compression, const std::vector<std::uint8_t>& palette,
                     const std::vector<std::uint8_t>& data);

// Sets metadata fields of a picture file with the exiv2 command, one "-M" command each
// ("set Xmp.dc.description lang=x-default A red lamp"); throws when exiv2 fails.
void SetMetadata(const std::filesystem::path& path, const std::vector<std::string>& commands);

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

} // namespace brimfold::test
