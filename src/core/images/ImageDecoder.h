#pragma once

#include "images/DecodeBudget.h"
#include "images/Orientation.h"
#include "images/RgbImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

// The extensions of the picture files the decoders read (phone formats, GIF and TIFF
// after the classic ten), in the order the picture lists show them; compared without regard to case.
const std::vector<std::string>& PictureExtensions();
bool HasPictureExtension(std::string_view fileName);

// Heif holds both HEIC and AVIF: one container, read by one library.
enum class ImageFormat { Jpeg, Png, Bmp, Heif, Webp, Gif, Tiff };

// What the header of a picture file says. Width and height are those of the upright
// picture: a photo stored sideways with an EXIF orientation reports its sides
// exchanged.
struct SourceInfo {
  ImageFormat format = ImageFormat::Jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Makes the stored picture upright.
  Orientation orientation;
};

// The format is told by the file's first bytes, not by its name.
std::optional<SourceInfo> ProbeImage(std::string_view data);
// Reads only as much of the file as the header needs, when it can.
std::optional<SourceInfo> ProbeImageFile(const std::string& path);

// A decoded picture as stored (a GIF's first frame), shrunk where it is cheap (DCT
// scaling for JPEG, block averaging otherwise) but never below twice the wanted
// upright size, so the bicubic pass that follows keeps its quality. A still WebP comes at the wanted size
// itself: libwebp's scaler averages areas, which needs no such margin.
struct DecodedImage {
  SourceInfo info;
  RgbImage pixels; // stored orientation; apply info.orientation to make it upright
};

// Nothing for a file that is not a picture, is broken, or has more than
// kMaxImagePixels pixels. With a budget the decode first reserves the memory it
// will hold (waiting for other decodes to give theirs back) and throws
// std::bad_alloc when it alone would need more than the whole budget. A PNG that is
// not interlaced is decoded row by row into the shrink and needs little.
std::optional<DecodedImage> DecodeImage(std::string_view data, std::uint32_t uprightWidth,
                                        std::uint32_t uprightHeight, DecodeBudget* budget = nullptr);

} // namespace brimfold
