#pragma once

#include "base/Prompter.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::tools {

struct DictEntry {
  std::string name; // shown in the language menu and stored as the default
  std::string path; // the main dictionary (.dic; its .aff lies beside it)
};

// The dictionaries the user can choose from, read from the dictionary list file:
// one "name*path" per line.
struct DictionaryList {
  // The language menu has room for this many.
  static constexpr std::size_t kMaxEntries = 31;

  std::vector<DictEntry> entries;
  std::size_t current = 0;
  // The folder of the list file; the user dictionary lives there too.
  std::filesystem::path folder;

  const DictEntry* Current() const { return current < entries.size() ? &entries[current] : nullptr; }
};

// Parses the text of a list file in `folder`: the name is everything before the
// first "*", the path everything after it with each "%SPELL_DICT_PATH%" replaced
// by the folder and trailing white space removed; lines without "*" are skipped,
// entries past the 31st dropped. The entry named exactly `defaultName` is
// current, else the first.
DictionaryList ParseDictionaryList(std::string_view text, const std::filesystem::path& folder,
                                   const std::optional<std::string>& defaultName);

// Reads the list file; when it cannot be read, says so through `prompter`
// ("Error: Unable to open default dictionary list file : \n " + path) and
// returns nothing.
std::optional<DictionaryList> ReadDictionaryList(const std::filesystem::path& listFile,
                                                 const std::optional<std::string>& defaultName,
                                                 Prompter& prompter);

// The user dictionary: "userdic.tlx" in the folder of the list file.
std::filesystem::path UserDictionaryPath(const std::filesystem::path& listFolder);

} // namespace brimfold::tools
