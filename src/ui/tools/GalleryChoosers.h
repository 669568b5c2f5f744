#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "tools/SpellOptions.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace brimfold::ui {

class JChooserWnd;

// The three galleries and their pages ("TemplateTOC", "ClipartTOC", "BackgroundsTOC").
enum class Gallery { Templates, ClipArt, Backgrounds };
QString GalleryPage(Gallery gallery, const JSettings& settings);

// Open Template: opens the template chooser and, once a template is chosen,
// hands `open` the file to open (below the "TemplateDirectory" setting).
// Cancel calls nothing. The chooser deletes itself when it closes.
JChooserWnd* ChooseTemplate(const JSettings& settings, tools::ProfileStore& profile, QWidget* parent,
                            std::function<void(const std::string& templateFile)> open);

// The template bar's "Choose clipart image..." / "Choose background image...":
// opens the gallery and hands `use` the chosen picture's path, unless it is a
// picture no browser can show (told through `prompter`). Cancel calls nothing.
JChooserWnd* ChoosePicture(Gallery gallery, const JSettings& settings, tools::ProfileStore& profile,
                           Prompter& prompter, QWidget* parent, std::function<void(const std::string& picture)> use);

} // namespace brimfold::ui
