#include "images/PhotoDescription.h"

#include "base/AsciiCase.h"

#include <array>
#include <mutex>
#include <string_view>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace brimfold {

namespace {

std::string Trimmed(std::string_view text) {
  // EXIF texts often come padded with blanks or NULs.
  constexpr std::string_view kBlank{" \t\r\n\v\f\0", 7};
  std::size_t begin = text.find_first_not_of(kBlank);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(kBlank) + 1 - begin));
}

// What cameras write into ImageDescription when nobody described the photo.
bool IsCameraStockText(std::string_view text) {
  constexpr std::array<std::string_view, 6> kStock{"OLYMPUS DIGITAL CAMERA", "SONY DSC", "DIGITAL CAMERA",
                                                   "KODAK Digital Still Camera", "MINOLTA DIGITAL CAMERA",
                                                   "SAMSUNG CAMERA PICTURES"};
  for (std::string_view stock : kStock)
    if (EqualsIgnoringCase(text, stock)) return true;
  return false;
}

std::mutex g_xmpMutex;

void LockXmp(void* mutex, bool lock) {
  auto* m = static_cast<std::mutex*>(mutex);
  if (lock)
    m->lock();
  else
    m->unlock();
}

// The XMP toolkit is set up once, before any parse, with a lock so that parses on
// several threads take turns; exiv2's messages stay off the terminal.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmp, &g_xmpMutex);
  });
}

std::optional<std::string> XmpDescription(const Exiv2::XmpData& xmp) {
  auto found = xmp.findKey(Exiv2::XmpKey("Xmp.dc.description"));
  if (found == xmp.end()) return std::nullopt;
  if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&found->value())) {
    auto fallback = alternatives->value_.find("x-default");
    if (fallback == alternatives->value_.end()) fallback = alternatives->value_.begin();
    if (fallback != alternatives->value_.end()) return Trimmed(fallback->second);
    return std::nullopt;
  }
  return Trimmed(found->toString());
}

} // namespace

std::optional<std::string> ReadPhotoDescription(const std::string& path) {
  InitialiseOnce();
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
#pragma GCC diagnostic pop
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    if (std::optional<std::string> xmp = XmpDescription(image->xmpData()); xmp && !xmp->empty()) return xmp;
    const Exiv2::IptcData& iptc = image->iptcData();
    if (auto caption = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption")); caption != iptc.end())
      if (std::string text = Trimmed(caption->toString()); !text.empty()) return text;
    const Exiv2::ExifData& exif = image->exifData();
    if (auto description = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageDescription")); description != exif.end())
      if (std::string text = Trimmed(description->toString()); !text.empty() && !IsCameraStockText(text))
        return text;
  } catch (const std::exception&) {
    // A file exiv2 cannot read, or damaged metadata: the photo has no description to offer.
  }
  return std::nullopt;
}

} // namespace brimfold
