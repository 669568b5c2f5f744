#pragma once

#include <QString>
#include <QStringList>

class QWebEngineSettings;

namespace brimfold::ui {

// The installed font families under the names a page can ask for, sorted, each
// once. The font database writes a family that several foundries make as
// "family [foundry]", a name no page can use.
QStringList PageFontFamilies();

// The installed family the engine draws text with, given the text's computed
// font-family list: the first installed name (generic names through the
// engine's own choices), else the engine's standard font.
QString DrawnFamily(const QStringList& families, const QWebEngineSettings& settings);

} // namespace brimfold::ui
