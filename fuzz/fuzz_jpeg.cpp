#include "images/JpegCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Small pixel limit: the fuzzer looks for memory errors, not for big pictures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  brimfold::ReadExifOrientation(bytes);
  if (auto header = brimfold::ReadJpegHeader(bytes)) {
    brimfold::DecodeJpeg(bytes, 1, 1, 4'000'000);
    brimfold::DecodeJpeg(bytes, header->width, header->height, 4'000'000);
  }
  return 0;
}
