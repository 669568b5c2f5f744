#include "images/CopyRenderer.h"

#include "images/JpegCodec.h"
#include "images/Orientation.h"
#include "images/Resampler.h"

#include <algorithm>

namespace brimfold {
namespace {

bool TurnsSideways(std::int32_t rotation) { return rotation == 90 || rotation == 270; }

int ClampedQuality(std::uint32_t quality) { return static_cast<int>(std::clamp(quality, 1u, 100u)); }

} // namespace

RenderedCopies RenderCopies(std::string_view sourceData, const std::vector<CopySpec>& specs, DecodeBudget* budget) {
  RenderedCopies result;
  result.jpegs.resize(specs.size());
  // The upright size each copy has before its turn decides the decode scale.
  std::uint32_t wantWidth = 1, wantHeight = 1;
  for (const CopySpec& copy : specs) {
    const bool sideways = TurnsSideways(copy.rotation);
    wantWidth = std::max(wantWidth, sideways ? copy.height : copy.width);
    wantHeight = std::max(wantHeight, sideways ? copy.width : copy.height);
  }
  auto decoded = DecodeImage(sourceData, wantWidth, wantHeight, budget);
  if (!decoded)
    return result;
  result.decoded = true;
  // Copies are resampled in the stored orientation; a later, smaller copy starts
  // from an earlier one when that is still at least twice its size (the same rule
  // as the decode scale), which makes a thumbnail beside its enlarged copy cheap.
  std::vector<RgbImage> resampled(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const CopySpec& copy = specs[i];
    if (std::uint64_t{copy.width} * copy.height > kMaxImagePixels || copy.width == 0 ||
        copy.height == 0)
      continue;
    const Orientation turn = decoded->info.orientation.Then(Orientation::Clockwise(copy.rotation));
    const std::uint32_t width = turn.SwapsSides() ? copy.height : copy.width;
    const std::uint32_t height = turn.SwapsSides() ? copy.width : copy.height;
    const RgbImage* from = &decoded->pixels;
    for (std::size_t j = 0; j < i; ++j) {
      const RgbImage& earlier = resampled[j];
      if (!earlier.Empty() && earlier.width >= 2ull * width && earlier.height >= 2ull * height &&
          earlier.width < from->width)
        from = &earlier;
    }
    // A decoder that scales to the size asked for (libwebp) leaves nothing to resample.
    resampled[i] = from->width == width && from->height == height ? *from : Resample(*from, width, height);
    RgbImage canvas = turn.IsIdentity() ? resampled[i] : turn.Apply(resampled[i]);
    AdjustBrightness(canvas, std::clamp(copy.brightness, -255, 255));
    result.jpegs[i] = EncodeJpeg(canvas, ClampedQuality(copy.quality));
  }
  return result;
}

} // namespace brimfold
