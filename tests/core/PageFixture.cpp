/*
 * Writes a small install to disk, parses template HTML into a page and fills that page with
 * generated JPEGs. OpenTemplate or OpenText must run before the methods that place or list
 * pictures, because those go through `page`, which is null until then. The block file and the
 * template both take their markup from RowBlock, so they differ only in the caption.
 */
#include "PageFixture.h"

#include "TestPictures.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"

namespace brimfold::test {

namespace fs = std::filesystem;

std::string RowBlock(const std::string& caption) {
  return "<table BFID=\"FX\" BFSQ=\"ROW_1\" BFW=\"240\" BFH=\"260\"><tr><td BFW=\"240\">"
         "<img BFID=\"PH\" src=\"../placeholder.jpg\"></td></tr><tr><td class=\"caption\">" +
         caption + "</td></tr></table>";
}

PageFixture::PageFixture() {
  fs::create_directories(env.Install() / "content");
  fs::create_directories(env.Root() / "photos");
  WriteBytes(env.Install() / "content" / "placeholder.jpg", JpegBytes(SolidImage(40, 30, 200, 200, 200)));
  WriteBytes(env.Install() / "content" / "AdditionalImages.jpg", JpegBytes(SolidImage(40, 30, 90, 90, 200)));
  TestEnvironment::WriteFile(env.Install() / "placeholders" / "ROW_1.HTM",
                             "<!--***BK_BEGIN_BLOCK***-->\n" + RowBlock("New caption") +
                                 "\n<!-- BFLD_ROW_1 -->\n<!--***BK_END_BLOCK***-->\n");
}

// The attributes are pasted straight after "<body", so a non-empty value must start with a space.
// Zero slots leave just the block comment in the outer cell.
std::string TemplateHtml(int slots, int minimum, const std::string& bodyAttributes) {
  std::string html = "<html><head><meta name=\"BFIM\" content=\"BFLD_ROW_1,1," + std::to_string(minimum) +
                     "\"></head><body" + bodyAttributes + "><table id=\"outer\"><tr><td>";
  for (int i = 1; i <= slots; ++i) html += RowBlock("Caption " + std::to_string(i));
  return html + "<!-- BFLD_ROW_1 --></td></tr></table></body></html>";
}

page::JHtmlPage& PageFixture::OpenTemplate(int slots, int minimum, const std::string& pageName,
                                           const std::string& bodyAttributes) {
  return OpenText(TemplateHtml(slots, minimum, bodyAttributes), pageName);
}

page::JHtmlPage& PageFixture::OpenText(const std::string& html, const std::string& pageName) {
  fs::path pagePath = env.Root() / (pageName + ".htm");
  // Replaces the page of an earlier call, so references returned before are no longer valid. The
  // HTML is not written to pagePath. ImageFolder() asks the page for its path, hence the order
  // here.
  page = std::make_unique<page::JHtmlPage>(page::Document::Parse(html), pagePath, images, settings, prompter,
                                           progress);
  fs::create_directories(ImageFolder());
  return *page;
}

fs::path PageFixture::ImageFolder() const { return page->ImageFolderPath(); }

std::string PageFixture::Picture(const std::string& fileName, std::uint32_t width, std::uint32_t height) {
  fs::path path = env.Root() / "photos" / fileName;
  WriteBytes(path, JpegBytes(PatternImage(width, height)));
  return path.string();
}

void PageFixture::AddPictures(const std::vector<std::string>& paths, bool thumbnails) {
  page->PrepareForImages();
  std::size_t i = 0;
  for (; i < paths.size(); ++i) {
    std::string path = paths[i];
    bool usedMarker = false;
    page->InsertImage(path, thumbnails, ImageFolder(), usedMarker);
    if (usedMarker) break;
  }
  // After a break, i is the picture that used the marker and is already placed, so the rest starts
  // at i + 1. With five paths and the marker used at i = 2, paths 3 and 4 go in together. If no
  // marker was used, i equals the size and nothing is left.
  if (i + 1 < paths.size())
    page->InsertImagesAtMarker(std::vector<std::string>(paths.begin() + static_cast<long>(i) + 1, paths.end()),
                               thumbnails, ImageFolder());
  page->ApplyImageSizes();
  page->LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
}

std::vector<std::string> PageFixture::Slots() const {
  std::vector<std::string> out;
  // Images without a role are skipped. A slot without a src still counts, as its role and a
  // trailing space.
  for (page::Node* img : page->Doc().ElementsByTag("img"))
    if (auto role = page::GetBFID(*img)) out.push_back(*role + " " + img->GetAttribute("src").value_or(""));
  return out;
}

std::vector<std::string> PageFixture::Captions() const {
  std::vector<std::string> out;
  for (page::Node* cell : page->Doc().ElementsByTag("td"))
    if (cell->GetAttribute("class") == "caption") out.push_back(page::InnerHtml(*cell));
  return out;
}

} // namespace brimfold::test
