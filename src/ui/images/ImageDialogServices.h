#pragma once

#include <functional>
#include <string>

#include <vector>

namespace brimfold {
class CShowloomDoc;
class PageHost;
class JImageManager;
class JSettings;
class Prompter;
class Progress;
namespace tools {
class ProfileStore;
}
} // namespace brimfold

namespace brimfold::ui {

class JIconCache;

// What the image dialogs work with: the document (its page view and edit
// transaction), the image manager, settings, the user-facing prompts and progress.
struct ImageDialogServices {
  CShowloomDoc& doc;
  JImageManager& images;
  const JSettings& settings;
  Prompter& prompter;
  Progress& progress;
  JIconCache* icons = nullptr;
  // Opens a help page in a browser window; the desktop opener when empty.
  std::function<void(const std::string& path)> openHelp;
  // The per-user profile keeping the dialogs' window placements; none: not kept.
  tools::ProfileStore* profile = nullptr;
};

// Opens the help page about adding pictures (beside the help contents).
void OpenImageHelp(const ImageDialogServices& services);
// The files of the page's user pictures in page order, as plain paths (the page
// refers to them relative to its own folder).
std::vector<std::string> PageImagePaths(const PageHost& host);
// The name with the thumbnail prefix "bfth_" removed from its file name.
std::string WithoutThumbPrefix(const std::string& pathOrName);

} // namespace brimfold::ui
