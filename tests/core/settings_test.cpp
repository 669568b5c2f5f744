/*
 * Checks how JSettings finds, defaults, stores and rejects values, along with the helpers for
 * language tags and the user's standard folders. The fixture takes the expected install base and
 * config path from a TestEnvironment, and tests read the config file directly to tell a default
 * that was merely returned from one that was stored. Settings differ in what a missing key does:
 * path settings write their default on first read, remembered values report nullopt, and folder
 * memories fall back without writing. Several tests therefore depend on the order of their reads
 * and writes.
 */
#include "base/LanguageTag.h"
#include "base/Settings.h"
#include "base/UserFolders.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

class SettingsTest : public ::testing::Test {
protected:
  // Must stay the first member: members are initialised in declaration order, and base and
  // configFile are computed from it. It is also destroyed last, after settings.
  TestEnvironment env;
  JSettings settings;
  // Ends with a slash because defaults are joined to the base by plain concatenation, as in base +
  // "RTF".
  std::string base = env.Install().string() + "/";
  fs::path configFile = env.Home() / ".config/brimfold/settings.conf";
};

TEST_F(SettingsTest, StoresInTheUserConfigFile) { EXPECT_EQ(settings.ConfigFile(), configFile); }

struct PathDefault {
  const char* name;
  const char* expected; // "@" stands for the install base, "~data"/"~cache" for the user folders
};

// The table is also a completeness check: the number of Path settings in AllSettings must equal
// the number of rows, so a new path setting without a row here fails the test.
TEST_F(SettingsTest, PathSettingsDefaultUnderTheirBase) {
  const PathDefault cases[] = {
      {"DefaultTemplate", "@content/templates/default.htm"},
      {"InternalDefaultTemplate", "@content/templates/default.htm"},
      {"TemplateDirectory", "@content/templates"},
      {"TemplateTOC", "@thumb_cache/contents.htm"},
      {"ClipArt", "@content/clipart"},
      {"ClipartTOC", "@cb_browse/ClipArt/contents.htm"},
      {"BackgroundsDirectory", "@content/backgrounds"},
      {"BackgroundsTOC", "@cb_browse/Backgrounds/contents.htm"},
      {"ContentDir", "@content"},
      {"ImagePlaceHolder", "@content/placeholder.jpg"},
      {"AdditionalImages", "@content/AdditionalImages.jpg"},
      {"PlaceHolderDirectory", "@placeholders"},
      {"UserPlaceHolderDirectory", "~data/placeholders"},
      {"tempDir", "~cache/temp"},
      {"UploadList", "~data/prefs/UploadList.txt"},
      {"UserBookmarkFile", "~data/prefs/UserBookmarks.txt"},
      {"MadeTemplateList", "~data/prefs/MadeTemplates.txt"},
      {"DictFile", "~data/prefs/dict/DictList.txt"},
      {"RTF_Dir", "@RTF"},
      {"Bm_Wiz_RTF_Dir", "@RTF/wizard"},
      {"Help_TOC", "@help/Brimfold_help_contents.htm"},
      {"First_Help_TOC", "@help/Brimfold_help_contents_FirstTime.htm"},
  };
  const std::string data = (env.Home() / ".local/share/brimfold").string() + "/";
  const std::string cache = (env.Home() / ".cache/brimfold").string() + "/";
  std::size_t pathSettings = 0;
  for (const SettingInfo& info : AllSettings())
    pathSettings += info.kind == SettingKind::Path;
  EXPECT_EQ(pathSettings, std::size(cases));
  for (const PathDefault& c : cases) {
    // The marker is swapped for the real folder: "@RTF" loses one character and becomes base +
    // "RTF", "~data/placeholders" loses six, and the remaining kind, "~cache/temp", loses seven.
    std::string expected = c.expected;
    if (expected[0] == '@')
      expected = base + expected.substr(1);
    else if (expected.rfind("~data/", 0) == 0)
      expected = data + expected.substr(6);
    else
      expected = cache + expected.substr(7);
    // Get returns an optional, which equals the string just when it holds a value, so a path
    // setting without a default fails here too.
    EXPECT_EQ(settings.Get(c.name), expected) << c.name;
  }
}

TEST_F(SettingsTest, MissingPathKeyIsCreatedWithItsDefault) {
  // With no file at the start, the line found below must come from the getter itself.
  EXPECT_FALSE(fs::exists(configFile));
  std::string first = settings.GetTemplateDirectory();
  EXPECT_NE(TestEnvironment::ReadFile(configFile).find("TemplateDirectory=" + first + "\n"), std::string::npos);
  // Once stored, the value no longer follows the install base.
  env.Env().Set("BRIMFOLD_INSTALL", "/elsewhere/");
  EXPECT_EQ(settings.GetTemplateDirectory(), first);
  // ClipArt was not read before the base moved, so its default is built from the new base, while
  // TemplateDirectory keeps its stored value.
  EXPECT_EQ(settings.GetClipArt(), "/elsewhere/content/clipart");
}

TEST_F(SettingsTest, ConfigFileIsPrivate) {
  settings.SetLastOpenDir("/x");
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(stat(configFile.c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps the permission bits alone: 0600 is read
  // and write for the owner, 0700 below adds entering the folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(configFile.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// These settings have no default, so a caller must handle nullopt until something was stored.
TEST_F(SettingsTest, MemorySettingsReportMissingAndRemember) {
  EXPECT_EQ(settings.GetLastImageDirectory(), std::nullopt);
  EXPECT_EQ(settings.GetDefaultBookMark(), std::nullopt);
  EXPECT_EQ(settings.Get("DefaultUploadFolder"), std::nullopt);
  // Has to stand before the first Set, which creates the file; it shows that the three reads above
  // wrote nothing.
  EXPECT_FALSE(fs::exists(configFile));
  ASSERT_TRUE(settings.SetLastImageDirectory("/photos/2026 trip"));
  ASSERT_TRUE(settings.SetDefaultBookMark("My shop"));
  EXPECT_EQ(settings.GetLastImageDirectory(), "/photos/2026 trip");
  EXPECT_EQ(settings.GetDefaultBookMark(), "My shop");
}

TEST_F(SettingsTest, FolderMemoryFallsBackToDocumentsWithoutWriting) {
  // No documents folder is known yet, so the home folder is the fallback; once user-dirs.dirs
  // names an existing folder, the next reads follow it.
  EXPECT_EQ(settings.GetLastOpenDir(), env.Home().string());
  fs::create_directories(env.Home() / "Dokumente");
  TestEnvironment::WriteFile(env.Home() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(settings.GetLastSaveDir(), (env.Home() / "Dokumente").string());
  EXPECT_EQ(settings.GetLastImageDir(), (env.Home() / "Dokumente").string());
  // The two getters differ: GetLastImageDir supplies the fallback folder, GetLastImageDirectory
  // tells the caller that nothing was remembered.
  EXPECT_EQ(settings.GetLastImageDirectory(), std::nullopt);
  EXPECT_FALSE(settings.Get("LastOpenDir") == std::nullopt);
  // Because the fallback is not stored, a later change of the documents folder is still followed.
  EXPECT_EQ(TestEnvironment::ReadFile(configFile).find("LastOpenDir"), std::string::npos);
  settings.SetLastSaveDir("/saved");
  EXPECT_EQ(settings.GetLastSaveDir(), "/saved");
}

// Without user-dirs.dirs (a desktop that never wrote it) the conventions' default
// folders count when they are there: the add dialog then opens in ~/Pictures.
TEST_F(SettingsTest, UserFoldersWithoutTheirListAreTheDefaultOnes) {
  EXPECT_EQ(PicturesFolder(), env.Home());
  fs::create_directories(env.Home() / "Pictures");
  fs::create_directories(env.Home() / "Documents");
  EXPECT_EQ(PicturesFolder(), env.Home() / "Pictures");
  EXPECT_EQ(DocumentsFolder(), env.Home() / "Documents");
  // Pictures still exists at this point, so the result shows that a listed folder goes before the
  // default one.
  fs::create_directories(env.Home() / "Bilder");
  TestEnvironment::WriteFile(env.Home() / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(PicturesFolder(), env.Home() / "Bilder");
}

// Once a value is stored, the word "true" in the tested spellings turns the flag on, and other
// text such as "yes" turns it off.
TEST_F(SettingsTest, UseFilePreviewFlag) {
  EXPECT_TRUE(settings.GetUseFilePreview()) << "a missing key counts as true";
  const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true},
                                                {"yes", false}, {"false", false}, {"", false}};
  for (const auto& [text, expected] : cases) {
    settings.Set("UseFilePreview", text);
    EXPECT_EQ(settings.GetUseFilePreview(), expected) << text;
  }
  settings.SetUseFilePreview(true);
  EXPECT_EQ(settings.Get("UseFilePreview"), "true");
  settings.SetUseFilePreview(false);
  EXPECT_EQ(settings.Get("UseFilePreview"), "false");
}

// Judges unknown text the other way round from UseFilePreview: "yes" is on here because it is
// neither 0 nor false.
TEST_F(SettingsTest, HiDpiCopiesIsOnUnlessTurnedOff) {
  EXPECT_TRUE(settings.GetHiDpiCopies()) << "a missing key counts as on";
  EXPECT_EQ(settings.Get("HiDpiCopies"), "true");
  // Files written when off was the default keep what they say.
  const std::pair<const char*, bool> cases[] = {{"1", true},  {"true", true}, {"TRUE", true}, {"0", false},
                                                {"false", false}, {"FALSE", false}, {"yes", true}, {"", true}};
  for (const auto& [text, expected] : cases) {
    settings.Set("HiDpiCopies", text);
    EXPECT_EQ(settings.GetHiDpiCopies(), expected) << text;
  }
  settings.SetHiDpiCopies(false);
  EXPECT_EQ(settings.Get("HiDpiCopies"), "false");
  settings.SetHiDpiCopies(true);
  EXPECT_EQ(settings.Get("HiDpiCopies"), "true");
}

// The tag is the locale name without its encoding and modifier, with a hyphen for the underscore:
// "pt_BR@euro" gives "pt-BR". C and POSIX name no language and give "en".
TEST_F(SettingsTest, PageLanguageFollowsTheLocaleUntilSet) {
  struct Case {
    const char* locale;
    const char* tag;
  };
  const Case cases[] = {{"de_DE.UTF-8", "de-DE"}, {"pt_BR@euro", "pt-BR"}, {"fr", "fr"},        {"C.UTF-8", "en"},
                        {"POSIX", "en"},          {"", "en"},              {"sr_RS@latin", "sr-RS"}, {"en_US", "en-US"}};
  for (const Case& c : cases)
    EXPECT_EQ(LanguageTagOfLocale(c.locale), c.tag) << c.locale;
  const char* before = std::getenv("LC_ALL");
  // The value is copied because the pointer from getenv may become invalid once setenv changes the
  // variable. The optional keeps a variable that was unset apart from one that was set.
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("LC_ALL", "nb_NO.UTF-8", 1);
  EXPECT_EQ(settings.GetPageLanguage(), "nb-NO");
  EXPECT_EQ(settings.Get("PageLanguage"), "nb-NO");
  // LC_ALL belongs to the whole process, so it is put back, or removed again, for the tests that
  // run later.
  if (kept)
    ::setenv("LC_ALL", kept->c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  // A stored tag goes before the locale.
  ASSERT_TRUE(settings.Set("PageLanguage", "fr-CA"));
  EXPECT_EQ(settings.GetPageLanguage(), "fr-CA");
}

TEST_F(SettingsTest, ListingSizeLimitIsANumberWithADefault) {
  EXPECT_EQ(settings.GetListingSizeLimit(), 500000u);
  EXPECT_EQ(settings.Get("ListingSizeLimit"), "500000");
  // "12x" must not be read as 12, and "-5" must not wrap round to a huge unsigned limit; both fall
  // back to the default.
  for (const char* text : {"12x", "", "-5"}) {
    ASSERT_TRUE(settings.Set("ListingSizeLimit", text));
    EXPECT_EQ(settings.GetListingSizeLimit(), 500000u) << text;
  }
  ASSERT_TRUE(settings.Set("ListingSizeLimit", "60000"));
  EXPECT_EQ(settings.GetListingSizeLimit(), 60000u);
}

TEST_F(SettingsTest, FirstRunIsOnlyAMissingKey) {
  EXPECT_TRUE(settings.GetFirstRun());
  settings.SetFirstRun();
  EXPECT_FALSE(settings.GetFirstRun());
  // The presence of the key decides, not its text, so even "TRUE" means that the first run is
  // over.
  for (const char* value : {"TRUE", "", "1"}) {
    settings.Set("First_Run", value);
    EXPECT_FALSE(settings.GetFirstRun()) << "value '" << value << "'";
  }
}

// Shows three sources of the base: the environment override, the stored InstallLocation, and the
// place of the executable.
TEST_F(SettingsTest, InstallBaseRule) {
  // The environment override gains a separator.
  EXPECT_EQ(settings.InstallBase(), base);
  env.Env().Set("BRIMFOLD_INSTALL", std::nullopt);
  // Without an override or InstallLocation: the parent of the executable's folder.
  EXPECT_EQ(settings.InstallBase(), test::BuiltInstall().string() + "/");
  // InstallLocation is used exactly as stored.
  settings.Set("InstallLocation", "/opt/Prog/");
  EXPECT_EQ(settings.GetContentDir(), "/opt/Prog/content");
  settings.Set("InstallLocation", "/opt/Prog");
  // Uses another getter than above because a path getter stores its default on first read, so
  // GetContentDir would return the earlier path. Without a final slash, "/opt/Prog" and "RTF" run
  // together.
  EXPECT_EQ(settings.GetRTF_Dir(), "/opt/ProgRTF");
}

TEST_F(SettingsTest, UserFilesAreSeededFromTheInstallCopy) {
  TestEnvironment::WriteFile(env.Install() / "prefs/dict/DictList.txt", "English*/d/en_US.dic\n");
  // Asking for the path is what copies the install file into the user's folder, so a caller can
  // open the result at once.
  std::string dictFile = settings.GetDictFile();
  EXPECT_EQ(TestEnvironment::ReadFile(dictFile), "English*/d/en_US.dic\n");
  // The user's own changes are never replaced by the install copy.
  TestEnvironment::WriteFile(dictFile, "mine");
  EXPECT_EQ(TestEnvironment::ReadFile(settings.GetDictFile()), "mine");
  // Without an install copy nothing is created.
  EXPECT_FALSE(fs::exists(settings.GetUploadList()));
}

TEST_F(SettingsTest, TempFolderIsCreatedOnRead) {
  fs::path temp = settings.GetTempDir();
  EXPECT_TRUE(fs::is_directory(temp));
}

TEST_F(SettingsTest, ValuesKeepEveryCharacter) {
  // Holds characters that a format of key=value lines could trip over: an equals sign, a
  // backslash, a line feed, a carriage return and a hash.
  const std::string odd = "/a=b\\c\nd\r #e ü " + std::string(400, 'x');
  ASSERT_TRUE(settings.SetLastOpenDir(odd));
  EXPECT_EQ(settings.GetLastOpenDir(), odd) << "no escaping losses and no 260-byte cut";
  // Storing another setting must not damage the odd value already in the file.
  settings.SetDefaultDictionary("English");
  EXPECT_EQ(settings.GetLastOpenDir(), odd);
}

// A stored key goes before the install file, which is still there when the last key is read.
TEST_F(SettingsTest, CipherKeyComesFromSettingOrInstallData) {
  EXPECT_EQ(settings.GetCipherKey(), std::nullopt);
  const std::string installKey(56, 'k');
  TestEnvironment::WriteFile(env.Install() / "prefs/cipher.key", installKey);
  EXPECT_EQ(settings.GetCipherKey(), installKey);
  EXPECT_FALSE(settings.SetCipherKey("short"));
  const std::string own(56, 'o');
  EXPECT_TRUE(settings.Set("CipherKey", own));
  EXPECT_EQ(settings.GetCipherKey(), own);
  // The general Set accepts this name but the general Get throws, so the key has to be read
  // through GetCipherKey.
  EXPECT_THROW(settings.Get("CipherKey"), std::invalid_argument);
}

TEST_F(SettingsTest, UnknownNamesAreRejected) {
  EXPECT_THROW(settings.Get("NoSuchSetting"), std::invalid_argument);
  // Differs from TemplateDirectory in case alone, so names are matched exactly.
  EXPECT_THROW(settings.Set("templatedirectory", "x"), std::invalid_argument);
}

TEST_F(SettingsTest, WebAddressesComeFromTheBuild) {
  EXPECT_EQ(JSettings::GetHelpUrl(), std::string(BRIMFOLD_WEB_SITE) + "/help");
  EXPECT_EQ(JSettings::GetBugReportUrl(), std::string(BRIMFOLD_WEB_SITE) + "/bugreport");
}

} // namespace
} // namespace brimfold
