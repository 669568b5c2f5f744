/*
 * Grows a page's picture table one picture at a time, mostly by editing its HTML as text.
 * FindMarkerSite picks the marker and its table, TextToGrow writes out the text to work on,
 * BlockGrower::Grow changes that text once per picture, and PutGrownText parses the result back
 * into the tree. Block texts are kept in the grower's m_blocks for later pictures. A MarkerSite
 * holds plain node pointers, and a successful PutGrownText takes its marker or its table out of
 * the tree, so the next addition has to look the site up again.
 */
#include "page/BlockGrowth.h"

#include "images/ImageRecord.h"
#include "page/AltText.h"
#include "page/DomWriter.h"
#include "page/LayoutBlocks.h"
#include "page/MarkupText.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <algorithm>
#include <cstdint>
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

// The character after the name has to be a blank or ">", so that "<abbr>" is not taken for an "a"
// tag. The size test comes first and makes that character's index valid.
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

  // A new block's placeholder with no thumbnail link before it is swapped for the complete link
  // markup. That gets both addresses and "UI" here, so the attribute edits below are skipped.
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

  // The edits are made in a copy of the tag, so the offsets found count from its "<". `end` is one
  // past the ">", which puts a missing src just before that ">".
  std::string tag = text.substr(begin, end - begin);
  std::size_t valueBegin = 0;
  std::size_t valueLength = 0;
  if (FindAttributeValue(tag, 0, tag.size(), "src", valueBegin, valueLength))
    tag.replace(valueBegin, valueLength, address);
  else
    tag.insert(tag.size() - 1, " src=\"" + address + "\"");
  // Searched afresh because the src edit may have moved the offsets. With "UI" in place the slot
  // no longer matches the search for "PH", so the next call goes on to the next slot.
  if (FindAttributeValue(tag, 0, tag.size(), "BFID", valueBegin, valueLength)) tag.replace(valueBegin, valueLength, "UI");
  text.replace(begin, end - begin, tag);

  // The link lies before the placeholder, so its offsets still hold although the tag behind it has
  // just changed length.
  if (picture.thumbnails && linkBegin != std::string::npos &&
      FindAttributeValue(text, linkBegin, linkEnd + 1, "href", valueBegin, valueLength))
    text.replace(valueBegin, valueLength, pageAddress);
  return true;
}

// Replaces the first occurrence only. An empty name is refused because find would report it at
// offset 0. With "X" as replacement, "<!--BFLD_A-->  <tr>" becomes "X<tr>".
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
    return MarkerSite{node, table, MarkerName(node->CommentText())};
  }
  return std::nullopt;
}

// The new nodes go in before the table is removed, because the table fixes their position; when
// the insertion fails it is still there. An empty `newHtml` counts as success and leaves nothing
// in the table's place.
bool ReplaceSiteTable(const MarkerSite& site, std::string_view newHtml) {
  if (!site.table || !site.table->Parent()) return false;
  if (!Document::InsertHtml(*site.table, InsertPosition::BeforeBegin, newHtml)) return false;
  site.table->Remove();
  return true;
}

namespace {

// The text node right after the site's marker, if there is one.
Node* TextAfterMarker(const MarkerSite& site) {
  Node* next = site.marker->NextSibling();
  return next && next->IsText() ? next : nullptr;
}

bool IsTablePart(const Node& node) {
  for (std::string_view tag : {"table", "tbody", "thead", "tfoot", "tr", "td", "th"})
    if (node.IsTag(tag)) return true;
  return false;
}

// Whether `nodes` stand as they are among the children of `parent`: in a table's row
// groups only rows, in a row only cells, in a table only its parts, each with
// comments and white space beside them. Anything else there is moved out of the
// table when the table's text is read.
bool FitIn(const std::vector<std::unique_ptr<Node>>& nodes, const Node& parent) {
  std::vector<std::string_view> parts;
  if (parent.IsTag("table"))
    parts = {"caption", "colgroup", "thead", "tbody", "tfoot"};
  else if (parent.IsTag("tbody") || parent.IsTag("thead") || parent.IsTag("tfoot"))
    parts = {"tr"};
  else if (parent.IsTag("tr"))
    parts = {"td", "th"};
  else
    return true;
  return std::all_of(nodes.begin(), nodes.end(), [&](const std::unique_ptr<Node>& node) {
    if (node->IsComment()) return true;
    if (node->IsText())
      return std::all_of(node->Data().begin(), node->Data().end(), [](char c) { return IsSpace(c); });
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view tag) { return node->IsTag(tag); });
  });
}

// Whether the table's text holds nothing but the marker that growing looks for: a
// placeholder slot, an item marker, another layout marker, a placeholder picture's
// name. Judged on every piece of text the table's markup would show, so it errs
// towards the whole table.
bool OnlyTheMarkerGrows(const MarkerSite& site, const JSettings& settings) {
  // Grow searches its text for these. If one stood elsewhere in the table, growing the marker's
  // text alone would miss it: a free slot, for instance, would stay empty while a new block was
  // added.
  std::vector<std::string> names{std::string(kItemMarkerPrefix), std::string(kLayoutMarkerPrefix), "=\"PH\""};
  // ProvidePlaceholderPictures looks for the same "/" and file name; a picture named only
  // elsewhere in the table would otherwise not be copied to the page's folder.
  for (const std::string& picture : {settings.GetImagePlaceHolder(), settings.GetAdditionalImages()})
    names.push_back("/" + std::filesystem::path(picture).filename().string());
  auto mentions = [&](std::string_view text) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return FindIgnoringCase(text, name) != std::string_view::npos; });
  };
  bool alone = true;
  WalkTree(*site.table, [&](Node& node) {
    if (!alone) return false;
    // The site's own marker is passed over, since its text holds the layout prefix and would
    // settle the answer by itself.
    if (&node == site.marker) return true;
    if (node.IsElement()) {
      for (const Attribute& attribute : node.Attributes())
        if (mentions(attribute.value) || (EqualsIgnoringCase(attribute.name, "BFID") && attribute.value == "PH"))
          alone = false;
    } else if (mentions(node.Data())) {
      alone = false;
    }
    return alone;
  });
  return alone;
}

// The table's text with `grown` where the marker and the text after it were.
std::optional<std::string> TableTextWith(const MarkerSite& site, Node* after, std::string_view grown) {
  // Changes the live tree for a moment: a comment takes the place of the marker and its text while
  // the table is written out. The pointers in `site` stay good because the unique_ptrs here own
  // the nodes meanwhile.
  Node* parent = site.marker->Parent();
  const std::size_t index = site.marker->IndexInParent();
  std::unique_ptr<Node> text = after ? after->Detach() : nullptr;
  std::unique_ptr<Node> marker = site.marker->Detach();
  // A stand-in no page holds, found again in the table's text.
  const std::string standIn = "brimfold-grown-" + std::to_string(reinterpret_cast<std::uintptr_t>(&site)) + "-" +
                              std::to_string(site.table->ChildCount());
  Node* placed = parent->InsertChild(index, Node::MakeComment(standIn));
  std::string html = OuterHtml(*site.table);
  // The tree is restored before the check that can fail, so the caller finds the site as it was.
  placed->Remove();
  parent->InsertChild(index, std::move(marker));
  if (text) parent->InsertChild(index + 1, std::move(text));
  const std::string written = "<!--" + standIn + "-->";
  const std::size_t at = html.find(written);
  if (at == std::string::npos || html.find(written, at + 1) != std::string::npos) return std::nullopt;
  html.replace(at, written.size(), grown);
  return html;
}

} // namespace

// Climbs from the marker's parent to the table; a marker directly under the table passes without a
// step. The search through the whole table is the last test, so it is spared when the marker's
// position already rules its text out.
GrowthText TextToGrow(const MarkerSite& site, const JSettings& settings) {
  bool inRows = true;
  for (const Node* node = site.marker->Parent(); node && node != site.table; node = node->Parent())
    inRows = inRows && IsTablePart(*node);
  if (!inRows || !site.marker->Parent() || !OnlyTheMarkerGrows(site, settings)) return {OuterHtml(*site.table), false};
  const Node* after = TextAfterMarker(site);
  return {OuterHtml(*site.marker) + (after ? OuterHtml(*after) : std::string()), true};
}

// Tries to exchange the marker and the text after it for parsed nodes, and rebuilds the whole
// table when those cannot stand there. `from` has to come from TextToGrow for this site with the
// tree unchanged since, because the text node after the marker is looked up again.
bool PutGrownText(const MarkerSite& site, const GrowthText& from, std::string_view grown) {
  if (!from.markerOnly) return ReplaceSiteTable(site, grown);
  Node* parent = site.marker->Parent();
  if (!parent || !site.table->Parent()) return false;
  Node* after = TextAfterMarker(site);
  // Elements the text leaves open are closed by the end of the parent when nothing follows.
  Node* last = after ? after : site.marker;
  // If a sibling follows, an element left open would take it in when the table is read as one
  // text. So a final "<p>text" is accepted at the end of a cell, but with something behind it
  // leads to the whole table.
  std::optional<std::vector<std::unique_ptr<Node>>> nodes =
      ParseStandingFragment(grown, parent->TagName(), last == parent->LastChild());
  if (nodes && FitIn(*nodes, *parent)) {
    // The index is read while the marker is still in place. With the marker at 3 and three new
    // nodes, these take 3, 4 and 5, and what followed moves behind them.
    std::size_t index = site.marker->IndexInParent();
    if (after) after->Remove();
    site.marker->Remove();
    for (std::unique_ptr<Node>& node : *nodes) parent->InsertChild(index++, std::move(node));
    return true;
  }
  const std::optional<std::string> table = TableTextWith(site, after, grown);
  return table && ReplaceSiteTable(site, *table);
}

BlockGrower::BlockGrower(const Document& page, const JSettings& settings, Prompter& prompter,
                         std::filesystem::path imageFolder, std::string pageBaseName)
    : m_page(page), m_settings(settings), m_prompter(prompter), m_imageFolder(std::move(imageFolder)),
      m_pageBaseName(std::move(pageBaseName)) {}

// Takes the first way that fits: a free slot, then an item marker, then a new layout block. If a
// layout block has three slots and no item markers, the first picture adds it and fills one slot,
// the next two fill the others, and the fourth adds another block. The work is done on copies
// handed over at the end, which keeps the caller's texts unchanged on failure.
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
    // The block's own marker, when it has one, is where the next block goes, so the name moves on
    // to it.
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

// Can return false with `text` already changed, since the item block goes in before the picture is
// placed. Grow passes a copy, so this does not reach its caller.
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
  // The file is loaded even when the page has a block to copy, because its marker is added behind
  // that copy for the block to follow. Without the file there is no growth at this marker.
  std::optional<std::string> fromFile = LoadLayoutBlock(markerName, m_imageFolder, m_settings, m_prompter, SlotCheck::Required);
  if (!fromFile) return std::nullopt;
  std::string block = *fromFile;
  // A block found on the page is preferred to the file's. The copy is kept, so later pictures of
  // the same addition get the block as the page had it at the first request.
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
    // With the error code a failed copy does not throw, and growing goes on without the picture.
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
      // Only slots marked "PH" are found by PlacePictureInText, so the copy's used ones have to be
      // turned back.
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
  // With three images, 0 and 1 get the placeholder and 2 the additional-images picture; a single
  // image gets the latter.
  for (std::size_t i = 0; i < images.size(); ++i)
    images[i]->SetAttribute("src", i + 1 < images.size() ? placeholder : additional);
  std::string html;
  for (auto& top : nodes) html += OuterHtml(*top);
  return html;
}

} // namespace brimfold::page
