#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold {

// The settings from which one page picture is written: where its source is and
// which edits apply. The copy is always rewritten from the source with all of them,
// so edits never accumulate loss.
struct ImageRecord {
  std::string sourcePath;
  std::string outputPath; // empty until a copy is written
  float capFactor = 1.0f; // 1, or 768 / source width for wider sources
  float sizeFactor = 1.0f; // relative to the capped source; the "Size" users edit
  std::uint32_t quality = 100; // JPEG quality 1..100
  std::int32_t rotation = -1; // -1 upright, or 90, 180, 270 degrees clockwise
  std::int32_t brightness = 0; // -100..100, added to the colour components
  std::uint32_t outWidth = 1;
  std::uint32_t outHeight = 1;
  // While thumbnails are on the copy is at the enlarged size; this keeps the size
  // factor it had on the page (0: none, it came with thumbnails).
  float pageSizeFactor = 0.0f;

  friend bool operator==(const ImageRecord&, const ImageRecord&) = default;
};

// Placement sizes in pixels.
inline constexpr std::uint32_t kWidthCap = 768;
inline constexpr std::uint32_t kPageImageWidth = 234;
inline constexpr std::uint32_t kPageImageHeight = 224; // portrait
inline constexpr std::uint32_t kEnlargedImageWidth = 576;
inline constexpr std::uint32_t kEnlargedImageHeight = 432; // portrait
inline constexpr std::uint32_t kThumbnailWidth = 170;
inline constexpr std::uint32_t kThumbnailHeight = 163; // portrait
inline constexpr std::string_view kThumbnailPrefix = "bfth_";

// The name of the page copy of a file name or path: the extension becomes ".jpg",
// and in the file name part every blank, control or punctuation character other than
// "." and "-" becomes "_" (Beach Day!.PNG gives Beach_Day_.jpg).
std::string NormalizeImageName(std::string_view nameOrPath);

// The thumbnail copy's name, or path, of a picture's copy ("lamp.jpg" gives
// "bfth_lamp.jpg", "./shop/lamp.jpg" gives "./shop/bfth_lamp.jpg").
std::string ThumbnailName(std::string_view nameOrPath);
// Whether a file name (or the file name part of a path) begins with the thumbnail
// prefix, ignoring case as picture names do.
bool HasThumbnailPrefix(std::string_view nameOrPath);
// A file name, or a path, without the thumbnail prefix of its file name ("bfth_lamp.jpg"
// gives "lamp.jpg", "./shop/BFTH_lamp.jpg" gives "./shop/lamp.jpg").
std::string WithoutThumbnailPrefix(std::string_view nameOrPath);

// The 2x copy of a page picture for high-density screens is named after its copy with
// "@2x" before the extension ("lamp.jpg" gives "lamp@2x.jpg", "bfth_lamp.jpg" gives
// "bfth_lamp@2x.jpg"). NormalizeImageName never keeps an "@", so no picture's own copy
// can take that name.
std::string HiDpiName(std::string_view name);
// The name of the copy whose 2x copy `name` is ("lamp@2x.jpg" gives "lamp.jpg"); nothing
// for any other name.
std::optional<std::string> HiDpiBaseName(std::string_view name);

// The placeholder pictures that stand in empty slots; they are not the user's pictures.
bool IsPlaceholderPictureName(std::string_view name);

// The size factor that brings `side` (after the cap factor) down to `limit`;
// 1 when it already fits, since pictures are never enlarged.
float FitFactor(std::uint32_t side, std::uint32_t limit, float capFactor);

// 1, or the factor that brings a source wider than the width cap down to it.
float CapFactor(std::uint32_t sourceWidth);

// trunc(side x cap x size), at least 1. Done in double precision on the 32-bit
// factors, so 640 x 0.365625f gives 233 as the placement rules expect.
std::uint32_t ScaledSide(std::uint32_t side, float capFactor, float sizeFactor);
// The size factor with which ScaledSide(side, capFactor, factor) is `scaledSide`.
float FactorForSide(std::uint32_t side, float capFactor, std::uint32_t scaledSide);

} // namespace brimfold
