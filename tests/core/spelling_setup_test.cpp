/*
 * Checks spell-checking set-up from the dictionary list text through to a working checker. Parsing
 * turns lines of the form name*path into entries and an index of the current one. Set-up finds the
 * list through the settings, loads the current dictionary, applies the profile's options and
 * creates the user dictionary beside the list file. Choosing another entry stores its name in the
 * settings, which is how a later set-up finds it again.
 */
#include "base/Settings.h"
#include "tools/DictionaryList.h"
#include "tools/SpellOptions.h"
#include "tools/SpellingSetup.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace brimfold::tools {
namespace {
namespace fs = std::filesystem;
using test::RecordingPrompter;
using test::TestEnvironment;

// Keys are kept as section/name in one flat map, so a test can seed an option directly or compare
// everything that was written in one go.
class MapProfile : public ProfileStore {
public:
  // A missing key gives an empty optional and not 0, so a loader can tell an option that was not
  // stored from one stored as off.
  std::optional<int> ReadInt(std::string_view section, std::string_view name) const override {
    const auto it = values.find(std::string(section) + "/" + std::string(name));
    return it == values.end() ? std::nullopt : std::optional<int>(it->second);
  }
  bool WriteInt(std::string_view section, std::string_view name, int value) override {
    values[std::string(section) + "/" + std::string(name)] = value;
    return true;
  }
  std::map<std::string, int> values;
};

TEST(DictionaryListTest, ParsesNamesAndPaths) {
  // The lines cover trailing blanks before a CRLF, a line without a star, which is dropped, a line
  // with two stars, and a last line without a newline.
  const std::string text = "English (US)*%SPELL_DICT_PATH%/en_US.dic  \r\n"
                           "no star here\n"
                           "Odd*name*/a/%SPELL_DICT_PATH%.dic\t\n"
                           "German*/usr/share/hunspell/de_DE.dic";
  const DictionaryList list = ParseDictionaryList(text, "/opt/dict", std::string("Odd"));
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].name, "English (US)");
  EXPECT_EQ(list.entries[0].path, "/opt/dict/en_US.dic");
  EXPECT_EQ(list.entries[1].name, "Odd");
  EXPECT_EQ(list.entries[1].path, "name*/a//opt/dict.dic");
  EXPECT_EQ(list.entries[2].path, "/usr/share/hunspell/de_DE.dic");
  // The index counts kept entries, not text lines: Odd is on the third line but is entry 1.
  EXPECT_EQ(list.current, 1u);
}

TEST(DictionaryListTest, DefaultIsMatchedExactlyElseTheFirstLine) {
  const std::string text = "English*/e.dic\nGerman*/g.dic\n";
  // A stored name that differs only in case falls back to entry 0, just like an unknown name or
  // none at all.
  const struct {
    std::optional<std::string> stored;
    std::size_t current;
  } cases[] = {{"German", 1}, {"german", 0}, {"French", 0}, {std::nullopt, 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseDictionaryList(text, "/d", c.stored).current, c.current);
}

TEST(DictionaryListTest, OffersAtMost31Entries) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "D" + std::to_string(i) + "*/d" + std::to_string(i) + ".dic\n";
  // D35 lies past the cut after D30, so it cannot be current and the index falls back to 0.
  const DictionaryList list = ParseDictionaryList(text, "/d", std::string("D35"));
  EXPECT_EQ(list.entries.size(), 31u);
  EXPECT_EQ(list.entries.back().name, "D30");
  EXPECT_EQ(list.current, 0u);
}

TEST(DictionaryListTest, MissingListIsReported) {
  TestEnvironment env;
  RecordingPrompter prompter;
  const fs::path missing = env.Root() / "nowhere/DictList.txt";
  EXPECT_FALSE(ReadDictionaryList(missing, std::nullopt, prompter));
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error: Unable to open default dictionary list file : \n " + missing.string());
}

TEST(SpellingSetupTest, UsesTheInstalledListAndCreatesTheUserDictionary) {
  TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  SpellChecker checker;
  MapProfile profile;
  // Both values are the opposite of the defaults, so the options check at the end fails if the
  // profile is not read.
  profile.values["Spelling/IgnoreAllCapsWords"] = 1;
  profile.values["Spelling/CaseSensitive"] = 0;
  RecordingPrompter prompter;
  const std::optional<DictionaryList> list = SetUpSpelling(settings, checker, profile, prompter);
  ASSERT_TRUE(list);
  EXPECT_TRUE(prompter.shown.empty());
  ASSERT_EQ(list->entries.size(), 1u);
  EXPECT_EQ(list->entries[0].name, "English (United States)");
  EXPECT_TRUE(checker.HasMainDictionary());
  EXPECT_FALSE(checker.IsAccepted("recieve"));
  const fs::path userDictionary = fs::path(settings.GetDictFile()).parent_path() / "userdic.tlx";
  EXPECT_TRUE(fs::exists(userDictionary));
  EXPECT_EQ(checker.UserDictionary(), userDictionary);

  SpellOptions expected;
  expected.ignoreAllCapsWords = true;
  expected.caseSensitive = false;
  EXPECT_EQ(checker.Options(), expected);
}

TEST(SpellingSetupTest, ChoosingADictionaryStoresItsName) {
  TestEnvironment env;
  JSettings settings;
  const fs::path listFile = env.Root() / "dict/DictList.txt";
  // The first entry points to a dictionary that the test does not create. Set-up must still return
  // the list, so that the user can pick another entry.
  TestEnvironment::WriteFile(listFile, "Missing*%SPELL_DICT_PATH%/none.dic\nEnglish*/usr/share/hunspell/en_US.dic\n");
  ASSERT_TRUE(settings.Set("DictFile", listFile.string()));
  SpellChecker checker;
  MapProfile profile;
  RecordingPrompter prompter;
  std::optional<DictionaryList> list = SetUpSpelling(settings, checker, profile, prompter);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->current, 0u);
  EXPECT_FALSE(checker.HasMainDictionary());
  EXPECT_TRUE(fs::exists(env.Root() / "dict/userdic.tlx"));

  // Index 0 fails because its dictionary cannot be loaded, index 5 because the list has two
  // entries. Neither attempt may store a name.
  EXPECT_FALSE(ChooseDictionary(*list, 0, checker, settings));
  EXPECT_FALSE(ChooseDictionary(*list, 5, checker, settings));
  EXPECT_FALSE(settings.GetDefaultDictionary());
  ASSERT_TRUE(ChooseDictionary(*list, 1, checker, settings));
  EXPECT_EQ(list->current, 1u);
  EXPECT_EQ(settings.GetDefaultDictionary(), "English");
  EXPECT_TRUE(checker.HasMainDictionary());

  // A fresh checker shares only the settings with the first one, so index 1 can come only from the
  // stored name.
  SpellChecker again;
  EXPECT_EQ(SetUpSpelling(settings, again, profile, prompter)->current, 1u);
  EXPECT_TRUE(again.HasMainDictionary());
}

TEST(SpellOptionsTest, RoundTripUnderTheProfileNames) {
  MapProfile profile;
  SpellOptions options;
  options.autoCorrect = true;
  options.ignoreDomainNames = false;
  ASSERT_TRUE(SaveSpellOptions(profile, options));
  // The whole map is compared, so a missing, extra or misspelled key fails the test. Flags are
  // stored as 1 and 0.
  const std::map<std::string, int> expected{
      {"Spelling/AutoCorrect", 1},           {"Spelling/CaseSensitive", 1},
      {"Spelling/CatchDoubledWords", 1},     {"Spelling/IgnoreAllCapsWords", 0},
      {"Spelling/IgnoreCapitalizedWords", 0}, {"Spelling/IgnoreDomainNames", 0},
      {"Spelling/IgnoreMixedCaseWords", 0},  {"Spelling/IgnoreWordsWithDigits", 1},
      {"Spelling/PhoneticSuggestions", 1},   {"Spelling/TypographicalSuggestions", 1}};
  EXPECT_EQ(profile.values, expected);
  EXPECT_EQ(LoadSpellOptions(profile), options);
  // With nothing stored, each option comes from the fallback passed as second argument.
  EXPECT_EQ(LoadSpellOptions(MapProfile{}, options), options);
}

} // namespace
} // namespace brimfold::tools
