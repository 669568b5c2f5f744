#include "page/ImageSidecar.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A sidecar's text; every line read is written and read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const brimfold::page::SidecarLine& line : brimfold::page::ParseImageSidecar(text).lines) {
    auto back = brimfold::page::ParseSidecarLine(brimfold::page::FormatSidecarLine(line));
    if (!back || !(*back == line))
      __builtin_trap();
  }
  return 0;
}
