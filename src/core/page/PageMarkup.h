#pragma once

#include "page/DomDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

// Markup the page engine writes into pages, exactly as pages of this format
// have always carried it.

// What a picture slot says of itself beyond what the slot markup below sets (role,
// address, size, and the srcset that relinking offers), its style without the sizes,
// which were its own picture's: what a picture put in its place takes along, so that
// thumbnails on and off give the page back as it was.
std::vector<Attribute> SlotOwnAttributes(const Node& img);

// A thumbnail link: the enlarged page's address, "UI" or "PH", the thumbnail's
// size in pixels and address, and attributes its picture takes along.
std::string ThumbnailLinkMarkup(std::string_view enlargedPageAddress, std::string_view imageRole, int width,
                                int height, std::string_view thumbnailAddress,
                                const std::vector<Attribute>& carried = {});
// The plain image that replaces a thumbnail link, with attributes it takes along.
std::string PlainImageMarkup(std::string_view imageRole, std::string_view imageAddress,
                             const std::vector<Attribute>& carried = {});

// What an enlarged-image page shows of its picture: the file name; its srcset (its
// 2x copy for high-density screens) unless empty; its pixel size unless 0, so that
// a phone lays the page out before the picture arrives; its alt text; and the
// page's language and font family (a CSS font-family list) unless empty.
struct EnlargedPicture {
  std::string fileName;
  std::string srcset;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string alt;
  std::string lang;
  std::string fontFamily;
};
// The text of an enlarged-image page. The body carries the page body's background
// colour and background image (its file name) when the page has them.
std::string EnlargedImagePageText(const std::optional<std::string>& bodyBgColor,
                                  const std::optional<std::string>& bodyBackgroundFileName,
                                  const EnlargedPicture& picture);
// The same with the colour and background image read from `page`'s body
// ("bgcolor" and the file name of "background", when present) and, unless the
// picture names one, the font family of the body's style.
std::string EnlargedImagePageText(const Document& page, EnlargedPicture picture);
// The style sheet of an enlarged-image page: "Previous Page" in the page's font
// (`fontFamily`, when it is plain names) at its body size, not in small Tahoma.
std::string EnlargedPageStyleMarkup(std::string_view fontFamily);

// Where the enlarged page of a picture goes: image folder / base name + ".htm".
std::filesystem::path EnlargedImagePagePath(const std::filesystem::path& imageFolder, std::string_view imageBaseName);

// What makes a page read on a phone: the viewport declaration and a style sheet
// whose rules apply only to narrow screens, where they override the fixed sizes
// the layout pass writes (tables and cells take the screen's width, cells stack,
// pictures scale down, small text grows). Wide screens show the page unchanged.
const std::string& ViewportMetaMarkup();
const std::string& PhoneStyleMarkup();
// Adds both to the head of `doc` unless it has a viewport declaration and the
// phone style sheet already.
void AddPhoneStyles(Document& doc);

// The block appended to a page that has a meta tag but no sequence.
const std::string& GenericBlockHtml();

// A template's text as the template converter saves it: the head replaced by
// the attribution comments and the head with the "BFIM" meta of "BFLD_" + key,
// cycle length and minimum; "vAlign=center" and "align=middle" corrected.
// A text without a head gets no head replacement.
std::string ApplyTemplateHead(std::string text, std::string_view blockKey, int cycleLength, int minimum);

} // namespace brimfold::page
