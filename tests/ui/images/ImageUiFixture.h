/*
 * A windowless stage for the picture tests: a document, its page host and the image manager work
 * together here without a main window, and the prompter and progress objects record what would
 * otherwise be shown. The constructor leaves a new page loaded, so a test can open a dialog with
 * Services() straight away. Photo() supplies files to add, and PageImages() reads the result back
 * from the page itself, not from a dialog's list.
 */
#pragma once

#include "ImageDialogServices.h"
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "document/CorePageHost.h"
#include "document/DocManager.h"
#include "document/FileDialogHost.h"
#include "document/ShowloomDoc.h"
#include "images/ImageManager.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brimfold::test {

class NoFileDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// A new page from the built install's default template shown by a windowless
// page host, and a folder of generated photos.
struct ImageUiFixture {
  ImageUiFixture() {
    env.UseBuiltInstall();
    photos = env.Root() / "photos";
    std::filesystem::create_directories(photos);
    // The handler and the host are in place before OnNewDocument, so the load it starts reaches
    // OnPageLoaded.
    host.SetLoadedHandler([this] { doc.OnPageLoaded(); });
    doc.SetPageHost(&host);
    doc.OnNewDocument();
  }

  ui::ImageDialogServices Services() {
    return ui::ImageDialogServices{doc, images, settings, prompter, progress, nullptr, [](const std::string&) {}};
  }
  std::string Photo(const std::string& name, std::uint32_t width = 320, std::uint32_t height = 240,
                    const std::filesystem::path& folder = {}) {
    // An empty folder means the shared photos folder; a folder that does not exist yet is created.
    std::filesystem::path path = (folder.empty() ? photos : folder) / name;
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, JpegBytes(PatternImage(width, height)));
    return path.string();
  }
  // File names of the page's user pictures, in page order.
  std::vector<std::string> PageImages() const {
    std::vector<std::string> files;
    host.CollectImageFiles(page::ImageSelection::UserOnly, files);
    for (std::string& file : files)
      file = std::filesystem::path(file).filename().string();
    return files;
  }

  // Order matters: members are built from the top down, and manager, doc and host bind references
  // to the ones above them.
  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
  RecordingProgress progress;
  JImageManager images;
  NoFileDialog fileDialog;
  CDocManagerEx manager{settings, fileDialog};
  CShowloomDoc doc{settings, images, prompter, progress, manager};
  CorePageHost host{settings, images, prompter, progress};
  std::filesystem::path photos;
};

} // namespace brimfold::test
