/*
 * Feeds stored settings into the spelling checker and switches its main dictionary on request.
 * Setup takes the dictionaries from the list, then applies the profile's options, which happens
 * even when no list could be read.
 */
#include "tools/SpellingSetup.h"

#include <system_error>

namespace brimfold::tools {

std::optional<DictionaryList> SetUpSpelling(const JSettings& settings, SpellChecker& checker,
                                            const ProfileStore& profile, Prompter& prompter) {
  std::optional<DictionaryList> list =
      ReadDictionaryList(settings.GetDictFile(), settings.GetDefaultDictionary(), prompter);
  if (list) {
    if (const DictEntry* current = list->Current()) checker.SetMainDictionary(current->path);
    const std::filesystem::path userDictionary = UserDictionaryPath(list->folder);
    std::error_code error;
    // Without the file checking still works; only words the user adds are not kept.
    if (!std::filesystem::exists(userDictionary, error)) (void)SpellChecker::CreateUserDictionary(userDictionary);
    checker.SetUserDictionary(userDictionary);
  }
  checker.SetOptions(LoadSpellOptions(profile, checker.Options()));
  return list;
}

bool ChooseDictionary(DictionaryList& list, std::size_t index, SpellChecker& checker, const JSettings& settings) {
  // The index test guards the element access, and the load comes before any change, so a refusal
  // leaves both the list and the stored name as they were.
  if (index >= list.entries.size() || !checker.SetMainDictionary(list.entries[index].path)) return false;
  list.current = index;
  settings.SetDefaultDictionary(list.entries[index].name);
  return true;
}

} // namespace brimfold::tools
