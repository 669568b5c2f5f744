#pragma once

#include <QString>

class QWidget;

namespace brimfold::ui::test {

// Each test class of this program, run by main.
int RunSpellDialogTests(int argc, char** argv);
int RunChooserTests(int argc, char** argv);
int RunConverterDialogTests(int argc, char** argv);

// Grabs the window as drawn offscreen; true when a picture came out. With
// BRIMFOLD_UI_SHOTS naming a folder, the picture is saved there as <name>.png
// for a look at the layout (after a pause, so web views have painted).
bool Shot(QWidget& window, const QString& name);

} // namespace brimfold::ui::test
