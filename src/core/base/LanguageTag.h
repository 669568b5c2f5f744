#pragma once

#include <string>
#include <string_view>

namespace brimfold {

// The language of a POSIX locale name as an HTML "lang" value (BCP 47): "de_DE.UTF-8"
// gives "de-DE", "pt_BR@euro" "pt-BR", "fr" "fr". "C", "POSIX", an empty name and
// anything that is no language give "en".
std::string LanguageTagOfLocale(std::string_view locale);

// The language of the user's locale: LC_ALL, else LC_MESSAGES, else LANG.
std::string UserLanguageTag();

} // namespace brimfold
