#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brimfold::tools {

// The checker's ten options. The defaults are the checker's own, used when the
// profile holds no value.
struct SpellOptions {
  bool autoCorrect = false; // stored only: there is no auto-correct list
  bool caseSensitive = true;
  bool catchDoubledWords = true;
  bool ignoreAllCapsWords = false;
  bool ignoreCapitalizedWords = false;
  bool ignoreDomainNames = true;
  bool ignoreMixedCaseWords = false;
  bool ignoreWordsWithDigits = true;
  bool phoneticSuggestions = true;
  bool typographicalSuggestions = true;

  bool operator==(const SpellOptions&) const = default;
};

struct SpellOptionInfo {
  std::string_view profileName;
  bool SpellOptions::*member;
};

// The profile section that holds the options.
inline constexpr std::string_view kSpellingSection = "Spelling";

// The options with their profile names, in the order the profile lists them.
std::span<const SpellOptionInfo> SpellOptionTable();

// The per-user profile as the spelling options use it: integers by section and
// name. The desktop application and the command-line tool back it with their
// own stores.
class ProfileStore {
public:
  virtual ~ProfileStore() = default;
  virtual std::optional<int> ReadInt(std::string_view section, std::string_view name) const = 0;
  virtual bool WriteInt(std::string_view section, std::string_view name, int value) = 0;
};

// Each option from the profile; a missing value keeps the one in `defaults`,
// any stored value other than 0 counts as on.
SpellOptions LoadSpellOptions(const ProfileStore& profile, const SpellOptions& defaults = {});
// Writes all ten options as 0 or 1; false when any could not be written.
bool SaveSpellOptions(ProfileStore& profile, const SpellOptions& options);

} // namespace brimfold::tools
