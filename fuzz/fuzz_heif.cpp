#include "images/HeifDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// HEIC and AVIF: our use of libheif (header, primary image, planes, alpha) with a
// small pixel limit, since the fuzzer looks for memory errors, not big pictures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (brimfold::ReadHeifHeader(bytes))
    brimfold::DecodeHeif(bytes, 4'000'000);
  return 0;
}
