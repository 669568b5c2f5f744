#pragma once

#include <optional>
#include <string>

namespace brimfold {

// The description a photo carries in its metadata, as cameras, phones and photo
// managers write it: XMP dc:description (the default language, else the first),
// else IPTC Caption-Abstract, else EXIF ImageDescription unless it is a camera's
// stock text ("OLYMPUS DIGITAL CAMERA"). The text is as stored (trimmed; IPTC may
// be Latin-1); nothing when the file has none or its metadata cannot be read.
std::optional<std::string> ReadPhotoDescription(const std::string& path);

} // namespace brimfold
