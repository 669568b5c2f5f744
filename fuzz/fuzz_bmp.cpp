/*
 * Passes the fuzzer's bytes to the BMP header reader and decodes them only when that accepts them.
 */
#include "images/BmpDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (brimfold::ReadBmpHeader(bytes))
    brimfold::DecodeBmp(bytes, 4'000'000);
  return 0;
}
