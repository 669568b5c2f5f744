#include "images/ImageDecoder.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "images/BmpDecoder.h"
#include "images/GifDecoder.h"
#include "images/HeifDecoder.h"
#include "images/JpegCodec.h"
#include "images/PngDecoder.h"
#include "images/Resampler.h"
#include "images/TiffDecoder.h"
#include "images/WebpDecoder.h"

#include <algorithm>
#include <fstream>

namespace brimfold {
namespace {

std::optional<ImageFormat> Sniff(std::string_view data) {
  if (data.size() >= 3 && data.substr(0, 3) == "\xFF\xD8\xFF")
    return ImageFormat::Jpeg;
  if (data.size() >= 8 && data.substr(0, 8) == "\x89PNG\r\n\x1A\n")
    return ImageFormat::Png;
  if (data.size() >= 2 && data.substr(0, 2) == "BM")
    return ImageFormat::Bmp;
  if (LooksLikeWebp(data))
    return ImageFormat::Webp;
  if (LooksLikeHeif(data))
    return ImageFormat::Heif;
  if (LooksLikeGif(data))
    return ImageFormat::Gif;
  if (LooksLikeTiff(data))
    return ImageFormat::Tiff;
  return std::nullopt;
}

// The upright target in the stored orientation.
std::pair<std::uint32_t, std::uint32_t> StoredSize(const SourceInfo& info, std::uint32_t width, std::uint32_t height) {
  if (info.orientation.SwapsSides())
    return {height, width};
  return {width, height};
}

// The stored size wanted from the decoder: twice the upright target, in the
// stored orientation.
std::pair<std::uint32_t, std::uint32_t> StoredMinimum(const SourceInfo& info, std::uint32_t width,
                                                      std::uint32_t height) {
  auto twice = [](std::uint32_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(2ull * v, 0xFFFFFFFFu)); };
  return StoredSize(info, twice(width), twice(height));
}

// How many times the stored picture may shrink and keep at least the minimum.
std::uint32_t ShrinkFactor(std::uint32_t width, std::uint32_t height, std::uint32_t minWidth, std::uint32_t minHeight) {
  // The tighter side decides: 4000x3000 with a minimum of 800x800 gives min(5, 3) = 3. The inner
  // maxima avoid a division by zero; the outer one turns the 0 of a picture already below the
  // minimum into 1.
  return std::max(1u, std::min(width / std::max(minWidth, 1u), height / std::max(minHeight, 1u)));
}

// The bytes a decode holds at its peak: the decoded pixels (a JPEG's at its DCT
// scale, a row-decoded PNG's one row and the shrunk result) and the shrunk copy.
std::uint64_t DecodeBytes(std::string_view data, const SourceInfo& info, std::uint32_t minWidth,
                          std::uint32_t minHeight) {
  const std::uint64_t width = info.orientation.SwapsSides() ? info.height : info.width;
  const std::uint64_t height = info.orientation.SwapsSides() ? info.width : info.height;
  const std::uint64_t factor = ShrinkFactor(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                            minWidth, minHeight);
  const std::uint64_t shrunk = ((width + factor - 1) / factor) * ((height + factor - 1) / factor) * 3;
  switch (info.format) {
  case ImageFormat::Jpeg: {
    std::uint64_t scale = 8;
    while (scale > 1 && ((width + scale - 1) / scale < minWidth || (height + scale - 1) / scale < minHeight))
      scale /= 2;
    return ((width + scale - 1) / scale) * ((height + scale - 1) / scale) * 3;
  }
  case ImageFormat::Png: {
    auto header = ReadPngHeader(data);
    if (header && !header->interlaced && factor > 1)
      return width * 7 + shrunk;
    return width * height * 3 + shrunk;
  }
  case ImageFormat::Webp: return shrunk * 4 / 3 + shrunk;
  case ImageFormat::Bmp:
    // Rows, run-length ones included, go straight into the shrink.
    if (factor > 1)
      return width * 3 + shrunk;
    break;
  case ImageFormat::Tiff: {
    // A band of RGBA rows, libtiff's buffer of the same strips or tiles (up to 16 bits
    // a sample), a row of RGB and the shrink.
    auto header = ReadTiffHeader(data);
    if (header)
      return width * header->bandRows * 12 + width * 3 + shrunk;
    break;
  }
  case ImageFormat::Heif:
  case ImageFormat::Gif: break;
  }
  return width * height * 4 + shrunk;
}

} // namespace

const std::vector<std::string>& PictureExtensions() {
  // GIF and the scanners' TIFF come last, so the indices of the others stay put.
  static const std::vector<std::string> extensions{".bmp", ".jpg",  ".jpeg", ".jpe",  ".jfif", ".jff",
                                                   ".jif", ".jtf",  ".rle",  ".png",  ".heic", ".heif",
                                                   ".avif", ".webp", ".gif", ".tif",  ".tiff"};
  return extensions;
}

bool HasPictureExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos)
    return false;
  const std::string_view extension = fileName.substr(dot);
  return std::any_of(PictureExtensions().begin(), PictureExtensions().end(),
                     [&](const std::string& known) { return EqualsIgnoringCase(known, extension); });
}

std::optional<SourceInfo> ProbeImage(std::string_view data) {
  auto format = Sniff(data);
  if (!format)
    return std::nullopt;
  SourceInfo info;
  info.format = *format;
  switch (*format) {
  case ImageFormat::Jpeg: {
    auto header = ReadJpegHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    info.orientation = Orientation::FromExif(header->exifOrientation);
    break;
  }
  case ImageFormat::Png: {
    auto header = ReadPngHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    break;
  }
  case ImageFormat::Bmp: {
    auto header = ReadBmpHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    break;
  }
  case ImageFormat::Heif: {
    auto header = ReadHeifHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    break;
  }
  case ImageFormat::Webp: {
    auto header = ReadWebpHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    break;
  }
  case ImageFormat::Gif: {
    auto header = ReadGifHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    break;
  }
  case ImageFormat::Tiff: {
    auto header = ReadTiffHeader(data);
    if (!header)
      return std::nullopt;
    info.width = header->width;
    info.height = header->height;
    info.orientation = Orientation::FromExif(header->orientation);
    break;
  }
  }
  if (info.orientation.SwapsSides())
    std::swap(info.width, info.height);
  return info;
}

std::optional<SourceInfo> ProbeImageFile(const std::string& path) {
  // The picture copies this program writes carry no metadata: their header is in the
  // first few KiB. A camera's (with an EXIF block and its preview) almost always fits
  // in the first 128 KiB; a file whose header does not is read whole.
  constexpr std::size_t kSmallHead = 8 * 1024;
  constexpr std::size_t kHead = 128 * 1024;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string head;
  for (std::size_t size : {kSmallHead, kHead}) {
    const std::size_t had = head.size();
    head.resize(size);
    in.read(head.data() + had, static_cast<std::streamsize>(size - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    if (auto info = ProbeImage(head); info || head.size() < size)
      return info;
  }
  auto whole = ReadWholeFile(path);
  return whole ? ProbeImage(*whole) : std::nullopt;
}

std::optional<DecodedImage> DecodeImage(std::string_view data, std::uint32_t uprightWidth,
                                        std::uint32_t uprightHeight, DecodeBudget* budget) {
  auto info = ProbeImage(data);
  if (!info || std::uint64_t{info->width} * info->height > kMaxImagePixels)
    return std::nullopt;
  const auto [minWidth, minHeight] = StoredMinimum(*info, uprightWidth, uprightHeight);
  std::optional<DecodeBudget::Grant> grant;
  if (budget)
    grant.emplace(budget->Reserve(DecodeBytes(data, *info, minWidth, minHeight)));
  const std::uint32_t storedWidth = info->orientation.SwapsSides() ? info->height : info->width;
  const std::uint32_t storedHeight = info->orientation.SwapsSides() ? info->width : info->height;
  const std::uint32_t shrink = ShrinkFactor(storedWidth, storedHeight, minWidth, minHeight);
  std::optional<RgbImage> pixels;
  switch (info->format) {
  case ImageFormat::Jpeg: pixels = DecodeJpeg(data, minWidth, minHeight); break;
  case ImageFormat::Png:
    // Rows straight into the shrink where the file allows; an interlaced one is whole first.
    pixels = shrink > 1 ? DecodePngShrunk(data, shrink) : std::nullopt;
    if (!pixels)
      pixels = DecodePng(data);
    break;
  case ImageFormat::Bmp: pixels = shrink > 1 ? DecodeBmpShrunk(data, shrink) : DecodeBmp(data); break;
  case ImageFormat::Heif: pixels = DecodeHeif(data); break;
  case ImageFormat::Webp: {
    // libwebp scales while it decodes with an area filter, which needs no margin for
    // a bicubic pass after it: the picture comes at the wanted size itself.
    const auto [wantWidth, wantHeight] = StoredSize(*info, uprightWidth, uprightHeight);
    pixels = DecodeWebp(data, wantWidth, wantHeight);
    break;
  }
  case ImageFormat::Gif: pixels = DecodeGif(data); break;
  case ImageFormat::Tiff: pixels = DecodeTiff(data, shrink); break;
  }
  if (!pixels)
    return std::nullopt;
  if (info->format != ImageFormat::Jpeg) {
    const std::uint32_t factor = ShrinkFactor(pixels->width, pixels->height, minWidth, minHeight);
    if (factor > 1)
      pixels = BoxShrink(*pixels, factor);
  }
  return DecodedImage{*info, std::move(*pixels)};
}

} // namespace brimfold
