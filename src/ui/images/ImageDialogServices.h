#pragma once

#include <functional>
#include <string>

namespace brimfold {
class CShowloomDoc;
class JImageManager;
class JSettings;
class Prompter;
class Progress;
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
};

// Opens the help page about adding pictures (beside the help contents).
void OpenImageHelp(const ImageDialogServices& services);
// The name with the thumbnail prefix "bfth_" removed from its file name.
std::string WithoutThumbPrefix(const std::string& pathOrName);

} // namespace brimfold::ui
