#pragma once

#include "images/ImageDecoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

// One JPEG copy to make from a source: the canvas size and the edits.
struct CopySpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::int32_t rotation = -1; // degrees clockwise; other values mean upright
  std::int32_t brightness = 0;
  std::uint32_t quality = 100;

  friend bool operator==(const CopySpec&, const CopySpec&) = default;
};

struct RenderedCopies {
  bool decoded = false; // false: the source is not a readable picture
  // One per copy, in order; nothing where that copy could not be made.
  std::vector<std::optional<std::string>> jpegs;
};

// Decodes the source once (at the scale the largest copy needs) and makes every
// copy from it: bicubic resampling to the canvas before the turn (from an earlier
// copy's pixels when those are still at least twice the size), the source's EXIF
// orientation and the turn in one pass, brightness, baseline JPEG. A pure function
// of its arguments, so it may run on any thread.
// The decode counts against `budget` when one is given (see DecodeImage).
RenderedCopies RenderCopies(std::string_view sourceData, const std::vector<CopySpec>& specs,
                            DecodeBudget* budget = nullptr);

} // namespace brimfold
