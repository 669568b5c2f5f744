#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "tools/DictionaryList.h"
#include "tools/SpellChecker.h"
#include "tools/SpellOptions.h"

#include <cstddef>
#include <optional>

namespace brimfold::tools {

// Prepares the checker as the edit bar does when it is created: reads the
// dictionary list named by "DictFile" (a failure is told through `prompter`),
// makes the entry named by "DefaultDictionary" current (else the first) and
// loads it, creates the user dictionary "userdic.tlx" beside the list when it is
// missing and uses it, and reads the ten options from the profile (a missing
// value keeps the checker's own). Returns the list, or nothing when it could not
// be read.
std::optional<DictionaryList> SetUpSpelling(const JSettings& settings, SpellChecker& checker,
                                            const ProfileStore& profile, Prompter& prompter);

// Makes entry `index` current, loads it and stores its name as
// "DefaultDictionary". False (nothing changed) for an index outside the list or
// a dictionary that cannot be loaded.
bool ChooseDictionary(DictionaryList& list, std::size_t index, SpellChecker& checker, const JSettings& settings);

} // namespace brimfold::tools
