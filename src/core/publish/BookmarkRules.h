#pragma once

#include "publish/ServerBookmark.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold {

// Answers whether a bookmark name is already used where the new bookmark will go.
using NameTakenFn = std::function<bool(const std::string&)>;

// Limits of a bookmark file line: readers take lines of at most 4095 characters
// and unquoted words of at most 1023; longer texts are refused, never cut.
inline constexpr std::size_t kMaxBookmarkLine = 4095;
inline constexpr std::size_t kMaxBookmarkWord = 1023;
// The longest plain password whose hex form still fits in one word.
inline constexpr std::size_t kMaxPlainPassword = (kMaxBookmarkWord / 16) * 8;

// The texts between white space at the ends (space, tab, line breaks).
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
bool HasWhiteSpace(std::string_view text);

// The message refusing a typed bookmark name that the bookmark file cannot hold
// (a double quote or a line break); nothing when the name can be stored.
inline constexpr const char* kNameNotStorable =
    "Error: A bookmark name cannot contain double quotes (\") or line breaks, please choose another name.";
bool IsStorableName(std::string_view name);

// A bookmark name as it is stored: trimmed, without double quotes.
std::string NormalizedName(std::string_view name);

// Trims name, server, login and both folders and removes their double quotes;
// the folders get "/" for "\", lose a final "/" (unless they are just "/"), and
// the server folder gets a leading "/".
void NormalizeBookmark(ServerBookmark& record);

// A web folder the editor and the wizard accept: it begins with "http://" or
// "https://" (case matters), is more than the scheme alone, and does not repeat a
// scheme right after the first one ("http://http://", "http://https://", ...).
bool IsValidWebFolder(std::string_view address);

// A port as typed: digits only, 1 to 65535; nothing otherwise.
std::optional<int> ParsePort(std::string_view text);
// The port a server word's protocol listens on unless told otherwise: 22 for
// "sftp://", else 21.
int DefaultPort(std::string_view server);
inline constexpr const char* kBadPort = "Error: The port must be a number from 1 to 65535.";

// How a bookmark logs in: with its password, or (SFTP only) with a private key
// file or the ssh-agent, storing no password.
enum class LoginMethod { Password, KeyFile, Agent };
LoginMethod LoginMethodOf(const ServerBookmark& record);
// Gives `record`, its server word set, the login chosen: for a key file or the
// agent the password goes; for the password the key goes. The message of what
// prevents it, nothing when it is done.
std::optional<std::string> SetLoginMethod(ServerBookmark& record, LoginMethod method, std::string_view keyFile);

// The example the web-folder messages show.
inline constexpr std::string_view kExampleWebFolder = "http://www.myisp.com/myfolder";

// The parts of a bookmark that the storage checks name.
enum class BookmarkPart { Name, Provider, Server, Login, Password, ServerFolder, WebFolder,
                          SupportPage, ExtraInfo, WholeLine };

// Why a record (password already enciphered) cannot be written to the bookmark
// file and read back the same, with the message for the user; nothing when it can.
struct StorageProblem {
  BookmarkPart part;
  std::string message;
};
std::optional<StorageProblem> CheckStorable(const ServerBookmark& record);

} // namespace brimfold
