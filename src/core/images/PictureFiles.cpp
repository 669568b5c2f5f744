#include "images/PictureFiles.h"

#include "base/AsciiCase.h"

namespace brimfold {

const std::vector<std::string>& ImageExtensions() {
  // Phone formats, GIF and the scanners' TIFF come after the classic ten, so the indices of those stay put.
  static const std::vector<std::string> extensions{".bmp",  ".jpg",  ".jpeg", ".jpe",  ".jfif", ".jff",
                                                   ".jif",  ".jtf",  ".rle",  ".png",  ".heic", ".heif",
                                                   ".avif", ".webp", ".gif",  ".tif",  ".tiff"};
  return extensions;
}

int ImageExtensionIndex(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos)
    return -1;
  const std::string_view extension = std::string_view(fileName).substr(dot);
  const auto& all = ImageExtensions();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (EqualsIgnoringCase(all[i], extension))
      return static_cast<int>(i);
  return -1;
}

} // namespace brimfold
