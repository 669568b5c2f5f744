/*
 * Copies spelling options between a SpellOptions value and a profile store. Loading and saving
 * walk the same table, which pairs each profile name with a pointer to a bool member, so both
 * directions use the same names. An option missing from that table would be neither read nor
 * written.
 */
#include "tools/SpellOptions.h"

#include <array>

namespace brimfold::tools {

std::span<const SpellOptionInfo> SpellOptionTable() {
  // Static storage is required here: the returned span only refers to the array and must outlive
  // the call.
  static constexpr std::array<SpellOptionInfo, 10> table{{
      {"AutoCorrect", &SpellOptions::autoCorrect},
      {"CaseSensitive", &SpellOptions::caseSensitive},
      {"CatchDoubledWords", &SpellOptions::catchDoubledWords},
      {"IgnoreAllCapsWords", &SpellOptions::ignoreAllCapsWords},
      {"IgnoreCapitalizedWords", &SpellOptions::ignoreCapitalizedWords},
      {"IgnoreDomainNames", &SpellOptions::ignoreDomainNames},
      {"IgnoreMixedCaseWords", &SpellOptions::ignoreMixedCaseWords},
      {"IgnoreWordsWithDigits", &SpellOptions::ignoreWordsWithDigits},
      {"PhoneticSuggestions", &SpellOptions::phoneticSuggestions},
      {"TypographicalSuggestions", &SpellOptions::typographicalSuggestions},
  }};
  return table;
}

SpellOptions LoadSpellOptions(const ProfileStore& profile, const SpellOptions& defaults) {
  SpellOptions options = defaults;
  for (const SpellOptionInfo& info : SpellOptionTable()) {
    if (const auto value = profile.ReadInt(kSpellingSection, info.profileName)) options.*info.member = *value != 0;
  }
  return options;
}

bool SaveSpellOptions(ProfileStore& profile, const SpellOptions& options) {
  bool ok = true;
  for (const SpellOptionInfo& info : SpellOptionTable()) {
    // The write stands before `&& ok` so that it runs even after an earlier failure.
    ok = profile.WriteInt(kSpellingSection, info.profileName, options.*info.member ? 1 : 0) && ok;
  }
  return ok;
}

} // namespace brimfold::tools
