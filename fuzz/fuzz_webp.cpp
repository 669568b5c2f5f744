#include "images/WebpDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Still pictures at full size and scaled, and animations' first frames, with a
// small pixel limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto header = brimfold::ReadWebpHeader(bytes)) {
    brimfold::DecodeWebp(bytes, 1, 1, 4'000'000);
    brimfold::DecodeWebp(bytes, header->width, header->height, 4'000'000);
  }
  return 0;
}
