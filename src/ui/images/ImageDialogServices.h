#pragma once

#include <functional>
#include <string>

#include <vector>

class QCheckBox;
class QWidget;

namespace brimfold {
class CShowloomDoc;
class EditSession;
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
// The check box of the "HiDpiCopies" setting (2x copies for high-density screens),
// set from the setting. Ticking it stores the setting and, while `session` gives an
// edit session, brings the page's pictures in line at once.
QCheckBox* MakeHiDpiCheckBox(const ImageDialogServices& services, QWidget* parent,
                             std::function<EditSession*()> session);
// Sets the dialog's check box of that setting from the setting, without acting on it.
void SyncHiDpiCheckBox(QWidget& dialog, const JSettings& settings);

} // namespace brimfold::ui
