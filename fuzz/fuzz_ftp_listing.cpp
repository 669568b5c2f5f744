#include "publish/FtpListing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each line of the input as a line of an MLSD and of a LIST reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    for (auto item : {brimfold::ParseMlsdLine(line), brimfold::ParseListLine(line)})
      if (item) {
        brimfold::ListingDateText(item->date);
        brimfold::IsSafeRemoteName(item->name);
      }
  }
  return 0;
}
