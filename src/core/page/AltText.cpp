/*
 * Derives short texts from a file name, a stored description or the markup of a page block. The
 * two string functions clean their input and end in CollapseBlanks. BlockCaption walks the block's
 * tree, using HoldsSlot and HoldsCell to reject unsuitable table cells, and gives an empty
 * optional if it finds no text.
 */
#include "page/AltText.h"

#include "page/DomDocument.h"
#include "page/PageFormat.h"
#include "page/PlainText.h"
#include "page/TextEncoding.h"

#include <algorithm>

namespace brimfold::page {

namespace {

bool HoldsSlot(const Node& element) {
  bool found = false;
  WalkTree(element, [&](const Node& n) {
    found = found || (n.IsTag("img") && (HasBFIDContaining(n, "UI") || HasBFIDContaining(n, "PH")));
    return !found;
  });
  return found;
}

bool HoldsCell(const Node& element) {
  bool found = false;
  WalkTree(element, [&](const Node& n) {
    found = found || (&n != &element && (n.IsTag("td") || n.IsTag("th")));
    return !found;
  });
  return found;
}

} // namespace

std::string FileNameAltText(std::string_view fileName) {
  // Without a dot, rfind gives npos and min cuts it to the full length. Only the last dot counts:
  // a_b.c.png ends as "a b.c".
  std::string stem(fileName.substr(0, std::min(fileName.rfind('.'), fileName.size())));
  std::replace(stem.begin(), stem.end(), '_', ' ');
  std::replace(stem.begin(), stem.end(), '-', ' ');
  return CollapseBlanks(stem);
}

std::string DescriptionAltText(std::string_view description) {
  std::string text = IsValidUtf8(description) ? std::string(description) : Windows1252ToUtf8(description);
  // Control characters are no part of a text shown or read aloud.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return CollapseBlanks(text);
}

std::optional<std::string> BlockCaption(const Node& block) {
  std::optional<std::string> heading;
  std::optional<std::string> cell;
  WalkTree(block, [&](const Node& n) {
    if (heading || !n.IsElement()) return false;
    if (n.TagName().size() == 2 && n.TagName()[0] == 'h' && n.TagName()[1] >= '1' && n.TagName()[1] <= '6') {
      if (std::string text = PlainText(n); !text.empty()) heading = std::move(text);
      return false;
    }
    // A cell that wraps other cells is passed over, and the walk goes on into it to try the inner
    // ones.
    if (!cell && (n.IsTag("td") || n.IsTag("th")) && !HoldsCell(n) && !HoldsSlot(n))
      if (std::string text = PlainText(n); !text.empty()) cell = std::move(text);
    return true;
  });
  // A heading wins even over a cell that came earlier.
  return heading ? heading : cell;
}

} // namespace brimfold::page
