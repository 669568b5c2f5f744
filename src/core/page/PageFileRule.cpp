#include "page/PageFileRule.h"

#include "base/Paths.h"
#include "images/ImageDecoder.h"

#include <fstream>

namespace brimfold::page {
namespace fs = std::filesystem;

namespace {

// GIF has no decoder here, but pages show it: its signature is enough.
bool IsGif(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[6] = {};
  in.read(head, sizeof head);
  const std::string_view signature(head, static_cast<std::size_t>(in.gcount()));
  return signature == "GIF87a" || signature == "GIF89a";
}

} // namespace

bool MayTakeIntoPage(const fs::path& file, const fs::path& pageFolder) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(file, ec);
  if (ec)
    return false;
  // A file that is not there gives nothing away; its copy fails and is told.
  if (IsWithinFolder(real, fs::weakly_canonical(pageFolder, ec)) || !fs::exists(real, ec))
    return true;
  return ProbeImageFile(real.string()).has_value() || IsGif(real);
}

} // namespace brimfold::page
