#include "page/BlockGrowth.h"

#include "images/ImageRecord.h"
#include "page/AltText.h"
#include "page/DomWriter.h"
#include "page/LayoutBlocks.h"
#include "page/MarkupText.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <algorithm>
#include <vector>

namespace brimfold::page {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string ForwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string WithoutExtension(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// The name of the first layout marker in `html`: from "BFLD_" to "-->", trailing blanks trimmed.
std::optional<std::string> LayoutMarkerNameIn(std::string_view html) {
  std::size_t at = html.find(kLayoutMarkerPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t end = html.find("-->", at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view name = html.substr(at, end - at);
  while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  return std::string(name);
}

// The first layout marker comment of `html`, from the "<" before "BFLD_" to the following "-->".
std::optional<std::string> LayoutMarkerTagIn(std::string_view html) {
  std::size_t at = html.find(kLayoutMarkerPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t begin = html.rfind('<', at);
  std::size_t end = html.find("-->", at);
  if (begin == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
  return std::string(html.substr(begin, end + 3 - begin));
}

bool StartsWithTag(std::string_view tag, std::string_view name) {
  return tag.size() > name.size() + 1 && tag[0] == '<' && EqualsIgnoringCase(tag.substr(1, name.size()), name) &&
         (IsSpace(tag[name.size() + 1]) || tag[name.size() + 1] == '>');
}

} // namespace

bool PlacePictureInText(std::string& text, std::string_view pageBaseName, const PictureToPlace& picture,
                        bool newBlock) {
  std::size_t at = FindAttributeText(text, "BFID", "PH");
  std::size_t begin = 0;
  std::size_t end = 0;
  if (at == std::string::npos || !TagAround(text, at, begin, end)) return false;

  std::string folder = "./" + std::string(pageBaseName) + "/";
  std::string address = ForwardSlashes(folder + (picture.thumbnails ? ThumbnailName(picture.fileName) : picture.fileName));
  std::string pageAddress = ForwardSlashes(folder + WithoutExtension(picture.fileName) + ".htm");

  // The tag before the placeholder: the thumbnail link when there is one.
  std::size_t linkBegin = begin > 0 ? text.rfind('<', begin - 1) : std::string::npos;
  std::size_t linkEnd = linkBegin == std::string::npos ? std::string::npos : text.find('>', linkBegin);
  bool inLink = false;
  if (linkEnd != std::string::npos && linkEnd < begin) {
    std::string_view link = std::string_view(text).substr(linkBegin, linkEnd + 1 - linkBegin);
    inLink = StartsWithTag(link, "a") && ContainsAttributeText(link, "BFID", "TL");
  } else {
    linkBegin = std::string::npos;
  }

  if (picture.thumbnails && newBlock && !inLink) {
    // The thumbnail keeps what the block's placeholder says of itself, as a placed picture does.
    std::vector<Attribute> carried;
    for (const std::unique_ptr<Node>& node : ParseFragment(std::string_view(text).substr(begin, end - begin), "td"))
      if (node->IsTag("img")) carried = SlotOwnAttributes(*node);
    text.replace(begin, end - begin,
                 ThumbnailLinkMarkup(pageAddress, "UI", picture.thumbnailWidth, picture.thumbnailHeight, address,
                                     carried));
    return true;
  }

  std::string tag = text.substr(begin, end - begin);
  std::size_t valueBegin = 0;
  std::size_t valueLength = 0;
  if (FindAttributeValue(tag, 0, tag.size(), "src", valueBegin, valueLength))
    tag.replace(valueBegin, valueLength, address);
  else
    tag.insert(tag.size() - 1, " src=\"" + address + "\"");
  if (FindAttributeValue(tag, 0, tag.size(), "BFID", valueBegin, valueLength)) tag.replace(valueBegin, valueLength, "UI");
  text.replace(begin, end - begin, tag);

  if (picture.thumbnails && linkBegin != std::string::npos &&
      FindAttributeValue(text, linkBegin, linkEnd + 1, "href", valueBegin, valueLength))
    text.replace(valueBegin, valueLength, pageAddress);
  return true;
}

bool ReplaceMarkerTag(std::string& text, std::string_view markerName, std::string_view replacement) {
  if (markerName.empty()) return false;
  std::size_t at = text.find(markerName);
  if (at == std::string::npos) return false;
  std::size_t begin = text.rfind('<', at);
  std::size_t close = text.find('>', at);
  if (begin == std::string::npos || close == std::string::npos) return false;
  std::size_t end = close + 1;
  while (end < text.size() && IsSpace(text[end])) ++end;
  text.replace(begin, end - begin, replacement);
  return true;
}

std::optional<MarkerSite> FindMarkerSite(Document& doc, Prompter& prompter) {
  for (Node* node : doc.AllNodes()) {
    if (!IsLayoutMarker(*node)) continue;
    Node* table = FindEnclosingTable(*node);
    if (!table) {
      prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
      return std::nullopt;
    }
    return MarkerSite{node, table, MarkerName(node->CommentText()), OuterHtml(*table)};
  }
  return std::nullopt;
}

bool ReplaceSiteTable(const MarkerSite& site, std::string_view newHtml) {
  if (!site.table || !site.table->Parent()) return false;
  if (!Document::InsertHtml(*site.table, InsertPosition::BeforeBegin, newHtml)) return false;
  site.table->Remove();
  return true;
}

BlockGrower::BlockGrower(const Document& page, const JSettings& settings, Prompter& prompter,
                         std::filesystem::path imageFolder, std::string pageBaseName)
    : m_page(page), m_settings(settings), m_prompter(prompter), m_imageFolder(std::move(imageFolder)),
      m_pageBaseName(std::move(pageBaseName)) {}

bool BlockGrower::Grow(std::string& markerName, std::string& tableText, const PictureToPlace& picture) {
  std::string text = tableText;
  std::string name = markerName;
  if (ContainsAttributeText(text, "BFID", "PH")) {
    if (!PlacePictureInText(text, m_pageBaseName, picture, false)) {
      m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
      return false;
    }
  } else if (text.find(kItemMarkerPrefix) != std::string::npos) {
    if (!InsertItemBlock(text, picture)) return false;
  } else {
    std::optional<std::string> block = LayoutBlock(name);
    if (!block) return false;
    if (!ReplaceMarkerTag(text, name, *block)) {
      m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
      return false;
    }
    if (auto next = LayoutMarkerNameIn(*block)) name = *next;
    if (!PlaceAfterInsertion(text, picture)) return false;
  }
  ProvidePlaceholderPictures(text);
  tableText = std::move(text);
  markerName = std::move(name);
  return true;
}

// A copied block may hold no image of its own but empty item cells; the
// picture then goes into the first of them.
bool BlockGrower::PlaceAfterInsertion(std::string& text, const PictureToPlace& picture) {
  if (PlacePictureInText(text, m_pageBaseName, picture, true)) return true;
  if (text.find(kItemMarkerPrefix) != std::string::npos) return InsertItemBlock(text, picture);
  m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
  return false;
}

bool BlockGrower::InsertItemBlock(std::string& text, const PictureToPlace& picture) {
  std::size_t at = text.find(kItemMarkerPrefix);
  std::size_t begin = text.rfind("<!--", at);
  std::size_t end = text.find("-->", at);
  if (begin == std::string::npos || end == std::string::npos) {
    m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
    return false;
  }
  end += 3;
  std::optional<std::string> block = ItemBlock(MarkerName(std::string_view(text).substr(begin, end - begin)));
  if (!block) return false;
  text.replace(begin, end - begin, *block);
  if (PlacePictureInText(text, m_pageBaseName, picture, true)) return true;
  m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
  return false;
}

std::optional<std::string> BlockGrower::ItemBlock(const std::string& itemName) {
  if (auto it = m_blocks.find(itemName); it != m_blocks.end()) return it->second;
  std::optional<std::string> block = LoadLayoutBlock(itemName, m_imageFolder, m_settings, m_prompter, SlotCheck::Required);
  if (block) m_blocks.emplace(itemName, *block);
  return block;
}

std::optional<std::string> BlockGrower::LayoutBlock(const std::string& markerName) {
  if (auto it = m_blocks.find(markerName); it != m_blocks.end()) return it->second;
  std::optional<std::string> fromFile = LoadLayoutBlock(markerName, m_imageFolder, m_settings, m_prompter, SlotCheck::Required);
  if (!fromFile) return std::nullopt;
  std::string block = *fromFile;
  if (std::optional<std::string> sequence = FindSequenceBlock(m_page, markerName)) {
    block = CopyOfSequenceBlock(*sequence);
    if (auto marker = LayoutMarkerTagIn(*fromFile)) block += *marker;
  }
  m_blocks.emplace(markerName, block);
  return block;
}

// A grown block's empty slots show the placeholder pictures from the page's own
// picture folder, where nothing else puts them (the page may have had none left).
void BlockGrower::ProvidePlaceholderPictures(std::string_view text) const {
  for (const std::string& picture : {m_settings.GetImagePlaceHolder(), m_settings.GetAdditionalImages()}) {
    const std::filesystem::path source(picture);
    const std::filesystem::path target = m_imageFolder / source.filename();
    std::error_code error;
    if (m_imageFolder.empty() || FindIgnoringCase(text, "/" + source.filename().string()) == std::string_view::npos ||
        std::filesystem::exists(target, error))
      continue;
    std::filesystem::copy_file(source, target, error);
  }
}

// A page block made empty again: every user image back to a placeholder, the
// last one showing the additional-images picture.
std::string BlockGrower::CopyOfSequenceBlock(std::string_view outerHtml) const {
  std::vector<std::unique_ptr<Node>> nodes = ParseFragment(outerHtml, "td");
  std::vector<Node*> images;
  for (auto& top : nodes)
    WalkTree(*top, [&](Node& n) {
      if (!n.IsElement()) return true;
      if (GetBFID(n) == "UI") SetBFID(n, "PH");
      if (n.IsTag("img")) {
        // The copied pictures' alt texts describe them, not the pictures to come.
        n.RemoveAttribute("alt");
        n.RemoveAttribute(kAltMarkAttribute);
        images.push_back(&n);
      }
      return true;
    });
  std::string folder = "./" + m_pageBaseName + "/";
  std::string placeholder = folder + std::filesystem::path(m_settings.GetImagePlaceHolder()).filename().string();
  std::string additional = folder + std::filesystem::path(m_settings.GetAdditionalImages()).filename().string();
  for (std::size_t i = 0; i < images.size(); ++i)
    images[i]->SetAttribute("src", i + 1 < images.size() ? placeholder : additional);
  std::string html;
  for (auto& top : nodes) html += OuterHtml(*top);
  return html;
}

} // namespace brimfold::page
