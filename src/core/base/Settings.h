#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brimfold {

// How a read behaves when a setting has never been written.
enum class SettingKind {
  Installer,    // written by the installer only; missing means unset
  Flag,         // "true"/"false"; missing counts as true, any other text as false
  Option,       // off unless "1" or "true"; missing counts as off
  Memory,       // remembers a user's choice; missing means unset
  FolderMemory, // remembers a folder; missing gives the documents folder, not written
  Presence,     // only whether the key exists matters
  Path,         // missing: the default is computed, written and returned
  Secret,       // never listed with its value; default read from the install data
  OnOption,     // on unless "0" or "false"; missing counts as on
  Language,     // missing: the language of the user's locale, not written
  Number,       // a whole number; missing or not a number: the default, not written
};

// Where a path setting's relative default is rooted.
enum class SettingBase { Install, UserData, UserCache };

struct SettingInfo {
  std::string_view name;
  SettingKind kind;
  SettingBase base = SettingBase::Install;
  // A Path's default, relative to its base; a Number's default.
  std::string_view relativeDefault = {};
};

// Every setting, in the order the settings file and `settings list` show them.
std::span<const SettingInfo> AllSettings();
const SettingInfo* FindSetting(std::string_view name);

// Why `value` is no value for `setting`, or nothing when it is one: flags and options
// take true or false (options 1 or 0 too), and a path to install data the program reads
// must name what is there (a file where the default names one, a folder otherwise).
std::optional<std::string> SettingValueProblem(const SettingInfo& setting, std::string_view value);

// The settings store: one UTF-8 key=value file, read fresh on every call and
// replaced atomically on every write, so a value written anywhere is seen at once
// everywhere (also by another process).
class JSettings {
public:
  // Uses $XDG_CONFIG_HOME/brimfold/settings.conf.
  JSettings();
  explicit JSettings(std::filesystem::path configFile);

  const std::filesystem::path& ConfigFile() const { return m_configFile; }

  // The folder that install-relative defaults are appended to, as text: the
  // BRIMFOLD_INSTALL environment variable (a "/" added when missing), else the
  // "InstallLocation" value exactly as stored, else the parent of the
  // executable's folder followed by "/".
  std::string InstallBase() const;

  // By name, following the setting's kind: nothing for an unset Installer,
  // Memory or Presence setting; "true"/"false" for a flag. Throws
  // std::invalid_argument for an unknown name or the secret setting.
  std::optional<std::string> Get(std::string_view name) const;
  // Stores a value as it is (the cipher key must be 56 bytes). Throws
  // std::invalid_argument for an unknown name; false when it could not be stored.
  bool Set(std::string_view name, const std::string& value) const;

  std::optional<std::string> GetInstallLocation() const { return Stored("InstallLocation"); }

  bool GetUseFilePreview() const { return Flag("UseFilePreview"); }
  bool SetUseFilePreview(bool on) const { return Write("UseFilePreview", on ? "true" : "false"); }

  // Whether every user picture also gets a copy at twice its size for high-density
  // screens (phones among them); on unless turned off.
  bool GetHiDpiCopies() const { return Option("HiDpiCopies"); }
  bool SetHiDpiCopies(bool on) const { return Write("HiDpiCopies", on ? "1" : "0"); }

  // The "lang" a page gets when it declares none, e.g. "de-DE".
  std::string GetPageLanguage() const;
  // The most characters the auction HTML may have for the listing check.
  std::size_t GetListingSizeLimit() const;

  std::optional<std::string> GetLastImageDirectory() const { return Stored("LastImageDirectory"); }
  bool SetLastImageDirectory(const std::string& v) const { return Write("LastImageDirectory", v); }
  std::string GetLastImageDir() const { return FolderMemory("LastImageDir"); }
  bool SetLastImageDir(const std::string& v) const { return Write("LastImageDir", v); }
  std::string GetLastOpenDir() const { return FolderMemory("LastOpenDir"); }
  bool SetLastOpenDir(const std::string& v) const { return Write("LastOpenDir", v); }
  std::string GetLastSaveDir() const { return FolderMemory("LastSaveDir"); }
  bool SetLastSaveDir(const std::string& v) const { return Write("LastSaveDir", v); }
  std::optional<std::string> GetDefaultDictionary() const { return Stored("DefaultDictionary"); }
  bool SetDefaultDictionary(const std::string& v) const { return Write("DefaultDictionary", v); }
  std::optional<std::string> GetDefaultUploadFolder() const { return Stored("DefaultUploadFolder"); }
  bool SetDefaultUploadFolder(const std::string& v) const { return Write("DefaultUploadFolder", v); }
  std::optional<std::string> GetDefaultBookMark() const { return Stored("DefaultBookMark"); }
  bool SetDefaultBookMark(const std::string& v) const { return Write("DefaultBookMark", v); }

  // True when this is the first run: the "First_Run" key does not exist, whatever
  // value it would hold. SetFirstRun marks the first run done.
  bool GetFirstRun() const { return !Stored("First_Run").has_value(); }
  bool SetFirstRun() const { return Write("First_Run", "FALSE"); }

  std::string GetDefaultTemplate() const { return ReadPath("DefaultTemplate"); }
  bool SetDefaultTemplate(const std::string& fullPath) const { return Write("DefaultTemplate", fullPath); }
  std::string GetInternalDefaultTemplate() const { return ReadPath("InternalDefaultTemplate"); }
  std::string GetTemplateDirectory() const { return ReadPath("TemplateDirectory"); }
  std::string GetTemplateTOC() const { return ReadPath("TemplateTOC"); }
  std::string GetClipArt() const { return ReadPath("ClipArt"); }
  std::string GetClipartTOC() const { return ReadPath("ClipartTOC"); }
  std::string GetBackgroundsDirectory() const { return ReadPath("BackgroundsDirectory"); }
  std::string GetBackgroundsTOC() const { return ReadPath("BackgroundsTOC"); }
  std::string GetContentDir() const { return ReadPath("ContentDir"); }
  std::string GetImagePlaceHolder() const { return ReadPath("ImagePlaceHolder"); }
  std::string GetAdditionalImages() const { return ReadPath("AdditionalImages"); }
  std::string GetPlaceHolderDirectory() const { return ReadPath("PlaceHolderDirectory"); }
  // The user's own layout block files (those of the templates they made), searched
  // before the install's: the install folder is read-only once packaged.
  std::string GetUserPlaceHolderDirectory() const { return ReadPath("UserPlaceHolderDirectory"); }
  // The templates the user made from their own pages, one path a line.
  std::string GetMadeTemplateList() const { return ReadPath("MadeTemplateList"); }
  // The temp folder; it is created when missing.
  std::string GetTempDir() const { return ReadPath("tempDir"); }
  std::string GetUploadList() const { return ReadPath("UploadList"); }
  std::string GetUserBookmarkFile() const { return ReadPath("UserBookmarkFile"); }
  std::string GetDictFile() const { return ReadPath("DictFile"); }
  std::string GetRTF_Dir() const { return ReadPath("RTF_Dir"); }
  std::string GetBm_Wiz_RTF_Dir() const { return ReadPath("Bm_Wiz_RTF_Dir"); }
  std::string GetHelp_TOC() const { return ReadPath("Help_TOC"); }
  std::string GetFirst_Help_TOC() const { return ReadPath("First_Help_TOC"); }

  // The key of the stored-password cipher: the "CipherKey" setting, else the
  // installation's key file; nothing when neither holds exactly 56 bytes.
  std::optional<std::string> GetCipherKey() const;
  bool SetCipherKey(const std::string& key) const;

  // The product web site's pages; not stored.
  static std::string GetHelpUrl();
  static std::string GetBugReportUrl();

private:
  std::optional<std::string> Stored(std::string_view name) const;
  bool Write(std::string_view name, const std::string& value) const;
  std::string FolderMemory(std::string_view name) const;
  bool Flag(std::string_view name) const;
  bool Option(std::string_view name) const;
  std::string Number(std::string_view name) const;
  std::string ReadPath(std::string_view name) const;
  std::string DefaultPath(const SettingInfo& info) const;

  std::filesystem::path m_configFile;
};

} // namespace brimfold
