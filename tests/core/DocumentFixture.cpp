/*
 * Joins a document and a windowless page host to each other, then opens a template page from disk
 * through the document's own open call. Snapshot and Records copy folder contents and image
 * records into ordered maps, so a test can take them before and after an operation and compare
 * them with ==.
 */
#include "DocumentFixture.h"

#include "page/DomWriter.h"

namespace brimfold::test {
namespace fs = std::filesystem;

std::optional<std::string> ScriptedDialog::PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                                          const std::string&) {
  // The count goes on past the last answer: with two answers, a third dialog is cancelled and
  // leaves `asked` at 3.
  if (static_cast<std::size_t>(asked) >= answers.size()) {
    ++asked;
    return std::nullopt;
  }
  return answers[static_cast<std::size_t>(asked++)];
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Keys are relative to the folder, and an empty subfolder leaves no entry.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = TestEnvironment::ReadFile(entry.path());
  return files;
}

std::map<std::string, ImageRecord> Records(const JImageManager& images) {
  std::map<std::string, ImageRecord> records;
  for (const auto& [name, record] : images.Images())
    records.emplace(name, record);
  return records;
}

DocumentFixture::DocumentFixture() {
  host.SetLoadedHandler([this] { doc.OnPageLoaded(); });
  doc.SetPageHost(&host);
  // One level below the root, so "../placeholder.jpg" in a page here leads to the root.
  shop = fix.env.Root() / "shop";
  fs::create_directories(shop);
  // The template's placeholders name "../placeholder.jpg".
  fs::copy_file(fix.env.Install() / "content" / "placeholder.jpg", fix.env.Root() / "placeholder.jpg");
}

// A failed ASSERT_TRUE leaves only this function, and the calling test runs on.
void DocumentFixture::OpenNewPage(int slots, const std::string& bodyAttributes) {
  TestEnvironment::WriteFile(shop / "page.htm", TemplateHtml(slots, 1, bodyAttributes));
  ASSERT_TRUE(doc.OnOpenDocument((shop / "page.htm").string()));
  doc.SetPathName((shop / "page.htm").string());
}

std::vector<std::string> DocumentFixture::Photos(int count, const std::string& stem) {
  std::vector<std::string> photos;
  for (int i = 1; i <= count; ++i)
    photos.push_back(fix.Picture(stem + std::to_string(i) + ".jpg", 80, 60));
  return photos;
}

std::string DocumentFixture::Shown() { return page::Serialize(host.Page()->Doc()); }

} // namespace brimfold::test
