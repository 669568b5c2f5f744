/*
 * Gives the image dialogs their shared helpers: opening the help page, listing the page's pictures
 * as file paths, and a check box tied to the high-density setting. The box asks a callback for the
 * edit session at each toggle, and stores just the setting when there is none.
 */
#include "ImageDialogServices.h"

#include "document/PageHost.h"
#include "document/PageOperations.h"
#include "base/Paths.h"
#include "base/Settings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QSignalBlocker>
#include <QUrl>

#include <filesystem>

namespace brimfold::ui {

void OpenImageHelp(const ImageDialogServices& services) {
  std::filesystem::path page =
      std::filesystem::path(services.settings.GetHelp_TOC()).parent_path() / "brimfold_help_adding_digital_images.htm";
  if (services.openHelp)
    services.openHelp(page.string());
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

QCheckBox* MakeHiDpiCheckBox(const ImageDialogServices& services, QWidget* parent,
                             std::function<EditSession*()> session) {
  auto* box = new QCheckBox(QStringLiteral("Sharp copies for high-density screens"), parent);
  box->setObjectName(QStringLiteral("HiDpiCopies"));
  box->setToolTip(QStringLiteral("Also writes every picture at twice its size, for phones and other screens "
                                 "of high pixel density"));
  // Set before connecting, so that the initial value does not count as a toggle.
  box->setChecked(services.settings.GetHiDpiCopies());
  // `services` is held by reference and must outlive the box; `session` must hold a function.
  QObject::connect(box, &QCheckBox::toggled, parent, [&services = services, session = std::move(session)](bool on) {
    if (EditSession* edit = session())
      TellFailure(SetHiDpiCopies(*edit, services.settings, on, services.progress), services.prompter);
    else
      services.settings.SetHiDpiCopies(on);
  });
  return box;
}

void SyncHiDpiCheckBox(QWidget& dialog, const JSettings& settings) {
  if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("HiDpiCopies"))) {
    // Without the blocker, setChecked could emit toggled and run the box's handler.
    QSignalBlocker quiet(box);
    box->setChecked(settings.GetHiDpiCopies());
  }
}

std::vector<std::string> PageImagePaths(const PageHost& host) {
  std::vector<std::string> files;
  host.CollectImageFiles(page::ImageSelection::UserOnly, files);
  std::filesystem::path pageFolder = std::filesystem::path(PageAddressToPath(host.Location())).parent_path();
  for (std::string& file : files) {
    // This rfind is a prefix test. Relative names are joined to the page's folder by text alone:
    // for a page in /shop, "pics/../a.jpg" becomes "/shop/a.jpg".
    if (file.rfind("file:", 0) == 0)
      file = PageAddressToPath(file);
    else if (!std::filesystem::path(file).is_absolute())
      file = (pageFolder / file).lexically_normal().string();
  }
  return files;
}

} // namespace brimfold::ui
