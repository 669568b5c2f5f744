#pragma once

#include "TestEnvironment.h"
#include "images/ImageManager.h"
#include "page/HtmlPage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brimfold::test {

// A small install (placeholder pictures, one block file "ROW_1" of one fixed
// block with a caption) and a page built from a template of `slots` such
// blocks, with real JPEG pictures to place.
class PageFixture {
public:
  PageFixture();
  // A page at Root()/<name>.htm from the template; its minimum blocks is `minimum`.
  page::JHtmlPage& OpenTemplate(int slots, int minimum = 1, const std::string& pageName = "page",
                                const std::string& bodyAttributes = "");
  page::JHtmlPage& OpenText(const std::string& html, const std::string& pageName = "page");
  // A real JPEG source picture; returns its path.
  std::string Picture(const std::string& fileName, std::uint32_t width = 64, std::uint32_t height = 48);
  // Places pictures the way the add-images dialog does: one by one until a marker is used, then the rest at once.
  void AddPictures(const std::vector<std::string>& paths, bool thumbnails = false);

  // The src of every image slot ("UI"/"PH") in document order, with its role: "UI ./page/a.jpg".
  std::vector<std::string> Slots() const;
  // The caption text of every fixed block, in document order.
  std::vector<std::string> Captions() const;
  std::filesystem::path ImageFolder() const;

  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
  RecordingProgress progress;
  JImageManager images;
  std::unique_ptr<page::JHtmlPage> page;
};

// A template of `slots` fixed blocks that grows by the block file "ROW_1".
std::string TemplateHtml(int slots, int minimum = 1, const std::string& bodyAttributes = "");

// The block file text of a fixed block of one slot with a caption cell.
std::string RowBlock(const std::string& caption);

} // namespace brimfold::test
