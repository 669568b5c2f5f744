/*
 * Cuts a locale name into language and region and checks each by length and letters alone, not
 * against known codes.
 */
#include "base/LanguageTag.h"

#include "base/AsciiCase.h"

#include <cstdlib>

namespace brimfold {

namespace {

bool AllLetters(std::string_view text) {
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

} // namespace

std::string LanguageTagOfLocale(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = locale.substr(0, locale.find('_'));
  std::string_view region = language.size() < locale.size() ? locale.substr(language.size() + 1) : std::string_view();
  // One letter ("C"), five ("POSIX") or none is no language here.
  if (language.size() < 2 || language.size() > 3 || !AllLetters(language) || EqualsIgnoringCase(language, "C"))
    return "en";
  std::string tag = ToLowerAscii(language);
  // Any other region is dropped and the language kept: "es_419" gives "es".
  if (region.size() == 2 && AllLetters(region)) {
    tag += '-';
    for (char c : region) tag += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return tag;
}

std::string UserLanguageTag() {
  // An empty variable counts as unset, and with none set the empty name gives "en".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return LanguageTagOfLocale(value);
  return LanguageTagOfLocale("");
}

} // namespace brimfold
