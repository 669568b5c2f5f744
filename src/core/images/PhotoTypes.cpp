/*
 * Takes the list of picture extensions from PictureExtensions() and finds a file name's place in
 * it.
 */
#include "images/PhotoTypes.h"

#include "base/AsciiCase.h"
#include "images/ImageDecoder.h"

namespace brimfold {

const std::vector<std::string>& ImageExtensions() { return PictureExtensions(); }

int ImageExtensionIndex(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos)
    return -1;
  // The dot stays in, as in the list's entries: "lamp.JPG" is looked up as ".JPG".
  const std::string extension = fileName.substr(dot);
  const auto& all = ImageExtensions();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (EqualsIgnoringCase(all[i], extension))
      return static_cast<int>(i);
  return -1;
}

} // namespace brimfold
