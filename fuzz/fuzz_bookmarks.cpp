#include "publish/BookmarkFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

// Each line of the input as a line of the bookmark file; a record read is written again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    auto read = brimfold::ReadBookmarkLine(line);
    if (const auto* record = std::get_if<brimfold::ServerBookmark>(&read))
      brimfold::FormatBookmarkLine(*record);
  }
  return 0;
}
