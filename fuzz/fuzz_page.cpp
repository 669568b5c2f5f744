#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/PageFile.h"
#include "page/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A page file's bytes as the program reads them (encoding, depth check, parse), then
// written and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = brimfold::page::DecodePageBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!text || text->find('\0') != std::string::npos ||
      brimfold::page::TagNestingDepth(*text, brimfold::page::kMaxPageDepth) > brimfold::page::kMaxPageDepth)
    return 0;
  const brimfold::page::Document doc = brimfold::page::Document::Parse(*text);
  const std::string written = brimfold::page::Serialize(doc);
  brimfold::page::Document::Parse(written);
  return 0;
}
