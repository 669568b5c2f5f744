/*
 * Keeps the program's settings in one text file of name=value lines. The table kSettings gives
 * each setting its kind, base folder and default, and Get picks the reader that fits the kind.
 * Values are not cached: Stored reads and parses the file on each call, so a change made by
 * another process is seen at the next read. Write does its read, change and replacement under a
 * lock file, so that writers do not lose each other's changes. Reading a path setting can itself
 * write: ReadPath stores the default and prepares user files on first use.
 */
#include "base/Settings.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/LanguageTag.h"
#include "base/UserFolders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef BRIMFOLD_WEB_SITE
#error "BRIMFOLD_WEB_SITE must be defined by the build"
#endif

namespace brimfold {
namespace fs = std::filesystem;

namespace {

using K = SettingKind;
using B = SettingBase;

// The last column depends on the kind: for a Path it is a path below the base folder, for a Number
// the digits themselves, for CipherKey the key file below the install folder. Get, Set and the
// readers that call Require throw for a name without a row here.
constexpr std::array kSettings{
    SettingInfo{"InstallLocation", K::Installer},
    SettingInfo{"UseFilePreview", K::Flag},
    SettingInfo{"HiDpiCopies", K::OnOption},
    SettingInfo{"PageLanguage", K::Language},
    SettingInfo{"ListingSizeLimit", K::Number, B::Install, "500000"},
    SettingInfo{"LastImageDirectory", K::Memory},
    SettingInfo{"LastImageDir", K::FolderMemory},
    SettingInfo{"LastOpenDir", K::FolderMemory},
    SettingInfo{"LastSaveDir", K::FolderMemory},
    SettingInfo{"DefaultDictionary", K::Memory},
    SettingInfo{"DefaultUploadFolder", K::Memory},
    SettingInfo{"DefaultBookMark", K::Memory},
    SettingInfo{"First_Run", K::Presence},
    SettingInfo{"DefaultTemplate", K::Path, B::Install, "content/templates/default.htm"},
    SettingInfo{"InternalDefaultTemplate", K::Path, B::Install, "content/templates/default.htm"},
    SettingInfo{"TemplateDirectory", K::Path, B::Install, "content/templates"},
    SettingInfo{"TemplateTOC", K::Path, B::Install, "thumb_cache/contents.htm"},
    SettingInfo{"ClipArt", K::Path, B::Install, "content/clipart"},
    SettingInfo{"ClipartTOC", K::Path, B::Install, "cb_browse/ClipArt/contents.htm"},
    SettingInfo{"BackgroundsDirectory", K::Path, B::Install, "content/backgrounds"},
    SettingInfo{"BackgroundsTOC", K::Path, B::Install, "cb_browse/Backgrounds/contents.htm"},
    SettingInfo{"ContentDir", K::Path, B::Install, "content"},
    SettingInfo{"ImagePlaceHolder", K::Path, B::Install, "content/placeholder.jpg"},
    SettingInfo{"AdditionalImages", K::Path, B::Install, "content/AdditionalImages.jpg"},
    SettingInfo{"PlaceHolderDirectory", K::Path, B::Install, "placeholders"},
    SettingInfo{"UserPlaceHolderDirectory", K::Path, B::UserData, "placeholders"},
    SettingInfo{"tempDir", K::Path, B::UserCache, "temp"},
    SettingInfo{"UploadList", K::Path, B::UserData, "prefs/UploadList.txt"},
    SettingInfo{"UserBookmarkFile", K::Path, B::UserData, "prefs/UserBookmarks.txt"},
    SettingInfo{"MadeTemplateList", K::Path, B::UserData, "prefs/MadeTemplates.txt"},
    SettingInfo{"DictFile", K::Path, B::UserData, "prefs/dict/DictList.txt"},
    SettingInfo{"RTF_Dir", K::Path, B::Install, "RTF"},
    SettingInfo{"Bm_Wiz_RTF_Dir", K::Path, B::Install, "RTF/wizard"},
    SettingInfo{"Help_TOC", K::Path, B::Install, "help/Brimfold_help_contents.htm"},
    SettingInfo{"First_Help_TOC", K::Path, B::Install, "help/Brimfold_help_contents_FirstTime.htm"},
    SettingInfo{"CipherKey", K::Secret, B::Install, "prefs/cipher.key"},
};

// The exact length of a key: GetCipherKey and SetCipherKey both refuse a shorter or longer one.
constexpr std::size_t kCipherKeyBytes = 56;
// The leading "#" makes Parse skip this line. Format writes it afresh each time, while other
// comment lines in the file are dropped by the next Write.
constexpr const char* kHeader = "# Brimfold settings: one name=value per line (\\\\, \\n and \\r escaped)\n";

using Entries = std::vector<std::pair<std::string, std::string>>;

// Keeps a value on one line, since Parse splits at every newline. The backslash is doubled so that
// a value holding a real backslash and "n" is not read back as a newline.
std::string Escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    // Any other escaped character stands for itself, which turns a doubled backslash into one. An
    // unknown escape just loses its backslash: "\t" gives "t".
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// Lines without "=" or with nothing before it are skipped. Only the first "=" divides, so "a=b=c"
// is the name "a" with the value "b=c". Blanks are not trimmed: "a = b" has the name "a " and the
// value " b".
Entries Parse(const std::string& text) {
  Entries entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#')
      continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
      continue;
    std::string key(line.substr(0, eq));
    std::string value = Unescape(line.substr(eq + 1));
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& e) { return e.first == key; });
    if (found != entries.end())
      found->second = std::move(value); // the last line of a name wins
    else
      entries.emplace_back(std::move(key), std::move(value));
  }
  return entries;
}

// Names are written unescaped, so a name must not hold "=" or a newline, nor begin with "#", or
// Parse would not find it again.
std::string Format(const Entries& entries) {
  std::string text = kHeader;
  for (const auto& [key, value] : entries)
    text += key + "=" + Escape(value) + "\n";
  return text;
}

// A folder that exists keeps the permissions it has. Of the folders made here only the last is
// narrowed to its owner. Errors are not reported; the write that follows fails instead.
void MakePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec))
    return;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, ec);
}

// Serialises read-modify-write cycles of the settings file between processes.
class WriteLock {
public:
  // Locks a neighbour file, so the settings file can be replaced while the lock is held. The call
  // waits for as long as another holder has it. Each open has its own flock, even within one
  // process, so taking a second WriteLock on the same file while holding one would wait forever.
  explicit WriteLock(const fs::path& file)
      : m_fd(open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_fd >= 0)
      flock(m_fd, LOCK_EX);
  }
  // Closing drops the lock. The lock file stays on disk: removing it could leave one writer
  // holding the deleted file and another a new one.
  ~WriteLock() {
    if (m_fd >= 0)
      close(m_fd);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

private:
  int m_fd;
};

// For callers that need the row to exist. The reference points into the constant table and stays
// valid for the whole run.
const SettingInfo& Require(std::string_view name) {
  const SettingInfo* info = FindSetting(name);
  if (!info)
    throw std::invalid_argument("unknown setting: " + std::string(name));
  return *info;
}

} // namespace

std::span<const SettingInfo> AllSettings() { return kSettings; }

// The name must match exactly, case included; null when there is no such setting.
const SettingInfo* FindSetting(std::string_view name) {
  auto found = std::find_if(kSettings.begin(), kSettings.end(),
                            [&](const SettingInfo& s) { return s.name == name; });
  return found == kSettings.end() ? nullptr : &*found;
}

JSettings::JSettings() : JSettings(UserConfigFolder() / "settings.conf") {}

JSettings::JSettings(fs::path configFile) : m_configFile(std::move(configFile)) {}

// Nothing is returned both when the file cannot be read and when it lacks the name. A line "name="
// gives an empty string instead, which the callers treat differently from a setting that was never
// stored.
std::optional<std::string> JSettings::Stored(std::string_view name) const {
  std::optional<std::string> text = ReadWholeFile(m_configFile);
  if (!text)
    return std::nullopt;
  for (auto& [key, value] : Parse(*text))
    if (key == name)
      return std::move(value);
  return std::nullopt;
}

bool JSettings::Write(std::string_view name, const std::string& value) const {
  // Comes before the lock, whose file lies in the same folder and cannot be created without it.
  MakePrivateFolder(m_configFile.parent_path());
  // Must be held before the file is read. Two writers starting from the same old text would each
  // add their own change, and the later one would wipe out the earlier.
  WriteLock lock(m_configFile);
  Entries entries = Parse(ReadWholeFile(m_configFile).value_or(""));
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const auto& e) { return e.first == name; });
  if (found != entries.end())
    found->second = value;
  else
    entries.emplace_back(std::string(name), value);
  // 0600: the file may hold the cipher key.
  return WriteFileAtomically(m_configFile, Format(entries), 0600);
}

// Asks the environment first (an empty variable counts as unset), then the stored InstallLocation,
// then takes the parent of the program's folder. Callers append relative paths by plain
// concatenation and count on the final "/"; a stored value is returned as it stands.
std::string JSettings::InstallBase() const {
  if (const char* env = std::getenv("BRIMFOLD_INSTALL"); env && *env) {
    std::string base = env;
    if (base.back() != '/')
      base += '/';
    return base;
  }
  if (std::optional<std::string> stored = Stored("InstallLocation"))
    return *stored;
  return ExecutableFolder().parent_path().string() + "/";
}

std::string JSettings::FolderMemory(std::string_view name) const {
  return Stored(name).value_or(DocumentsFolder().string());
}

// Returns nothing when the value is fine, else a sentence for the user. Set does not call this, so
// whoever takes a value from the user has to ask here first.
std::optional<std::string> SettingValueProblem(const SettingInfo& setting, std::string_view value) {
  const std::string name(setting.name);
  switch (setting.kind) {
  case K::Flag:
    // "1" is refused here though options take it, because Flag would read it as false.
    if (EqualsIgnoringCase(value, "true") || EqualsIgnoringCase(value, "false"))
      return std::nullopt;
    return name + " takes true or false, not \"" + std::string(value) + "\"";
  case K::Option:
  case K::OnOption:
    if (value == "1" || value == "0" || EqualsIgnoringCase(value, "true") || EqualsIgnoringCase(value, "false"))
      return std::nullopt;
    return name + " takes true or false, not \"" + std::string(value) + "\"";
  case K::Number: {
    std::size_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars stops at the first character that is no digit, so the end is checked too: "500k"
    // stops at "k" and is refused. A sign, a leading blank and a number too large for size_t fail
    // as well.
    if (!value.empty() && error == std::errc() && end == value.data() + value.size())
      return std::nullopt;
    return name + " takes a whole number, not \"" + std::string(value) + "\"";
  }
  case K::Language: {
    // A language tag: a primary language of letters, then subtags of letters and digits.
    bool tag = !value.empty();
    std::size_t part = 0;
    std::size_t length = 0;
    // Counts the characters of the current subtag. "de-DE" passes with two in each part; "-de"
    // fails at the dash because nothing came before it, and "1a" fails because digits are allowed
    // only after the first dash.
    for (char c : value) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (c == '-') {
        tag = tag && length > 0;
        ++part;
        length = 0;
      } else {
        tag = tag && (letter || (part > 0 && c >= '0' && c <= '9')) && ++length <= 8;
      }
    }
    // The length test catches a tag that ends in a dash, such as "de-".
    if (tag && length > 0)
      return std::nullopt;
    return name + " takes a language tag such as en or de-DE, not \"" + std::string(value) + "\"";
  }
  case K::Path: {
    if (setting.base != B::Install)
      return std::nullopt; // made when first written
    std::error_code error;
    // The default tells which sort of thing is expected: "content/placeholder.jpg" has an
    // extension, so the value must be a file; "content/clipart" has none, so it must be a folder.
    const bool file = fs::path(setting.relativeDefault).has_extension();
    if (file ? fs::is_regular_file(fs::path(value), error) : fs::is_directory(fs::path(value), error))
      return std::nullopt;
    return name + " names " + (file ? "a file" : "a folder") + ", and there is none at " + std::string(value);
  }
  // The remaining kinds take any value here; the length of a key is checked by SetCipherKey.
  default: return std::nullopt;
  }
}

bool JSettings::Flag(std::string_view name) const {
  std::optional<std::string> value = Stored(name);
  // On when never stored; once stored, anything but "true" means off, even "1" or an empty value.
  return !value || EqualsIgnoringCase(*value, "true");
}

bool JSettings::Option(std::string_view name) const {
  std::optional<std::string> value = Stored(name);
  // The two kinds treat an unclear value in opposite ways. A stored "yes" leaves an OnOption on,
  // since only "0" and "false" turn it off, but leaves a plain Option off, since only "1" and
  // "true" turn it on.
  if (Require(name).kind == K::OnOption) return !value || (*value != "0" && !EqualsIgnoringCase(*value, "false"));
  return value && (*value == "1" || EqualsIgnoringCase(*value, "true"));
}

std::string JSettings::GetPageLanguage() const {
  std::optional<std::string> stored = Stored("PageLanguage");
  // An empty stored value counts as unset and gives the user's own language.
  return stored && !stored->empty() ? *stored : UserLanguageTag();
}

std::size_t JSettings::GetListingSizeLimit() const {
  const std::string text = Number("ListingSizeLimit");
  std::size_t value = 0;
  // Needs no error check: Number returns either text that parsed in full or the default from the
  // table.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string JSettings::Number(std::string_view name) const {
  const SettingInfo& info = Require(name);
  std::optional<std::string> stored = Stored(name);
  std::size_t value = 0;
  if (stored && !stored->empty()) {
    auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), value);
    // Returns the text as stored, so "007" keeps its zeros. A value that does not parse to its end
    // or overflows falls through to the default.
    if (error == std::errc() && end == stored->data() + stored->size()) return *stored;
  }
  return std::string(info.relativeDefault);
}

std::string JSettings::DefaultPath(const SettingInfo& info) const {
  switch (info.base) {
  case SettingBase::UserData: return (UserDataFolder() / info.relativeDefault).string();
  case SettingBase::UserCache: return (UserCacheFolder() / info.relativeDefault).string();
  case SettingBase::Install: break;
  }
  return InstallBase() + std::string(info.relativeDefault);
}

// Reading can change the disk. The first read stores the default as a full path, and later reads
// use that path even if the install folder has changed since. The path is returned even when it
// could not be stored.
std::string JSettings::ReadPath(std::string_view name) const {
  const SettingInfo& info = Require(name);
  std::string path;
  if (std::optional<std::string> stored = Stored(name)) {
    path = std::move(*stored);
  } else {
    path = DefaultPath(info);
    Write(name, path);
  }
  std::error_code ec;
  if (info.base == SettingBase::UserCache) {
    // A cache path is taken to be a folder and is made at once, so the caller can write into it.
    MakePrivateFolder(path);
  } else if (info.base == SettingBase::UserData && !fs::exists(path, ec)) {
    // Files the user's work writes live in the user's folder; the first use
    // starts them from the copy that ships with the installation.
    fs::path installCopy = InstallBase() + std::string(info.relativeDefault);
    // Only a regular file is copied. For UserPlaceHolderDirectory, which names a folder, nothing
    // is made here.
    if (fs::is_regular_file(installCopy, ec)) {
      MakePrivateFolder(fs::path(path).parent_path());
      // Without an overwrite option copy_file leaves an existing target alone, so a file that
      // appeared since the check above is kept. Failure goes into ec and the path is still
      // returned.
      fs::copy_file(installCopy, path, ec);
    }
  }
  return path;
}

// A stored key wins over the key file in the install folder. One of the wrong length gives nothing
// rather than falling back to that file. The file's bytes are taken as they are, so a newline at
// its end counts towards the length.
std::optional<std::string> JSettings::GetCipherKey() const {
  std::optional<std::string> key = Stored("CipherKey");
  if (!key)
    key = ReadWholeFile(InstallBase() + std::string(Require("CipherKey").relativeDefault));
  if (!key || key->size() != kCipherKeyBytes)
    return std::nullopt;
  return key;
}

bool JSettings::SetCipherKey(const std::string& key) const {
  // A key of the wrong length is refused before the settings file is touched.
  return key.size() == kCipherKeyBytes && Write("CipherKey", key);
}

// Memory, Presence and Installer settings give nothing when never stored; the other readable kinds
// fall back to a default. A Secret leaves the switch and throws, so a key cannot be shown by a
// caller that lists settings by name.
std::optional<std::string> JSettings::Get(std::string_view name) const {
  const SettingInfo& info = Require(name);
  switch (info.kind) {
  case K::Installer:
  case K::Memory:
  case K::Presence: return Stored(name);
  case K::Flag: return std::string(Flag(name) ? "true" : "false");
  case K::Option:
  case K::OnOption: return std::string(Option(name) ? "true" : "false");
  case K::Language: return GetPageLanguage();
  case K::Number: return Number(name);
  case K::FolderMemory: return FolderMemory(name);
  case K::Path: return ReadPath(name);
  case K::Secret: break;
  }
  throw std::invalid_argument("the value of " + std::string(name) + " is not shown");
}

bool JSettings::Set(std::string_view name, const std::string& value) const {
  const SettingInfo& info = Require(name);
  // Sends a key through the length check. Other values are stored unchecked, and an unknown name
  // has already thrown above.
  if (info.kind == K::Secret)
    return SetCipherKey(value);
  return Write(name, value);
}

std::string JSettings::GetHelpUrl() { return std::string(BRIMFOLD_WEB_SITE) + "/help"; }
std::string JSettings::GetBugReportUrl() { return std::string(BRIMFOLD_WEB_SITE) + "/bugreport"; }

} // namespace brimfold
