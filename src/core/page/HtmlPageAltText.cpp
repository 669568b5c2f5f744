// Alt texts, language and lazy loading of a page's pictures.
#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "images/ImageRecord.h"
#include "images/PhotoDescription.h"
#include "page/AltText.h"
#include "page/HtmlPage.h"
#include "page/LayoutBlocks.h"
#include "page/PageFormat.h"

#include <map>

namespace brimfold::page {

namespace {

// Settles the alt text of every picture slot, and also the page's language and lazy loading.
// UpdateAltTexts does the main work: it keeps the seller's own text, else takes a description
// waiting in m_descriptions, else the block's caption, else the file name. The mark attribute on
// the image records where the text came from, and text without a mark counts as the seller's.
// SetAltText therefore prepares alt, mark and waiting description first and calls UpdateAltTexts
// afterwards. In thumbnail mode, new texts are also written to the enlarged pages.
bool IsSlot(const Node& img) { return HasBFIDContaining(img, "UI") || HasBFIDContaining(img, "PH"); }

// The layout block a fixed block came from: its sequence name, else the item cell's.
std::optional<std::string> BlockKey(const Node& block) {
  if (std::optional<std::string> sequence = GetBFSQ(block)) return sequence;
  // The search starts at the parent, so the nearest enclosing item name wins and one on the block
  // itself is not looked at.
  for (const Node* n = block.ParentElement(); n; n = n->ParentElement())
    if (std::optional<std::string> item = GetBFSI(*n)) return item;
  return std::nullopt;
}

// The captions the install's layout blocks come with: text that tells the seller what
// to write ("Type a caption for this photo") says nothing about a picture.
class TemplateCaptions {
public:
  explicit TemplateCaptions(const JSettings& settings) : m_settings(settings) {}

  bool Contains(const Node& block, const std::string& caption) {
    std::optional<std::string> key = BlockKey(block);
    if (!key) return false;
    auto [it, added] = m_captions.try_emplace(*key);
    // Each key is read once. A failed read stays in the map as an empty optional, which equals no
    // caption, so the block's caption then counts as real text.
    if (added) it->second = Read(*key);
    return it->second == caption;
  }

private:
  std::optional<std::string> Read(const std::string& key) const {
    std::optional<std::string> text = ReadWholeFile(LocateBlockFile(m_settings, key).file);
    std::optional<LayoutBlockFile> file = text ? ParseLayoutBlockFile(*text) : std::nullopt;
    if (!file) return std::nullopt;
    for (const std::unique_ptr<Node>& top : ParseFragment(file->html, "body")) {
      std::optional<std::string> caption;
      WalkTree(*top, [&](const Node& n) {
        if (caption) return false;
        if (n.IsTag("table") && GetBFID(n) == "FX") {
          caption = BlockCaption(n);
          return false;
        }
        return true;
      });
      // A fragment without a captioned FX table does not end the search; the next top-level node
      // is tried.
      if (caption) return caption;
    }
    return std::nullopt;
  }

  // Held by reference, so the settings must outlive this object.
  const JSettings& m_settings;
  std::map<std::string, std::optional<std::string>> m_captions;
};

} // namespace

Node* JHtmlPage::FindPictureSlot(std::string_view name) const {
  // Both names lose the thumbnail prefix and case is ignored, so a lookup works with thumbnails on
  // or off. Placeholders are not found, and of several slots with one picture the first is
  // returned.
  const std::string wanted = WithoutThumbnailPrefix(name);
  for (Node* img : m_doc.ElementsByTag("img"))
    if (HasBFIDContaining(*img, "UI") && EqualsIgnoringCase(WithoutThumbnailPrefix(SlotFileName(*img)), wanted))
      return img;
  return nullptr;
}

std::optional<std::string> JHtmlPage::AltText(std::string_view name) const {
  const Node* img = FindPictureSlot(name);
  if (!img) return std::nullopt;
  // An empty string means the slot exists without a text; nullopt means there is no such slot.
  return img->GetAttribute("alt").value_or("");
}

bool JHtmlPage::IsSellersAltText(std::string_view name) const {
  const Node* img = FindPictureSlot(name);
  // This must stay the same test that UpdateAltTexts uses to leave a slot alone.
  return img && !img->HasAttribute(kAltMarkAttribute) && !img->GetAttribute("alt").value_or("").empty();
}

bool JHtmlPage::SetAltText(std::string_view name, const std::string& text, const std::filesystem::path& imageFolder) {
  Node* img = FindPictureSlot(name);
  if (!img) return false;
  std::string alt = DescriptionAltText(text);
  if (alt.empty()) {
    // Without an alt the slot no longer passes for the seller's, so UpdateAltTexts fills it again.
    img->RemoveAttribute("alt");
    img->SetAttribute(kAltMarkAttribute, std::string(kAltMade));
    // The made text starts from the photo's own description again.
    const std::string picture = WithoutThumbnailPrefix(SlotFileName(*img));
    if (const ImageRecord* record = m_images.Find(picture))
      if (std::string description = DescriptionAltText(ReadPhotoDescription(record->sourcePath).value_or(""));
          !description.empty())
        m_descriptions[ToLowerAscii(picture)] = std::move(description);
  } else {
    img->SetAttribute("alt", alt);
    // With a kAltMade mark left on it, UpdateAltTexts would replace the text just set.
    img->RemoveAttribute(kAltMarkAttribute);
  }
  UpdateAltTexts(imageFolder);
  // UpdateAltTexts passes over a slot with the seller's text, so its enlarged page is written
  // here, once the alt it reads is final.
  if (IsThumbnailMode()) WriteEnlargedPage(WithoutThumbnailPrefix(name), imageFolder);
  Touch();
  return true;
}

void JHtmlPage::UpdateAltTexts(const std::filesystem::path& imageFolder) {
  TemplateCaptions templateCaptions(m_settings);
  std::vector<std::pair<std::string, std::string>> changed; // name and new text
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!IsSlot(*img)) continue;
    const std::optional<std::string> mark = img->GetAttribute(kAltMarkAttribute);
    const std::optional<std::string> alt = img->GetAttribute("alt");
    if (!HasBFIDContaining(*img, "UI")) {
      // A placeholder is no picture of the item: screen readers pass it by.
      if (alt != "" || mark) {
        // A missing alt also differs from the empty string, so a placeholder ends up with an
        // explicit empty one.
        img->SetAttribute("alt", "");
        img->RemoveAttribute(kAltMarkAttribute);
      }
      continue;
    }
    if (!mark && alt && !alt->empty()) continue;
    const std::string name = WithoutThumbnailPrefix(SlotFileName(*img));
    std::string text;
    std::string_view from = kAltMade;
    if (auto description = m_descriptions.find(ToLowerAscii(name)); description != m_descriptions.end()) {
      text = description->second;
      from = kAltFromPhoto;
      // A waiting description is used once; later runs keep the text through its kAltFromPhoto
      // mark.
      m_descriptions.erase(description);
    } else if (mark == kAltFromPhoto && alt && !alt->empty()) {
      // The description is already used up, so going on would replace its text with a caption or
      // file name.
      continue;
    } else {
      Node* block = FindAncestorWithBFID("FX", *img);
      std::optional<std::string> caption = block ? BlockCaption(*block) : std::nullopt;
      text = caption && !templateCaptions.Contains(*block, *caption) ? *caption : FileNameAltText(name);
    }
    // Unchanged slots are not recorded, so a second run with nothing new neither rewrites enlarged
    // pages nor calls Touch.
    if (alt == text && mark == from) continue;
    img->SetAttribute("alt", text);
    img->SetAttribute(kAltMarkAttribute, std::string(from));
    changed.emplace_back(name, text);
  }
  if (!changed.empty() && IsThumbnailMode())
    for (const auto& [name, text] : changed) WriteEnlargedPage(name, imageFolder, text);
  if (!changed.empty()) Touch();
}

std::string JHtmlPage::Language() const {
  if (const Node* html = m_doc.DocumentElement())
    if (std::optional<std::string> lang = html->GetAttribute("lang"); lang && !lang->empty()) return *lang;
  return m_settings.GetPageLanguage();
}

void JHtmlPage::DeclareLanguage() {
  Node* html = m_doc.DocumentElement();
  // An empty lang counts as undeclared, so Language() falls back to the settings here.
  if (!html || html->GetAttribute("lang").value_or("") != "") return;
  html->SetAttribute("lang", Language());
  Touch();
}

void JHtmlPage::MarkLazyPictures() {
  // A phone's first screen shows the heading and at most two pictures in every shipped
  // template; the rest wait until the reader scrolls near them. Their width and height
  // stay, so the page does not move when they arrive.
  constexpr std::size_t kFirstScreenPictures = 2;
  std::size_t index = 0;
  bool changed = false;
  for (Node* img : m_doc.ElementsByTag("img")) {
    if (!IsSlot(*img)) continue;
    // Only slots are counted, placeholders included: indexes 0 and 1 lose the attribute, index 2
    // onwards gets it. A picture that moved up to the first two is thus loaded at once again.
    if (index++ < kFirstScreenPictures) {
      changed |= img->RemoveAttribute("loading");
    } else if (img->GetAttribute("loading") != "lazy") {
      img->SetAttribute("loading", "lazy");
      changed = true;
    }
  }
  if (changed) Touch();
}

} // namespace brimfold::page
