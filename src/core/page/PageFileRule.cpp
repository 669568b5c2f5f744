#include "page/PageFileRule.h"

#include "base/Paths.h"
#include "images/ImageDecoder.h"

namespace brimfold::page {
namespace fs = std::filesystem;

bool MayTakeIntoPage(const fs::path& file, const fs::path& pageFolder) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(file, ec);
  if (ec)
    return false;
  // A file that is not there gives nothing away; its copy fails and is told.
  if (IsWithinFolder(real, fs::weakly_canonical(pageFolder, ec)) || !fs::exists(real, ec))
    return true;
  return ProbeImageFile(real.string()).has_value();
}

} // namespace brimfold::page
