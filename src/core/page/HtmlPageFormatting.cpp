// Colour, background, clip-art and body-font formatting of a page.
#include "base/Paths.h"
#include "base/FileIo.h"
#include "page/HtmlPage.h"
#include "page/PageFormat.h"
#include "page/PageStyle.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace brimfold::page {

// Applies colours, backgrounds, clip art and a body font to whatever the selection points at.
// ApplyAreaAttribute finds the elements and SetElementAttribute changes or reads each one; a
// change to the body is passed on to the enlarged pages in thumbnail mode. Pictures go through
// CopyIntoFolder, which names the copy with PictureCopyName and returns the path that the page
// then refers to. ClipArt either works on the selected images or inserts a new one at the caret,
// where CaretChildIndex may first split a text node. SetBodyFontFromSelection copies a font tag's
// settings into the body's style.
std::string PictureCopyName(std::string_view path) {
  std::string name = FileNameOf(path);
  for (char& c : name) {
    auto byte = static_cast<unsigned char>(c);
    // In the default C locale "My photo (1).jpg" becomes "My_photo__1_.jpg". The cast to unsigned
    // char matters, because the character tests are undefined for negative values.
    if ((std::isspace(byte) || std::ispunct(byte)) && c != '.' && c != '-') c = '_';
  }
  return name;
}

namespace {

std::string Px(std::uint32_t value) { return std::to_string(value) + "px"; }

// The byte offset in UTF-8 `text` of the character `units` UTF-16 units from its start.
std::size_t Utf8Offset(const std::string& text, std::size_t units) {
  // For "é😀a" and 3 units, é takes 2 bytes and 1 unit, the emoji 4 bytes and 2 units, so the
  // result is 6. An offset past the end gives the text's size.
  std::size_t at = 0;
  while (at < text.size() && units > 0) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A 4-byte character is a surrogate pair in UTF-16. The minimum keeps the unsigned count from
    // wrapping when the offset falls between its halves; the result is then the place after the
    // character.
    units -= std::min<std::size_t>(units, length == 4 ? 2 : 1);
    at = std::min(text.size(), at + length);
  }
  return at;
}

// The child index before which something goes in at the caret: a text the caret
// lies inside is split there.
std::size_t CaretChildIndex(const PageSelection& selection) {
  // The parent must not be null; ClipArt checks this before calling.
  Node& parent = *selection.parent;
  if (!selection.text || selection.text->index >= parent.ChildCount() ||
      !parent.Child(selection.text->index)->IsText())
    return selection.index;
  Node& text = *parent.Child(selection.text->index);
  const std::size_t split = Utf8Offset(text.Data(), selection.text->offset);
  // At either end of the text no split is made, so no empty text node arises.
  if (split == 0)
    return selection.text->index;
  if (split < text.Data().size()) {
    // The tail is copied out before the text is shortened, or it would be lost. "Hello world" with
    // offset 5 becomes "Hello" and " world", and the index returned lies between them.
    text.InsertAdjacent(InsertPosition::AfterEnd, Node::MakeText(text.Data().substr(split)));
    text.SetData(text.Data().substr(0, split));
  }
  return selection.text->index + 1;
}

} // namespace

std::string JHtmlPage::CopyIntoFolder(const std::string& picturePath, const std::filesystem::path& imageFolder) const {
  std::filesystem::path copy = imageFolder / PictureCopyName(picturePath);
  // With an error code, equivalent() returns false instead of throwing when the copy does not
  // exist yet, so the copying goes ahead. A picture that already is the target file is not copied
  // onto itself.
  std::error_code error;
  // Replaced, never written into: a working copy's file may be another name of the page's own.
  if (!std::filesystem::equivalent(picturePath, copy, error) &&
      CopyFileAtomically(picturePath, copy, FileSync::Skip))
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
  return copy.string();
}

// `value` works both ways: the set actions read it and the read actions fill it. Reading and
// Nothing return before Touch, so they do not count as a change.
bool JHtmlPage::SetElementAttribute(Node& element, AreaAction action, std::string& value,
                                    const std::filesystem::path& imageFolder) {
  switch (action) {
  case AreaAction::SetColor:
    element.SetAttribute("bgcolor", value);
    break;
  case AreaAction::RemoveColor:
    element.RemoveAttribute("bgcolor");
    break;
  case AreaAction::SetBackground:
    // An empty folder means the value is stored as given; otherwise the attribute names the copy,
    // while `value` keeps the original path.
    element.SetAttribute("background", imageFolder.empty() ? value : CopyIntoFolder(value, imageFolder));
    break;
  case AreaAction::RemoveBackground:
    element.RemoveAttribute("background");
    break;
  case AreaAction::Nothing:
    return true;
  case AreaAction::ReadBackground:
    value = element.GetAttribute("background").value_or("");
    return true;
  case AreaAction::ReadColor:
    value = element.GetAttribute("bgcolor").value_or("");
    return true;
  }
  Touch();
  return true;
}

void JHtmlPage::ApplyAreaAttribute(const PageSelection& selection, AreaAction action, std::string& value,
                                   const std::filesystem::path& imageFolder) {
  if (selection.kind == PageSelection::Kind::Control) {
    // Selected controls other than tables are ignored. When several tables are read, `value` ends
    // up with the last one's.
    for (Node* element : selection.controls)
      if (element->IsTag("table")) SetElementAttribute(*element, action, value, imageFolder);
    return;
  }
  if (selection.kind != PageSelection::Kind::Caret) return;
  // The climb includes the parent itself and stops at the nearest match, so a caret in a cell
  // affects that cell and not its row or table.
  Node* area = selection.parent;
  while (area && !(area->IsTag("body") || area->IsTag("td") || area->IsTag("tr") || area->IsTag("table")))
    area = area->ParentElement();
  if (!area) return;
  // This has to come first, because the background carried to the enlarged pages is read back from
  // the attribute it sets.
  SetElementAttribute(*area, action, value, imageFolder);
  if (area->IsTag("body") && IsThumbnailMode()) {
    // The enlarged pages name the copy in the folder, whose name is safe in an unquoted attribute.
    std::string carried = action == AreaAction::SetBackground ? area->GetAttribute("background").value_or(value) : value;
    // Read actions get here too; UpdateEnlargedPages returns at once for them.
    UpdateEnlargedPages(action, carried, imageFolder);
  }
}

bool JHtmlPage::ClipArt(const PageSelection& selection, ClipArtAction action, const std::string& picturePath,
                        const std::filesystem::path& imageFolder) {
  if (selection.kind == PageSelection::Kind::Control) {
    // For the two questions this becomes true if at least one selected image fits; for the
    // changes, if at least one image was replaced or removed.
    bool result = false;
    for (Node* img : selection.controls) {
      if (!img->IsTag("img")) continue;
      // Image slots belong to the placement operations.
      if (HasBFIDContaining(*img, "PH") || HasBFIDContaining(*img, "UI")) {
        if (action == ClipArtAction::IsImageSlotSelected) result = true;
        continue;
      }
      if (action == ClipArtAction::InsertOrReplace) {
        std::string copy = CopyIntoFolder(picturePath, imageFolder);
        img->SetAttribute("src", copy);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        m_images.GetImageSize(copy, width, height);
        // Style and attributes both get the new size, since either one left over would show the
        // new picture at the old one's size.
        SetStyleValue(*img, "width", Px(width));
        SetStyleValue(*img, "height", Px(height));
        img->SetAttribute("width", std::to_string(width));
        img->SetAttribute("height", std::to_string(height));
        LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
        result = true;
      } else if (action == ClipArtAction::Remove) {
        img->Remove();
        Touch();
        result = true;
      } else if (action == ClipArtAction::IsClipArtSelected) {
        result = true;
      }
    }
    return result;
  }
  // Without selected controls only insertion makes sense, so removal and both questions answer
  // false.
  if (action != ClipArtAction::InsertOrReplace || !selection.parent) return false;
  std::string copy = CopyIntoFolder(picturePath, imageFolder);
  std::string markup = "<img src=\"" + copy + "\">";
  Node& parent = *selection.parent;
  // This may add a child by splitting a text, so it must run before ChildCount is read below. An
  // index equal to the count means the image goes in at the parent's end.
  const std::size_t index = CaretChildIndex(selection);
  bool placed = index < parent.ChildCount()
                    ? Document::InsertHtml(*parent.Child(index), InsertPosition::BeforeBegin, markup).has_value()
                    : Document::InsertHtml(parent, InsertPosition::BeforeEnd, markup).has_value();
  if (!placed) return false;
  LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
  return true;
}

void JHtmlPage::GetBodyColors(std::string& color, std::string& background) const {
  const Node* body = m_doc.Body();
  // A missing body and a missing attribute both give an empty string.
  color = body ? body->GetAttribute("bgcolor").value_or("") : "";
  background = body ? body->GetAttribute("background").value_or("") : "";
}

bool JHtmlPage::SetBodyFontFromSelection(const PageSelection& selection) {
  if (selection.kind != PageSelection::Kind::Text) {
    m_prompter.Message("Error: No text was selected.", MessageIcon::Error);
    return false;
  }
  if (!selection.parent) {
    m_prompter.Message("Error: Unable to get text range's parent element.", MessageIcon::Error);
    return false;
  }
  // The nearest enclosing font tag decides alone; attributes it lacks are not looked up in outer
  // font tags.
  Node* font = selection.parent;
  while (font && !font->IsTag("font")) font = font->ParentElement();
  Node* body = m_doc.Body();
  if (!font || !body) {
    m_prompter.Message("Error: Text is not encapsulated by expected font tag.", MessageIcon::Error);
    return false;
  }
  std::string color = font->GetAttribute("color").value_or("");
  std::string face = font->GetAttribute("face").value_or("");
  // A missing or non-numeric size becomes 0, which is treated below as an empty attribute.
  int size = std::atoi(font->GetAttribute("size").value_or("0").c_str());
  if (color.empty() || face.empty() || size == 0) {
    m_prompter.Message("Warning: Some font attributes empty\nfontColor = " + color + ", fontName = " + face +
                           ", fontSize = " + std::to_string(size) + " \n",
                       MessageIcon::Warning);
    return false;
  }
  // The body is first written to here, after all checks, so a refused selection leaves it as it
  // was.
  SetStyleValue(*body, "font-family", face);
  SetStyleValue(*body, "color", color);
  static constexpr std::array<const char*, 7> kSizes = {"8pt", "10pt", "12pt", "14pt", "18pt", "24pt", "36pt"};
  // Size 3 takes kSizes[2], "12pt". A size outside 1 to 7 leaves the body's font size alone,
  // though face and colour are still set.
  if (size >= 1 && size <= 7) SetStyleValue(*body, "font-size", kSizes[static_cast<std::size_t>(size - 1)]);
  Touch();
  return true;
}

} // namespace brimfold::page
