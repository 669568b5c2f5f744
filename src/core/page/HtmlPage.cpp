#include "page/HtmlPage.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "images/HeaderCache.h"
#include "images/ImageRecord.h"
#include "images/PhotoDescription.h"
#include "page/AltText.h"
#include "page/BlockGrowth.h"
#include "page/MarkupText.h"
#include "page/PageFileRule.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"
#include "page/PageStyle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>
#include <cstdlib>

namespace brimfold::page {

namespace {

std::string StemOf(std::string_view fileName) {
  std::size_t dot = fileName.rfind('.');
  return std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
}

std::string PxText(int value) { return std::to_string(value) + "px"; }

// base + "/" + name with exactly one slash between them.
std::string JoinAddress(std::string_view base, std::string_view name) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return std::string(base) + "/" + std::string(name);
}

// The file name an address points at, decoded.
std::string AddressFileName(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  return DecodeAddress(FileNameOf(address));
}

// The addresses a srcset names, one per candidate.
std::vector<std::string> SrcsetAddresses(std::string_view srcset) {
  std::vector<std::string> addresses;
  while (!srcset.empty()) {
    std::size_t comma = srcset.find(',');
    std::string_view candidate = srcset.substr(0, comma);
    srcset.remove_prefix(comma == std::string_view::npos ? srcset.size() : comma + 1);
    std::size_t begin = candidate.find_first_not_of(" \t\n\r\f");
    if (begin == std::string_view::npos) continue;
    candidate.remove_prefix(begin);
    addresses.emplace_back(candidate.substr(0, candidate.find_first_of(" \t\n\r\f")));
  }
  return addresses;
}

bool IsImageSlot(const Node& node) {
  return node.IsTag("img") && (HasBFIDContaining(node, "PH") || HasBFIDContaining(node, "UI"));
}

// Addresses that name no file of this computer are left alone: web addresses,
// also scheme-relative ones ("//cdn.example.com/z.png"), and any scheme but
// file: ("data:", "ftp:"). A one-letter scheme is a drive ("C:\\"), not a scheme.
bool IsWebAddress(std::string_view address) {
  if (FindIgnoringCase(address, "http://") != std::string_view::npos ||
      FindIgnoringCase(address, "https://") != std::string_view::npos)
    return true;
  address.remove_prefix(std::min(address.find_first_not_of(" \t\n\r\f"), address.size()));
  if (address.starts_with("//"))
    return true;
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(address[0])))
    return false;
  for (char c : address.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return !EqualsIgnoringCase(address.substr(0, colon), "file");
}

// An integer or numeric text ("224", " 224 "); anything else is missing.
std::optional<int> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 1000000) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return static_cast<int>(text[0] == '-' ? -value : value);
}

std::optional<int> ReadPixelNumber(const Node& element, std::string_view attribute) {
  std::optional<std::string> text = element.GetAttribute(attribute);
  return text ? ParseNumber(*text) : std::nullopt;
}

// The cells of a table itself, not of tables nested in it.
std::vector<Node*> CellsOf(Node& table) {
  std::vector<Node*> cells;
  WalkTree(table, [&](Node& node) {
    if (&node != &table && node.IsTag("table")) return false;
    if (node.IsTag("td") || node.IsTag("th")) cells.push_back(&node);
    return true;
  });
  return cells;
}

// A cell's declared size as pixels: the number, or the rendered size when it is a
// percentage (known only with a probe). The designed size is kept in `designed`.
void PinCellSize(Node& cell, std::string_view attribute, std::string_view designed, std::optional<int> rendered) {
  std::optional<std::string> declared = cell.GetAttribute(attribute);
  if (!declared) return;
  std::optional<int> pixels;
  if (declared->find('%') != std::string::npos)
    pixels = rendered;
  else
    pixels = std::atoi(declared->c_str());
  if (!pixels) return;
  cell.SetAttribute(attribute, std::to_string(*pixels));
  if (!cell.HasAttribute(designed)) cell.SetAttribute(designed, std::to_string(*pixels));
}

// The growth of a table's text only ever acts from the first placeholder, item
// marker or layout marker on (and looks back at most at the tag before it), so the
// text before that is final. Setting it aside keeps each picture's searches to the
// newest block instead of the whole grown table.
std::size_t SettledLength(std::string_view text, std::string_view markerName) {
  std::size_t hit = std::min({FindAttributeText(text, "BFID", "PH"), text.find(kItemMarkerPrefix),
                              text.find(markerName), text.find(kLayoutMarkerPrefix)});
  std::size_t cut = std::min(hit, text.size());
  for (int tags = 0; tags < 3; ++tags) {
    if (cut == 0) return 0;
    cut = text.rfind('<', cut - 1);
    if (cut == std::string_view::npos) return 0;
  }
  return cut;
}

} // namespace

std::string AddressToPath(std::string_view address) {
  return address.substr(0, 5) == "file:" || address.substr(0, 5) == "FILE:" ? PageAddressToPath(address)
                                                                             : DecodeAddress(address);
}

std::string SlotFileName(const Node& img) { return AddressFileName(img.GetAttribute("src").value_or("")); }

JHtmlPage::JHtmlPage(Document document, std::filesystem::path pagePath, JImageManager& images,
                     const JSettings& settings, Prompter& prompter, Progress& progress)
    : m_doc(std::move(document)), m_pagePath(std::move(pagePath)), m_images(images), m_settings(settings),
      m_prompter(prompter), m_progress(progress) {}

void JHtmlPage::SetDirty(bool dirty) {
  if (dirty)
    Touch();
  else
    m_savedRevision = m_revision;
}

std::string JHtmlPage::PageBaseName() const { return m_pagePath.stem().string(); }

std::string JHtmlPage::ImageFolderReference() const {
  std::string name = m_workingFolder ? m_workingFolder->filename().string() : PageBaseName();
  return "./" + EncodeAddress(name);
}

std::filesystem::path JHtmlPage::ImageFolderPath() const {
  return m_workingFolder ? *m_workingFolder : m_pagePath.parent_path() / PageBaseName();
}

bool JHtmlPage::ActsOnAddress(std::string_view address) const {
  if (!m_serverBase.empty() && address.find(m_serverBase) != std::string_view::npos) return true;
  return !IsWebAddress(address);
}

bool JHtmlPage::TakesIntoPage(std::string_view address) const {
  const std::string path = AddressToPath(address.substr(0, address.find_first_of("?#")));
  std::filesystem::path file(path);
  // Only an address that may lead out of the page's folder needs a look at the file.
  if (!file.is_absolute() && path.find("..") == std::string::npos) return true;
  const std::filesystem::path folder = m_pagePath.parent_path();
  return MayTakeIntoPage(file.is_absolute() ? file : folder / file, folder);
}

std::optional<std::string> JHtmlPage::HiDpiSrcset(std::string_view name, std::string_view folderBase) const {
  if (IsPlaceholderPictureName(name)) return std::nullopt;
  const std::filesystem::path folder = ImageFolderPath();
  // Asked for every picture at every save: a header is read once per version of the file.
  std::optional<SourceInfo> twice = ProbeImageFileCached((folder / HiDpiName(name)).string());
  if (!twice) return std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  m_images.GetImageSize((folder / std::string(name)).string(), width, height);
  if (!twice || width == 0 || twice->width <= width) return std::nullopt;
  std::string density = "2";
  if (twice->width != 2 * width) {
    // A source smaller than twice the copy gave what it had; the browser then sizes the
    // picture by this density, so it shows as large as the copy.
    char text[16];
    auto end = std::to_chars(text, text + sizeof text, static_cast<double>(twice->width) / width,
                             std::chars_format::fixed, 3).ptr;
    density.assign(text, end);
    density.erase(density.find_last_not_of('0') + 1);
    if (density.back() == '.') density.pop_back();
  }
  // "@" needs no escape in a path; the name around it is escaped as usual.
  return JoinAddress(folderBase, HiDpiName(EncodeAddress(name))) + " " + density + "x";
}

void JHtmlPage::OfferHiDpiCopy(Node& img, std::string_view folderBase) const {
  std::optional<std::string> srcset;
  if (HasBFIDContaining(img, "UI"))
    if (std::optional<std::string> src = img.GetAttribute("src"))
      srcset = HiDpiSrcset(AddressFileName(*src), folderBase);
  if (srcset)
    img.SetAttribute("srcset", *srcset);
  else
    img.RemoveAttribute("srcset");
}

bool JHtmlPage::PrepareForImages() {
  RemoveMarkers(m_doc);
  Touch();
  std::optional<std::string> content = ReadMetaContent(m_doc);
  if (!content) {
    m_prompter.Message(kMsgNotValidPage, MessageIcon::Error);
    return false;
  }
  MarkResult marked = MarkNextLayout(m_doc, *content, m_prompter);
  if (marked == MarkResult::InvalidMeta) return false;
  if (marked == MarkResult::NoSequence) {
    Node* body = m_doc.Body();
    if (!body || !Document::InsertHtml(*body, InsertPosition::BeforeEnd, GenericBlockHtml())) {
      m_prompter.Message(kMsgNotValidPage, MessageIcon::Error);
      return false;
    }
    ResetMeta(m_doc);
    AddPhoneStyles(m_doc);
  }
  return true;
}

std::optional<std::string> JHtmlPage::AddPicture(std::string& picturePath, bool thumbnails,
                                                 const std::filesystem::path& imageFolder,
                                                 const std::vector<std::string>& forget) {
  std::vector<std::pair<std::string, ImageRecord>> forgotten;
  for (const std::string& name : forget)
    if (const ImageRecord* record = m_images.Find(name)) {
      forgotten.emplace_back(name, *record);
      m_images.RemoveImage(name);
    }
  std::string source = picturePath;
  if (std::optional<PictureProblem> problem = m_images.AddImage(picturePath, imageFolder.string(), thumbnails)) {
    for (auto& [name, record] : forgotten)
      m_images.SetRecord(name, std::move(record));
    m_refused.push_back({source, *problem});
    return std::nullopt;
  }
  std::string name = NormalizeImageName(FileNameOf(source));
  std::string description = DescriptionAltText(ReadPhotoDescription(source).value_or(""));
  if (description.empty())
    m_descriptions.erase(ToLowerAscii(name));
  else
    m_descriptions[ToLowerAscii(name)] = std::move(description);
  return name;
}

bool JHtmlPage::InsertImage(std::string& picturePath, bool thumbnails, const std::filesystem::path& imageFolder,
                            bool& usedMarker) {
  usedMarker = false;
  std::optional<std::string> added =
      AddPicture(picturePath, thumbnails, imageFolder, {NormalizeImageName(FileNameOf(picturePath))});
  if (!added) return false;
  const std::string& name = *added;
  // Its alt text is made once it has its slot, and the page written again then.
  if (thumbnails) WriteEnlargedPage(name, imageFolder, "");

  bool placed = false;
  for (Node* node : m_doc.AllNodes()) {
    if (node->IsTag("img") && HasBFIDContaining(*node, "PH")) {
      node->SetAttribute("src", std::string(".\\") + (thumbnails ? ThumbnailName(name) : name));
      if (thumbnails) {
        if (Node* link = FindAncestorWithBFID("TL", *node))
          link->SetAttribute("href", "./" + StemOf(name) + ".htm");
        else
          m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
      }
      SetBFID(*node, "UI");
      placed = true;
      break;
    }
    if (IsLayoutMarker(*node)) {
      std::optional<MarkerSite> site = FindMarkerSite(m_doc, m_prompter);
      if (!site) {
        m_growthFailed = true;
        break;
      }
      PictureToPlace picture = PictureFor(name, thumbnails, imageFolder);
      BlockGrower grower(m_doc, m_settings, m_prompter, imageFolder, PageBaseName());
      std::string markerName = site->markerName;
      const GrowthText growth = TextToGrow(*site, m_settings);
      std::string text = growth.text;
      if (grower.Grow(markerName, text, picture) && PutGrownText(*site, growth, text)) {
        usedMarker = true;
        placed = true;
      } else {
        m_growthFailed = true;
      }
      break;
    }
  }
  if (placed) {
    Relink();
    UpdateAltTexts(imageFolder);
    Touch();
  }
  return placed;
}

// What the block text needs to know of a placed picture; a thumbnail link also
// carries the thumbnail's size.
PictureToPlace JHtmlPage::PictureFor(const std::string& name, bool thumbnails,
                                     const std::filesystem::path& imageFolder) const {
  PictureToPlace picture{name, thumbnails, 0, 0};
  if (thumbnails) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    m_images.GetImageSize((imageFolder / ThumbnailName(name)).string(), width, height);
    picture.thumbnailWidth = static_cast<int>(width);
    picture.thumbnailHeight = static_cast<int>(height);
  }
  return picture;
}

bool JHtmlPage::InsertImagesAtMarker(const std::vector<std::string>& picturePaths, bool thumbnails,
                                     const std::filesystem::path& imageFolder) {
  std::optional<MarkerSite> site = FindMarkerSite(m_doc, m_prompter);
  if (!site) {
    // The block that took the last picture left no marker to grow on (a marker outside a table was told already).
    const std::vector<Node*> nodes = m_doc.AllNodes();
    if (std::none_of(nodes.begin(), nodes.end(), [](const Node* node) { return IsLayoutMarker(*node); }))
      m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
    m_growthFailed = true;
    return false;
  }
  // The copies render on the worker pool while the blocks grow here.
  m_images.PrepareImages(picturePaths, imageFolder.string(), thumbnails);
  BlockGrower grower(m_doc, m_settings, m_prompter, imageFolder, PageBaseName());
  std::string markerName = site->markerName;
  const GrowthText growth = TextToGrow(*site, m_settings);
  std::string text = growth.text;
  std::string settled;
  int total = static_cast<int>(picturePaths.size());
  for (std::string path : picturePaths) {
    std::optional<std::string> added = AddPicture(path, thumbnails, imageFolder, {NormalizeImageName(FileNameOf(path))});
    if (!added) continue;
    const std::string& name = *added;
    if (thumbnails) WriteEnlargedPage(name, imageFolder, "");
    PictureToPlace picture = PictureFor(name, thumbnails, imageFolder);
    if (!grower.Grow(markerName, text, picture)) {
      // The rest would meet the same broken block; the blocks grown so far go in.
      m_growthFailed = true;
      break;
    }
    std::size_t cut = SettledLength(text, markerName);
    settled.append(text, 0, cut);
    text.erase(0, cut);
    m_progress.StepItem(total, "Processing", name);
  }
  text.insert(0, settled);
  if (!PutGrownText(*site, growth, text)) return false;
  Relink();
  UpdateAltTexts(imageFolder);
  Touch();
  return true;
}

void JHtmlPage::Relink(const std::optional<std::string>& base) {
  std::string folder = base ? *base : ImageFolderReference();
  auto relink = [&](Node& element, std::string_view attribute) {
    std::optional<std::string> address = element.GetAttribute(attribute);
    if (!address || !ActsOnAddress(*address) || !TakesIntoPage(*address)) return;
    std::string name = AddressFileName(*address);
    if (name.empty()) return;
    element.SetAttribute(attribute, JoinAddress(folder, EncodeAddress(name)));
  };
  for (Node* element : m_doc.AllElements()) {
    if (element->IsTag("img")) {
      // Decided before the relinking, which may make the address a web address.
      const bool ours = IsImageSlot(*element) && ActsOnAddress(element->GetAttribute("src").value_or(""));
      relink(*element, "src");
      if (ours) OfferHiDpiCopy(*element, folder);
    }
    if (HasBFIDContaining(*element, "TL")) relink(*element, "href");
    if (element->HasAttribute("background")) relink(*element, "background");
  }
  Touch();
}

void JHtmlPage::RelinkToServer(const std::string& serverBase) {
  std::string reference = ImageFolderReference(); // "./" + folder
  Relink(JoinAddress(serverBase, reference.substr(2)));
}

void JHtmlPage::ApplyImageSizes() {
  std::filesystem::path folder = ImageFolderPath();
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!IsImageSlot(*img) || !FindAncestorWithBFID("FX", *img)) continue;
    std::optional<std::string> src = img->GetAttribute("src");
    if (!src || !ActsOnAddress(*src)) continue;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    m_images.GetImageSize((folder / AddressFileName(*src)).string(), width, height);
    // A picture of no known size (its file gone) keeps what it has: 0 x 0 would hide it.
    if (width == 0 || height == 0) continue;
    SetPixelSize(*img, static_cast<int>(width), static_cast<int>(height));
  }
  Touch();
}

void JHtmlPage::LayoutPass(LayoutPassMode mode, LayoutProbe* probe) {
  std::vector<Node*> tables = m_doc.ElementsByTag("table");
  if (mode == LayoutPassMode::ResetDesignedSizes) {
    for (Node* table : tables) {
      if (GetBFID(*table) != "FX") continue;
      table->RemoveAttribute("width");
      table->RemoveAttribute("height");
      RemoveStyleValue(*table, "width");
      RemoveStyleValue(*table, "height");
      std::optional<int> width = ReadPixelNumber(*table, "BFW");
      std::optional<int> height = ReadPixelNumber(*table, "BFH");
      if (width && height && *width >= 0 && *height >= 0) {
        SetStyleValue(*table, "width", PxText(*width));
        SetStyleValue(*table, "height", PxText(*height));
        table->SetAttribute("width", std::to_string(*width));
        table->SetAttribute("height", std::to_string(*height));
      }
      for (Node* cell : CellsOf(*table)) {
        if (IsBFLSet(*cell)) continue;
        if (auto w = cell->GetAttribute("BFW")) cell->SetAttribute("width", *w);
        if (auto h = cell->GetAttribute("BFH")) cell->SetAttribute("height", *h);
      }
    }
  }
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    Node& table = **it;
    if (probe) {
      int width = probe->RenderedWidth(table);
      SetStyleValue(table, "width", PxText(width));
      table.SetAttribute("width", std::to_string(width));
    }
    for (Node* cell : CellsOf(table)) {
      if (IsBFLSet(*cell)) continue;
      PinCellSize(*cell, "width", "BFW", probe ? std::optional<int>(probe->RenderedWidth(*cell)) : std::nullopt);
      PinCellSize(*cell, "height", "BFH", probe ? std::optional<int>(probe->RenderedHeight(*cell)) : std::nullopt);
    }
  }
  Touch();
}

bool JHtmlPage::CollectImageFiles(ImageSelection which, std::vector<std::string>& files) const {
  const bool enlarged = which == ImageSelection::EveryWithEnlarged || which == ImageSelection::EveryRecordable;
  const bool everyImage = which == ImageSelection::Every || enlarged;
  for (Node* element : m_doc.AllElements()) {
    if (!element->IsTag("img")) continue;
    bool wanted = everyImage || HasBFIDContaining(*element, "UI") ||
                  (which == ImageSelection::UserAndPlaceholders && HasBFIDContaining(*element, "PH"));
    std::optional<std::string> src = element->GetAttribute("src");
    if (!wanted || !src || src->empty() || !ActsOnAddress(*src)) continue;
    files.push_back(AddressToPath(*src));
    // The 2x copies travel with the page wherever all its files go.
    if (everyImage && IsImageSlot(*element))
      for (const std::string& address : SrcsetAddresses(element->GetAttribute("srcset").value_or("")))
        if (!address.empty() && ActsOnAddress(address)) files.push_back(AddressToPath(address));
    if (enlarged && IsImageSlot(*element)) {
      std::string_view address = *src;
      std::size_t slash = address.find_last_of("/\\");
      std::string folder(slash == std::string_view::npos ? "" : address.substr(0, slash + 1));
      std::string name = WithoutThumbnailPrefix(AddressFileName(address));
      files.push_back(AddressToPath(folder) + StemOf(name) + ".htm");
      files.push_back(AddressToPath(folder) + name);
      // The enlarged page offers the picture's 2x copy when it has one (WriteEnlargedPage).
      if (which == ImageSelection::EveryWithEnlarged && HiDpiSrcset(name, "."))
        files.push_back(AddressToPath(folder) + HiDpiName(name));
    }
  }
  if (everyImage)
    for (Node* element : m_doc.AllElements()) {
      std::optional<std::string> background = element->GetAttribute("background");
      if (background && !background->empty() && ActsOnAddress(*background)) files.push_back(AddressToPath(*background));
    }
  return true;
}

bool JHtmlPage::IsThumbnailMode() const {
  for (Node* element : m_doc.AllElements())
    if (HasBFIDContaining(*element, "TL") || HasBFIDContaining(*element, "LT")) return true;
  return false;
}

Node* JHtmlPage::FindUserImage(std::string_view fileName) {
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!HasBFIDContaining(*img, "UI")) continue;
    std::optional<std::string> src = img->GetAttribute("src");
    if (src && EqualsIgnoringCase(AddressFileName(*src), fileName)) return img;
  }
  return nullptr;
}

bool JHtmlPage::ReplaceSlotPicture(Node& img, std::string newPicturePath, bool thumbnails,
                                   const std::filesystem::path& imageFolder, bool markAsPlaceholder) {
  std::string newName = NormalizeImageName(FileNameOf(newPicturePath));
  std::string oldName = AddressFileName(img.GetAttribute("src").value_or(""));
  std::vector<std::string> forget{newName, oldName};
  if (thumbnails) {
    // Both the thumbnail's record and its full picture's go with the old picture.
    for (const std::string& name : {newName, oldName})
      if (HasThumbnailPrefix(name)) forget.push_back(WithoutThumbnailPrefix(name));
  }
  if (!AddPicture(newPicturePath, thumbnails, imageFolder, forget)) return false;
  if (thumbnails) WriteEnlargedPage(newName, imageFolder, img.GetAttribute("alt").value_or(""));
  // Placeholder pictures are registered only while thumbnails are on; their copy stays in the folder.
  if (markAsPlaceholder && !thumbnails) m_images.RemoveImage(newName);

  std::string reference = ImageFolderReference();
  img.SetAttribute("src", JoinAddress(reference, thumbnails ? ThumbnailName(EncodeAddress(newName)) : EncodeAddress(newName)));
  if (markAsPlaceholder) SetBFID(img, "PH");
  // A text made for the old picture goes with it; the seller's stays with the slot.
  if (img.HasAttribute(kAltMarkAttribute)) img.RemoveAttribute("alt");
  OfferHiDpiCopy(img, reference);
  if (thumbnails)
    if (Node* link = FindAncestorWithBFID("TL", img))
      link->SetAttribute("href", JoinAddress(reference, EncodeAddress(StemOf(newName) + ".htm")));
  Touch();
  return true;
}

bool JHtmlPage::ReplaceImageByName(std::string_view oldName, std::string newPicturePath, bool thumbnails,
                                   const std::filesystem::path& imageFolder, bool markAsPlaceholder) {
  Node* img = FindUserImage(oldName);
  if (!img || !ReplaceSlotPicture(*img, std::move(newPicturePath), thumbnails, imageFolder, markAsPlaceholder))
    return false;
  UpdateAltTexts(imageFolder);
  return true;
}

bool JHtmlPage::RenamePicture(std::string_view name, std::string_view newName,
                              const std::filesystem::path& imageFolder) {
  if (!m_images.RenameImage(name, newName, imageFolder.string())) return false;
  const std::string thumbnail = ThumbnailName(name);
  const std::string reference = ImageFolderReference();
  const std::string oldPage = StemOf(name) + ".htm";
  bool thumbnails = false;
  for (Node* element : m_doc.AllElements()) {
    if (element->IsTag("img")) {
      std::string file = AddressFileName(element->GetAttribute("src").value_or(""));
      if (EqualsIgnoringCase(file, name))
        element->SetAttribute("src", JoinAddress(reference, EncodeAddress(std::string(newName))));
      else if (EqualsIgnoringCase(file, thumbnail))
        element->SetAttribute("src", JoinAddress(reference, ThumbnailName(EncodeAddress(std::string(newName)))));
      if (IsImageSlot(*element) && (EqualsIgnoringCase(file, name) || EqualsIgnoringCase(file, thumbnail)))
        OfferHiDpiCopy(*element, reference);
    }
    if (HasBFIDContaining(*element, "TL") &&
        EqualsIgnoringCase(AddressFileName(element->GetAttribute("href").value_or("")), oldPage)) {
      element->SetAttribute("href", JoinAddress(reference, EncodeAddress(StemOf(newName) + ".htm")));
      thumbnails = true;
    }
  }
  if (thumbnails) {
    WriteEnlargedPage(newName, imageFolder);
    std::error_code error;
    std::filesystem::remove(EnlargedImagePagePath(imageFolder, StemOf(name)), error);
  }
  Touch();
  return true;
}

bool JHtmlPage::SwapImages(std::string_view firstName, std::string_view secondName, bool scroll) {
  Node* first = FindUserImage(firstName);
  Node* second = FindUserImage(secondName);
  if (!first || !second) return false;
  Node* firstBlock = FindAncestorWithBFID("FX", *first);
  Node* secondBlock = FindAncestorWithBFID("FX", *second);
  if (!firstBlock || !secondBlock || !Node::Swap(*firstBlock, *secondBlock)) return false;
  if (scroll) m_request = ViewRequest{std::string(secondName), true, false};
  Touch();
  return true;
}

// One record per picture slot inside an "FX" block, in document order. A block is
// the outermost "FX" table around its slots, so no block lies inside another. The
// unit that moves is the block itself when it holds one slot; in a block of several
// slots it is the largest part of it around the slot that holds no other slot.
std::vector<JHtmlPage::BlockRecord> JHtmlPage::BlockRecords() {
  std::vector<BlockRecord> records;
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!IsImageSlot(*img)) continue;
    Node* parent = img->Parent();
    Node* block = parent ? FindAncestorWithBFID("FX", *parent) : nullptr;
    if (!block) continue;
    for (Node* outer = block->Parent() ? FindAncestorWithBFID("FX", *block->Parent()) : nullptr; outer;
         outer = outer->Parent() ? FindAncestorWithBFID("FX", *outer->Parent()) : nullptr)
      block = outer;
    records.push_back({block, img, img, AddressFileName(img->GetAttribute("src").value_or(""))});
  }
  std::map<const Node*, std::size_t> slotsUnder;
  for (const BlockRecord& record : records)
    for (const Node* node = record.image; node; node = node->Parent()) {
      ++slotsUnder[node];
      if (node == record.block) break;
    }
  for (BlockRecord& record : records) {
    if (slotsUnder[record.block] == 1) {
      record.unit = record.block;
      continue;
    }
    while (record.unit->Parent() != record.block && slotsUnder[record.unit->Parent()] == 1)
      record.unit = record.unit->Parent();
  }
  return records;
}

void JHtmlPage::RemoveImages(const Node* element, const std::set<std::string>& names) {
  std::vector<BlockRecord> records = BlockRecords();
  auto named = [&](const std::string& fileName) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsIgnoringCase(n, fileName); });
  };
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < records.size(); ++i)
    if ((element && element->Contains(*records[i].image)) || named(records[i].fileName)) marked.push_back(i);
  if (marked.empty()) return;

  bool thumbnails = IsThumbnailMode();
  std::filesystem::path folder = ImageFolderPath();
  std::string placeholder = m_settings.GetImagePlaceHolder();
  std::string additional = m_settings.GetAdditionalImages();
  const std::size_t count = records.size();
  int steps = static_cast<int>(marked.size());
  std::vector<bool> isMarked(count, false);
  for (std::size_t i : marked) isMarked[i] = true;

  // Bubbling each marked slot to the end of the slots not yet bubbled ends in a
  // partition: the kept slots in order, then the marked ones last first. A slot moves
  // up on the way exactly when a marked slot stood before it, and one that moves up
  // showing the additional-images picture gets the placeholder. The units reach
  // their final places with at most one swap each.
  std::vector<std::size_t> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!isMarked[i]) order.push_back(i);
  order.insert(order.end(), marked.rbegin(), marked.rend());

  std::vector<std::size_t> at(count);   // record shown at each place
  std::vector<std::size_t> where(count); // place of each record
  for (std::size_t i = 0; i < count; ++i) at[i] = where[i] = i;
  for (std::size_t p = 0; p < count; ++p) {
    std::size_t wanted = order[p];
    if (at[p] == wanted) continue;
    std::size_t q = where[wanted];
    Node::Swap(*records[at[p]].unit, *records[wanted].unit);
    std::swap(at[p], at[q]);
    where[at[p]] = p;
    where[at[q]] = q;
  }
  // A block of several slots stays where it is while its slots' units move; a unit that
  // moved into another block (a whole block swapped with a part of one) belongs to the
  // outermost block around it now, so no block deleted below holds another's slots.
  std::set<const Node*> blocks;
  for (const BlockRecord& record : records) blocks.insert(record.block);
  for (BlockRecord& record : records) {
    // A part of a block that a whole block's place took stands alone.
    Node* outermost = record.unit;
    for (Node* node = record.unit; node; node = node->Parent())
      if (blocks.contains(node)) outermost = node;
    record.block = outermost;
  }
  blocks.clear();
  for (const BlockRecord& record : records) blocks.insert(record.block);
  for (std::size_t i = marked.front() + 1; i < count; ++i) {
    BlockRecord& movedUp = records[i];
    if (ToLowerAscii(movedUp.fileName).find("additionalimages.jpg") != std::string::npos) {
      ReplaceSlotPicture(*movedUp.image, placeholder, thumbnails, folder, true);
      movedUp.fileName = AddressFileName(movedUp.image->GetAttribute("src").value_or(""));
    }
  }
  std::vector<BlockRecord> reordered;
  std::vector<bool> reorderedMarked;
  reordered.reserve(count);
  for (std::size_t i : order) {
    reordered.push_back(records[i]);
    reorderedMarked.push_back(isMarked[i]);
  }
  records = std::move(reordered);
  isMarked = std::move(reorderedMarked);
  for (std::size_t k = 0; k < marked.size(); ++k) m_progress.Step();

  // Delete whole blocks from the end, keeping the page's minimum of blocks: a block
  // goes when its slots are the removed pictures and placeholders.
  const std::size_t minimum = static_cast<std::size_t>(std::max(MinimumBlocks(m_doc), 0));
  std::size_t blocksLeft = blocks.size();
  std::size_t kept = count;
  while (kept > 0 && blocksLeft > minimum) {
    Node* block = records[kept - 1].block;
    std::size_t begin = kept;
    bool removable = false;
    bool onlyEmpty = true;
    while (begin > 0 && records[begin - 1].block == block) {
      --begin;
      removable = removable || isMarked[begin];
      onlyEmpty = onlyEmpty && (isMarked[begin] || HasBFIDContaining(*records[begin].image, "PH"));
    }
    if (!removable || !onlyEmpty) break;
    for (std::size_t i = kept; i-- > begin;) {
      if (!isMarked[i]) continue;
      const BlockRecord& record = records[i];
      m_images.RemoveImage(record.fileName);
      if (HasThumbnailPrefix(record.fileName))
        m_images.RemoveImage(WithoutThumbnailPrefix(record.fileName));
      m_progress.StepItem(steps, "Removing", record.fileName);
    }
    // The block's sequence row goes with it, unless that row reaches another slot.
    Node* row = FindSequenceRow(*block);
    for (std::size_t i = 0; row && i < begin; ++i)
      if (row->Contains(*records[i].image)) row = nullptr;
    (row ? row : block)->Remove();
    --blocksLeft;
    kept = begin;
  }
  records.resize(kept);

  // Removed pictures whose slots stay show placeholders again, the page's last slot
  // the additional-images picture.
  for (std::size_t p = 0; p < records.size(); ++p) {
    if (!isMarked[p]) continue;
    bool additionalSlot = p + 1 == records.size();
    ReplaceSlotPicture(*records[p].image, additionalSlot ? additional : placeholder, thumbnails, folder, true);
  }

  UpdateAltTexts(folder);
  std::size_t first = marked.front();
  if (records.empty())
    SelectImage(nullptr);
  else
    SelectImage(records[std::min(first, records.size() - 1)].image);
  Touch();
}

void JHtmlPage::RemoveImagesUnder(const Node& element) {
  m_progress.Start(1, "Removing");
  RemoveImages(&element, {});
  m_progress.End();
  ApplyImageSizes();
  LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
}

void JHtmlPage::ScrollToImage(std::string_view name, bool select) {
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!IsImageSlot(*img)) continue;
    std::string fileName = AddressFileName(img->GetAttribute("src").value_or(""));
    if (EqualsIgnoringCase(fileName, name)) {
      m_request = ViewRequest{fileName, true, select};
      return;
    }
  }
}

void JHtmlPage::SelectImageByName(std::string_view name) { ScrollToImage(name, true); }

void JHtmlPage::SelectImage(const Node* img) {
  m_request = ViewRequest{img ? AddressFileName(img->GetAttribute("src").value_or("")) : std::string(), img != nullptr,
                          img != nullptr};
}

std::optional<ViewRequest> JHtmlPage::TakeViewRequest() { return std::exchange(m_request, std::nullopt); }

} // namespace brimfold::page
