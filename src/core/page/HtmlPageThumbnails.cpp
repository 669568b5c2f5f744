// Thumbnail mode of a page: thumbnail links to enlarged-image pages.
#include "base/FileIo.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/HtmlPage.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <utility>

namespace brimfold::page {

namespace {

// Only the last dot counts: "a.b.jpg" gives "a.b". A name without a dot comes back whole, and
// ".jpg" gives an empty stem.
std::string StemOf(std::string_view fileName) {
  std::size_t dot = fileName.rfind('.');
  return std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
}

// Thumbnail link markup ends in a line break after the link; the picture that
// replaces the link goes without it.
void DropLinkLineBreak(const Node& link) {
  Node* next = link.NextSibling();
  if (!next || !next->IsText() || next->Data().empty() || next->Data().front() != '\n') return;
  if (next->Data().size() == 1)
    next->Remove();
  else
    next->SetData(next->Data().substr(1));
}

// Deletes `attribute` up to and including the next blank and returns where it
// was; without one, the place right after "<BODY ".
std::size_t ClearBodyAttribute(std::string& text, std::string_view attribute) {
  // Matched exactly, including case, and the first occurrence anywhere in the text is taken.
  std::size_t at = text.find(attribute);
  if (at != std::string::npos) {
    std::size_t blank = text.find(' ', at);
    text.erase(at, blank == std::string::npos ? std::string::npos : blank + 1 - at);
    return at;
  }
  // The 6 is the length of "<BODY ", so new text lands just before the first existing attribute.
  // Without that tag npos comes back, and UpdateEnlargedPages then inserts nothing.
  std::size_t body = text.find("<BODY ");
  return body == std::string::npos ? std::string::npos : body + 6;
}

} // namespace

bool JHtmlPage::WriteEnlargedPage(std::string_view picture, const std::filesystem::path& imageFolder) const {
  return WriteEnlargedPage(picture, imageFolder, AltText(FileNameOf(picture)).value_or(""));
}

bool JHtmlPage::WriteEnlargedPage(std::string_view picture, const std::filesystem::path& imageFolder,
                                  std::string_view alt) const {
  std::string name = FileNameOf(picture);
  if (name.empty()) return false;
  EnlargedPicture shown;
  shown.fileName = name;
  shown.srcset = HiDpiSrcset(name, ".").value_or("");
  m_images.GetImageSize((ImageFolderPath() / name).string(), shown.width, shown.height);
  shown.alt = alt;
  shown.lang = Language();
  // Written into a working copy and made again with every change, like the picture
  // copies: the save flushes it to disk, not every write of it.
  return WriteFileAtomically(EnlargedImagePagePath(imageFolder, StemOf(name)), EnlargedImagePageText(m_doc, shown),
                             0644, FileSync::Skip);
}

std::string JHtmlPage::BuildThumbnailLink(std::string_view picture, bool userImage,
                                          const std::vector<Attribute>& carried) const {
  std::filesystem::path base = m_pagePath.parent_path() / m_pagePath.stem();
  std::string stem = StemOf(WithoutThumbnailPrefix(FileNameOf(picture)));
  std::string link = base.string() + "/" + stem + ".htm";
  std::string thumbnail = base.string() + "/" + ThumbnailName(stem + ".jpg");
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  m_images.GetImageSize((ImageFolderPath() / ThumbnailName(stem + ".jpg")).string(), width,
                        height);
  return ThumbnailLinkMarkup(link, userImage ? "UI" : "PH", static_cast<int>(width), static_cast<int>(height),
                             thumbnail, carried);
}

void JHtmlPage::ThumbnailsOn(const std::filesystem::path& imageFolder) {
  std::string folder = imageFolder.string();
  std::vector<Node*> imgs = m_doc.ElementsByTag("img");
  // Every picture's two copies are rendered on the workers while they are written here in order.
  std::vector<std::string> pictures{m_settings.GetImagePlaceHolder(), m_settings.GetAdditionalImages()};
  for (Node* img : imgs)
    if (HasBFIDContaining(*img, "UI") || HasBFIDContaining(*img, "PH"))
      pictures.push_back(WithoutThumbnailPrefix(SlotFileName(*img)));
  m_images.PrepareThumbnails(pictures, folder);
  for (std::string path : {m_settings.GetImagePlaceHolder(), m_settings.GetAdditionalImages()}) {
    std::string name = NormalizeImageName(FileNameOf(path));
    if (m_images.Find(name))
      m_images.MakeThumbnail(name, folder);
    else
      m_images.AddImage(path, folder, true);
    WriteEnlargedPage(name, imageFolder);
  }

  int steps = static_cast<int>(imgs.size());
  m_progress.Start(steps, "Processing");
  std::vector<std::pair<Node*, std::string>> links;
  JNameSet done; // a picture in several slots (a placeholder) is made once
  for (Node* img : imgs) {
    bool user = HasBFIDContaining(*img, "UI");
    if (!user && !HasBFIDContaining(*img, "PH")) continue;
    std::string name = WithoutThumbnailPrefix(SlotFileName(*img));
    m_progress.StepItem(steps, "Processing", name);
    if (!done.Contains(name)) {
      done.SetAt(name, {});
      m_images.MakeThumbnail(name, folder);
      WriteEnlargedPage(name, imageFolder, img->GetAttribute("alt").value_or(""));
    }
    links.emplace_back(img, BuildThumbnailLink(name, user, SlotOwnAttributes(*img)));
  }
  m_progress.End();
  for (auto& [img, markup] : links)
    if (Document::InsertHtml(*img, InsertPosition::BeforeBegin, markup))
      img->Remove();
  AddPhoneStyles(m_doc);
  Relink();
  LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
  Touch();
}

void JHtmlPage::ThumbnailsOff() {
  std::vector<Node*> imgs = m_doc.ElementsByTag("img");
  int steps = static_cast<int>(imgs.size());
  m_progress.Start(steps, "Processing");
  std::vector<std::pair<Node*, std::string>> plain;
  std::vector<std::string> userPictures;
  for (Node* img : imgs) {
    bool placeholder = HasBFIDContaining(*img, "PH");
    if (!placeholder && !HasBFIDContaining(*img, "UI")) continue;
    Node* link = FindAncestorWithBFID("TL", *img);
    if (!link) {
      m_prompter.Message(kMsgInvalidTemplate, MessageIcon::Error);
      continue;
    }
    const std::string address = WithoutThumbnailPrefix(img->GetAttribute("src").value_or(""));
    plain.emplace_back(link, PlainImageMarkup(placeholder ? "PH" : "UI", address, SlotOwnAttributes(*img)));
    if (!placeholder) userPictures.push_back(DecodeAddress(FileNameOf(address)));
    m_progress.StepItem(steps, "Processing", FileNameOf(address));
  }
  m_progress.End();
  for (auto& [link, markup] : plain)
    if (Document::InsertHtml(*link, InsertPosition::BeforeBegin, markup)) {
      DropLinkLineBreak(*link);
      link->Remove();
    }
  // The copies are at the enlarged size while thumbnails are on; the page shows each
  // picture at its own page size again, and the placeholders as the page had them.
  const std::string folder = ImageFolderPath().string();
  std::vector<std::string> leaving = userPictures;
  for (const std::string& path : {m_settings.GetImagePlaceHolder(), m_settings.GetAdditionalImages()})
    if (m_images.HasPageSize(NormalizeImageName(FileNameOf(path))))
      leaving.push_back(NormalizeImageName(FileNameOf(path)));
  m_images.PrepareLeavingThumbnails(leaving, folder);
  for (const std::string& path : {m_settings.GetImagePlaceHolder(), m_settings.GetAdditionalImages()}) {
    std::string name = NormalizeImageName(FileNameOf(path));
    if (!m_images.Find(name)) continue;
    if (m_images.HasPageSize(name))
      m_images.LeaveThumbnails(name, folder);
    else
      m_images.RestoreSourceCopy(name, folder);
  }
  JNameSet done;
  for (const std::string& name : userPictures)
    if (!done.Contains(name) && m_images.Find(name)) {
      done.SetAt(name, {});
      m_images.LeaveThumbnails(name, folder);
    }
  // Each picture says its size again, as on a page made without thumbnails: a phone
  // lays the page out before the pictures arrive.
  ApplyImageSizes();
  LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
  Relink();
  Touch();
}

// Carries a background or color change of the page over to the enlarged pages of its slots. Other
// actions return at once. The file names are derived as in BuildThumbnailLink, so "cat.jpg" leads
// to "cat.htm"; an empty imageFolder stands for the page's own folder.
void JHtmlPage::UpdateEnlargedPages(AreaAction action, const std::string& value, const std::filesystem::path& imageFolder) {
  bool color = action == AreaAction::SetColor || action == AreaAction::RemoveColor;
  if (!color && action != AreaAction::SetBackground && action != AreaAction::RemoveBackground) return;
  std::vector<std::filesystem::path> pages;
  for (Node* img : m_doc.ElementsByTag("img"))
    if (HasBFIDContaining(*img, "UI") || HasBFIDContaining(*img, "PH"))
      pages.push_back((imageFolder.empty() ? ImageFolderPath() : imageFolder) /
                      (StemOf(WithoutThumbnailPrefix(SlotFileName(*img))) + ".htm"));
  m_progress.Start(static_cast<int>(pages.size()), "Updating thumb files");
  for (const std::filesystem::path& page : pages) {
    m_progress.Step();
    std::optional<std::string> text = ReadWholeFile(page);
    // An enlarged page that cannot be read is passed over without a message; only a failed save is
    // reported.
    if (!text) continue;
    // The old attribute is cleared for setting and removing alike, so setting replaces it. With
    // the value red, "<BODY bgColor=blue text=black>" becomes "<BODY text=black>" with at = 6,
    // then "<BODY bgColor=red text=black>". The blank after the inserted value is needed: the next
    // ClearBodyAttribute takes it as the attribute's end.
    std::size_t at = ClearBodyAttribute(*text, color ? "bgColor=" : "background=");
    if (at != std::string::npos) {
      if (action == AreaAction::SetColor) text->insert(at, "bgColor=" + value + " ");
      if (action == AreaAction::SetBackground) text->insert(at, "background=./" + FileNameOf(value) + " ");
    }
    if (!WriteFileAtomically(page, *text))
      m_prompter.Message("Error: Unable to save file to " + page.string(), MessageIcon::Error);
  }
  m_progress.End();
}

} // namespace brimfold::page
