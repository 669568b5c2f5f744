#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/HtmlPage.h"
#include "page/PageFile.h"
#include "page/PageFormat.h"
#include "page/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brimfold;

class QuietPrompter : public Prompter {
public:
  void Message(const std::string&, MessageIcon) override {}
  Answer Ask(const std::string&, AskButtons) override { return Answer::No; }
};

class QuietProgress : public Progress {
public:
  void Start(int, const std::string&) override {}
  void Step() override {}
  void StepItem(int, const std::string&, const std::string&) override {}
  void End() override {}
};

// A folder of this run for the page's picture folder (placeholders written back go there),
// with settings of its own: nothing of the user's is read or written.
const std::filesystem::path& RunFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_page_XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || !std::filesystem::create_directory(std::filesystem::path(pattern) / "page"))
      std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(RunFolder(), error);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The operations that rearrange a page's blocks, on whatever the page holds: every other
// picture removed, the first two swapped, one block removed by element, then the sizes and
// addresses redone.
void RearrangeBlocks(page::Document doc) {
  static JSettings settings(RunFolder() / "settings.conf");
  static JImageManager images;
  QuietPrompter prompter;
  QuietProgress progress;
  page::JHtmlPage page(std::move(doc), RunFolder() / "page.htm", images, settings, prompter, progress);
  std::vector<std::string> names;
  for (page::Node* img : page.Doc().ElementsByTag("img"))
    if (std::optional<std::string> src = img->GetAttribute("src"))
      names.push_back(std::filesystem::path(*src).filename().string());
  std::set<std::string> everyOther;
  for (std::size_t i = 0; i < names.size(); i += 2)
    everyOther.insert(names[i]);
  page.RemoveImages(nullptr, everyOther);
  if (names.size() > 3)
    page.SwapImages(names[1], names[3], true);
  for (page::Node* table : page.Doc().ElementsByTag("table"))
    if (page::HasBFIDContaining(*table, "FX")) {
      page.RemoveImagesUnder(*table);
      break;
    }
  page.Relink();
  std::vector<std::string> files;
  page.CollectImageFiles(page::ImageSelection::EveryWithEnlarged, files);
  page::Serialize(page.Doc());
  images.ClearImages();
}

} // namespace

// A page file's bytes as the program reads them (encoding, depth check, parse), written
// and parsed again, then rearranged as the picture commands do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = page::DecodePageBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!text || text->find('\0') != std::string::npos ||
      page::TagNestingDepth(*text, page::kMaxPageDepth) > page::kMaxPageDepth)
    return 0;
  const page::Document doc = page::Document::Parse(*text);
  const std::string written = page::Serialize(doc);
  page::Document::Parse(written);
  RearrangeBlocks(page::Document::Parse(*text));
  return 0;
}
