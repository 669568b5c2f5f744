#pragma once

#include <string>
#include <vector>

namespace brimfold {

// The file name extensions of the photos Brimfold reads (JPEG, PNG, BMP and its RLE
// form, HEIC/HEIF, AVIF and WebP), with their dots, in this order; compared without
// regard to case. The lists of the add dialog and the shell completion show these.
const std::vector<std::string>& ImageExtensions();
// Index of the name's extension in ImageExtensions(), or -1.
int ImageExtensionIndex(const std::string& fileName);

} // namespace brimfold
