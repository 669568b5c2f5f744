/*
 * Runs the gallery window for templates, clip art or backgrounds and gives the result to a
 * callback. Both choosers go through OpenChooser, which shows the window and returns at once; the
 * callback runs later, from the window's finished signal. The settings, the profile and the
 * prompter are held by reference until then, so they have to outlive the window.
 */
#include "GalleryChoosers.h"

#include "ChosenPicture.h"
#include "JChooserWnd.h"
#include "page/MadeTemplates.h"

namespace brimfold::ui {
namespace {

JChooserWnd* OpenChooser(Gallery gallery, const JSettings& settings, tools::ProfileStore& profile, QWidget* parent,
                         std::function<void(const std::string& choice)> chosen) {
  auto* chooser = new JChooserWnd(GalleryPage(gallery, settings), settings, profile, parent);
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  // An accepted window with an empty choice calls nothing, just as Cancel does.
  QObject::connect(chooser, &QDialog::finished, chooser, [chooser, chosen = std::move(chosen)](int result) {
    if (result == QDialog::Accepted && !chooser->GetChoice().isEmpty()) chosen(chooser->GetChoice().toStdString());
  });
  chooser->open();
  return chooser;
}

} // namespace

QString GalleryPage(Gallery gallery, const JSettings& settings) {
  switch (gallery) {
  // With the templates the user made, under their own heading.
  case Gallery::Templates: return QString::fromStdString(page::TemplateGalleryPage(settings).string());
  case Gallery::ClipArt: return QString::fromStdString(settings.GetClipartTOC());
  case Gallery::Backgrounds: return QString::fromStdString(settings.GetBackgroundsTOC());
  }
  return {};
}

JChooserWnd* ChooseTemplate(const JSettings& settings, tools::ProfileStore& profile, QWidget* parent,
                            std::function<void(const std::string& templateFile)> open) {
  // The choice becomes a file path only when it is made, so the template directory is read from
  // the settings at that moment.
  return OpenChooser(Gallery::Templates, settings, profile, parent,
                     [&settings, open = std::move(open)](const std::string& choice) {
                       open(JChooserWnd::TemplatePath(settings, choice));
                     });
}

JChooserWnd* ChoosePicture(Gallery gallery, const JSettings& settings, tools::ProfileStore& profile,
                           Prompter& prompter, QWidget* parent, std::function<void(const std::string& picture)> use) {
  return OpenChooser(gallery, settings, profile, parent, [&prompter, use = std::move(use)](const std::string& choice) {
    // The window has already finished here: after a refused picture the user has to open the
    // gallery again.
    if (AcceptChosenPicture(choice, prompter)) use(choice);
  });
}

} // namespace brimfold::ui
