#include "page/PageFonts.h"

#include <QSet>
#include <QWebEngineSettings>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>

namespace brimfold::ui {

namespace {

// The engine finds fonts through fontconfig, so fontconfig's family names are
// the ones a page can use. Qt's own list is not: it marks families made by
// several foundries as "family [foundry]" and adds stand-ins of its own.
struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetFree {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

Pattern FamilyPattern(const QString& family) {
  Pattern pattern(FcPatternCreate());
  if (!family.isEmpty())
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  return pattern;
}

// Every family name of `font`: a font can answer to several.
void AddFamilies(FcPattern* font, QStringList& names) {
  FcChar8* family = nullptr;
  for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
    names.append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
}

// The family names of the installed fonts that match `pattern` (all with an empty one).
QStringList ListedFamilies(const Pattern& pattern) {
  const std::unique_ptr<FcObjectSet, ObjectSetFree> fields(FcObjectSetBuild(FC_FAMILY, nullptr));
  const std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontList(nullptr, pattern.get(), fields.get()));
  QStringList names;
  for (int i = 0; fonts && i < fonts->nfont; ++i)
    AddFamilies(fonts->fonts[i], names);
  return names;
}

// The installed family of that name as the list spells it; empty when none is.
QString Installed(const QString& family) {
  const QStringList names = ListedFamilies(FamilyPattern(family));
  for (const QString& name : names)
    if (name.compare(family, Qt::CaseInsensitive) == 0)
      return name;
  return names.value(0);
}

// The family fontconfig substitutes for one that is not installed.
QString Substitute(const QString& family) {
  Pattern pattern = FamilyPattern(family);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  QStringList names;
  if (match)
    AddFamilies(match.get(), names);
  return names.value(0);
}

QString InstalledOrSubstitute(const QString& family) {
  const QString installed = Installed(family);
  return installed.isEmpty() ? Substitute(family) : installed;
}

std::optional<QWebEngineSettings::FontFamily> GenericFamily(const QString& name) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("serif"))
    return QWebEngineSettings::SerifFont;
  if (lower == QLatin1String("sans-serif"))
    return QWebEngineSettings::SansSerifFont;
  if (lower == QLatin1String("monospace"))
    return QWebEngineSettings::FixedFont;
  if (lower == QLatin1String("cursive"))
    return QWebEngineSettings::CursiveFont;
  if (lower == QLatin1String("fantasy"))
    return QWebEngineSettings::FantasyFont;
  return std::nullopt;
}

} // namespace

QStringList PageFontFamilies() {
  QStringList names;
  QSet<QString> seen;
  for (const QString& family : ListedFamilies(FamilyPattern(QString()))) {
    if (family.startsWith(QLatin1Char('.')) || seen.contains(family.toLower()))
      continue;
    seen.insert(family.toLower());
    names.append(family);
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

QString DrawnFamily(const QStringList& families, const QWebEngineSettings& settings) {
  for (const QString& name : families) {
    if (const auto generic = GenericFamily(name))
      return InstalledOrSubstitute(settings.fontFamily(*generic));
    if (const QString installed = Installed(name); !installed.isEmpty())
      return installed;
  }
  return InstalledOrSubstitute(settings.fontFamily(QWebEngineSettings::StandardFont));
}

} // namespace brimfold::ui
