#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "page/DomDocument.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

// A picture to put into a placeholder of a page's text.
struct PictureToPlace {
  std::string fileName; // the page picture's (normalised) file name, e.g. "My_Photo__1_.jpg"
  bool thumbnails = false;
  int thumbnailWidth = 0; // thumbnail size, for the link markup of new blocks
  int thumbnailHeight = 0;
};

// Puts a picture into the first "PH" placeholder of `text`: its src becomes
// "./" + page base name + "/" + file name ("bfth_" + file name in thumbnail
// mode, where the link in the tag before it gets the enlarged page's address)
// and its "BFID" "UI". With `newBlock` in thumbnail mode a placeholder that is
// not inside a thumbnail link is replaced by the whole link markup. False when
// the text has no placeholder.
[[nodiscard]] bool PlacePictureInText(std::string& text, std::string_view pageBaseName, const PictureToPlace& picture,
                        bool newBlock);

// Replaces the tag holding `markerName`, with the white space after it, by `replacement`.
[[nodiscard]] bool ReplaceMarkerTag(std::string& text, std::string_view markerName, std::string_view replacement);

// Where a page grows: its first layout marker and the table around it.
struct MarkerSite {
  Node* marker = nullptr;
  Node* table = nullptr;
  std::string markerName;
};
// The first layout marker comment in document order and its enclosing table.
// No marker: nothing. A marker outside any table: kMsgInvalidTemplate and nothing.
std::optional<MarkerSite> FindMarkerSite(Document& doc, Prompter& prompter);
// Puts `newHtml` where the site's table is and removes the table. False (nothing
// changed) when the table is no longer in a tree.
[[nodiscard]] bool ReplaceSiteTable(const MarkerSite& site, std::string_view newHtml);

// The text a page grows in at a site. It is the table's, unless nothing else in the
// table can take a picture, name a marker or show a placeholder picture, and the
// marker stands in the table's own rows and cells: then it is the marker's alone,
// with the text after it (whose leading white space a block takes the place of), so
// a big page is not written out and read again for every block it grows by.
struct GrowthText {
  std::string text;
  bool markerOnly = false;
};
GrowthText TextToGrow(const MarkerSite& site, const JSettings& settings);
// Puts `grown`, grown from `from`'s text, where that text came from. A marker's text
// that does not stand alone there (it closes or moves what is around it) goes in
// with its table's, read as a whole as the table's would be. False (nothing changed)
// when the site is no longer in a tree.
[[nodiscard]] bool PutGrownText(const MarkerSite& site, const GrowthText& from, std::string_view grown);

// Grows the text of a marker's table picture by picture. One grower serves one
// addition: a block text obtained once is reused for later pictures at the same
// marker. Layout blocks are keyed by the layout marker's name and item blocks by
// the item marker's name, so an item block is never taken for a layout block.
class BlockGrower {
public:
  BlockGrower(const Document& page, const JSettings& settings, Prompter& prompter,
              std::filesystem::path imageFolder, std::string pageBaseName);

  // Places one picture in `tableText`, growing it by a block when it has no
  // placeholder left; `markerName` follows the layout marker as blocks are
  // added. False after a message; both texts are then unchanged.
  [[nodiscard]] bool Grow(std::string& markerName, std::string& tableText, const PictureToPlace& picture);

private:
  std::optional<std::string> ItemBlock(const std::string& itemName);
  std::optional<std::string> LayoutBlock(const std::string& markerName);
  std::string CopyOfSequenceBlock(std::string_view outerHtml) const;
  bool PlaceAfterInsertion(std::string& text, const PictureToPlace& picture);
  bool InsertItemBlock(std::string& text, const PictureToPlace& picture);
  void ProvidePlaceholderPictures(std::string_view text) const;

  const Document& m_page;
  const JSettings& m_settings;
  Prompter& m_prompter;
  std::filesystem::path m_imageFolder;
  std::string m_pageBaseName;
  std::map<std::string, std::string> m_blocks;
};

} // namespace brimfold::page
