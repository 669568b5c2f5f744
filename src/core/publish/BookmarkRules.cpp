#include "publish/BookmarkRules.h"

#include "publish/BookmarkFile.h"
#include "publish/FtpComponent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <utility>

namespace brimfold {

namespace {

// The same characters separate words in ReadBookmarkLine; if the two sets differed, a word
// accepted here could be split when read back.
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};

std::string RemoveQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

// Drops one trailing slash but keeps a lone "/", which is the root: "\www\" becomes "/www".
std::string NormalizeFolder(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

// WholeLine has no field of its own and takes the general label after the switch.
std::string_view Label(BookmarkPart part) {
  switch (part) {
  case BookmarkPart::Name: return "BookMark Name";
  case BookmarkPart::Provider: return "Provider";
  case BookmarkPart::Server: return "Server Address";
  case BookmarkPart::Login: return "User name";
  case BookmarkPart::Password: return "Password";
  case BookmarkPart::ServerFolder: return "FTP server mapping";
  case BookmarkPart::WebFolder: return "Web server mapping";
  case BookmarkPart::SupportPage: return "Support page";
  case BookmarkPart::ExtraInfo: return "Information";
  case BookmarkPart::WholeLine: break;
  }
  return "Bookmark";
}

StorageProblem Problem(BookmarkPart part, std::string_view what) {
  return {part, "Error: The " + std::string(Label(part)) + " value " + std::string(what) +
                    ", please re-enter."};
}

// The two limits differ for the password: maxChars applies to the stored hex text, while maxShown
// is the limit on the typed password that the user can act on.
std::optional<StorageProblem> CheckWord(BookmarkPart part, const std::string& word,
                                        std::size_t maxChars, std::size_t maxShown) {
  if (word.empty())
    return Problem(part, "is invalid");
  if (HasWhiteSpace(word))
    return Problem(part, "cannot contain spaces");
  if (word.size() > maxChars)
    return Problem(part, "is too long (at most " + std::to_string(maxShown) + " characters)");
  return std::nullopt;
}

} // namespace

std::string Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos)
    return {};
  // The second search cannot fail because a character other than white space was found above. For
  // two spaces, "ab" and a space, first is 2, the last is 3 and the length is 2.
  return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

bool HasWhiteSpace(std::string_view text) {
  return text.find_first_of(kWhiteSpace) != std::string_view::npos;
}

// A double quote would end the quoted text early and a line break would end the bookmark's line,
// as the format has no escapes.
bool IsStorableName(std::string_view name) { return name.find_first_of("\"\r\n") == std::string_view::npos; }

std::string NormalizedName(std::string_view name) { return RemoveQuotes(Trim(name)); }

// Leaves the password, provider, support page, information and key file alone; CheckStorable
// refuses those if they do not fit.
void NormalizeBookmark(ServerBookmark& record) {
  record.name = NormalizedName(record.name);
  record.server = RemoveQuotes(Trim(record.server));
  record.login = RemoveQuotes(Trim(record.login));
  record.serverFolder = NormalizeFolder(RemoveQuotes(Trim(record.serverFolder)));
  record.webFolder = NormalizeFolder(RemoveQuotes(Trim(record.webFolder)));
  // The empty test must come first, since front() needs at least one character. An empty folder
  // becomes "/" and "www" becomes "/www".
  if (record.serverFolder.empty() || record.serverFolder.front() != '/')
    record.serverFolder.insert(0, "/");
}

// The whole text must be a number from 1 to 65535: "21x", "0", "65536" and text with surrounding
// spaces give nothing.
std::optional<int> ParsePort(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
    return std::nullopt;
  return value;
}

int DefaultPort(std::string_view server) {
  return ParseServerName(std::string(server)).protocol == FtpProtocol::Sftp ? 22 : 21;
}

LoginMethod LoginMethodOf(const ServerBookmark& record) {
  if (record.keyFile.empty())
    return LoginMethod::Password;
  return record.keyFile == kAgentKey ? LoginMethod::Agent : LoginMethod::KeyFile;
}

std::optional<std::string> SetLoginMethod(ServerBookmark& record, LoginMethod method, std::string_view keyFile) {
  if (method == LoginMethod::Password) {
    record.keyFile.clear();
    return std::nullopt;
  }
  if (ParseServerName(record.server).protocol != FtpProtocol::Sftp)
    return "Error: A key file or the SSH agent logs in to SFTP servers only.";
  std::string key = kAgentKey;
  if (method == LoginMethod::KeyFile) {
    const std::string typed = Trim(keyFile);
    if (typed.empty())
      return "Error: The Key file value is invalid, please re-enter.";
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(typed, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
      return "Error: The key file " + typed + " cannot be read.";
    key = path.lexically_normal().string();
  }
  record.keyFile = std::move(key);
  record.password = kNoPassword;
  return std::nullopt;
}

// Accepts only a lower-case scheme with something after it, and refuses an address in which two
// schemes directly follow one another at any position, as when a full address is pasted behind an
// existing scheme.
bool IsValidWebFolder(std::string_view address) {
  for (std::string_view scheme : kSchemes) {
    if (!address.starts_with(scheme))
      continue;
    if (address.size() == scheme.size())
      return false;
    for (std::string_view first : kSchemes)
      for (std::string_view second : kSchemes)
        if (address.find(std::string(first) + std::string(second)) != std::string_view::npos)
          return false;
    return true;
  }
  return false;
}

std::optional<StorageProblem> CheckStorable(const ServerBookmark& record) {
  if (record.name.empty())
    return Problem(BookmarkPart::Name, "is invalid");
  // These are the texts FormatBookmarkLine puts in quotes, so spaces are fine in them; a quoted
  // text added there needs an entry here too.
  const std::array<std::pair<BookmarkPart, const std::string*>, 6> quoted = {{
      {BookmarkPart::Name, &record.name},
      {BookmarkPart::Provider, &record.provider},
      {BookmarkPart::ServerFolder, &record.serverFolder},
      {BookmarkPart::WebFolder, &record.webFolder},
      {BookmarkPart::SupportPage, &record.supportPage},
      {BookmarkPart::ExtraInfo, &record.extraInfo},
  }};
  for (const auto& [part, text] : quoted)
    if (text->find_first_of("\"\r\n") != std::string::npos)
      return Problem(part, "cannot contain double quotes or line breaks");
  // Checked apart from the others because its message asks for another file, not for retyping; it
  // is reported under the password part.
  if (record.keyFile.find_first_of("\"\r\n") != std::string::npos)
    return StorageProblem{BookmarkPart::Password, "Error: The key file's name cannot contain double quotes or line "
                                                  "breaks, please choose another file."};
  // Server, login and password are written without quotes, so an empty one or one with spaces
  // would shift the values after it.
  if (auto problem = CheckWord(BookmarkPart::Server, record.server, kMaxBookmarkWord, kMaxBookmarkWord))
    return problem;
  if (auto problem = CheckWord(BookmarkPart::Login, record.login, kMaxBookmarkWord, kMaxBookmarkWord))
    return problem;
  if (auto problem = CheckWord(BookmarkPart::Password, record.password, kMaxBookmarkWord,
                               kMaxPlainPassword))
    return problem;
  // The line feed is not counted.
  if (FormatBookmarkLine(record).size() - 1 > kMaxBookmarkLine)
    return StorageProblem{BookmarkPart::WholeLine,
                          "Error: The bookmark's texts are too long to be stored (at most " +
                              std::to_string(kMaxBookmarkLine) +
                              " characters in all), please shorten them."};
  return std::nullopt;
}

} // namespace brimfold
