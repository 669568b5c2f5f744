/*
 * Converts a bookmark record to one text line and back. Writing joins quoted texts and bare words
 * without any escaping, so the record must already satisfy CheckStorable for the line to read back
 * correctly. Reading first cuts out the six quoted texts, then an optional seventh, and splits
 * what lies between them into words; the record is filled only after all checks have passed.
 */
#include "publish/BookmarkFile.h"

#include "publish/BookmarkRules.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace brimfold {

namespace {

// The single space stands for an empty text; ReadBookmarkLine trims it away again, so " " comes
// back as empty.
std::string Quoted(const std::string& text) { return "\"" + (text.empty() ? " " : text) + "\""; }

// The words are views into the given text and must not be used after it is gone. Runs of white
// space count as one separator, so no empty words arise.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (true) {
    pos = text.find_first_not_of(" \t\r\n\v\f", pos);
    if (pos == std::string_view::npos)
      return words;
    std::size_t end = text.find_first_of(" \t\r\n\v\f", pos);
    if (end == std::string_view::npos)
      end = text.size();
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
}

// The whole word must be a number in the 32-bit range: "21x" gives nothing. A leading plus is
// removed because std::from_chars does not accept one.
std::optional<std::int32_t> Integer(std::string_view word) {
  std::int32_t value = 0;
  if (!word.empty() && word.front() == '+')
    word.remove_prefix(1);
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size())
    return std::nullopt;
  return value;
}

} // namespace

// An empty server, login or password would leave two spaces in a row, which the reader takes as
// one separator, shifting the later words. The key file is left out entirely when empty.
std::string FormatBookmarkLine(const ServerBookmark& record) {
  auto plain = [](const std::string& text) { return "\"" + text + "\""; };
  return plain(record.name) + " " + plain(record.provider) + " " + plain(record.serverFolder) + " " +
         plain(record.webFolder) + " " + Quoted(record.supportPage) + " " + Quoted(record.extraInfo) +
         " " + record.server + " " + record.login + " " + record.password + " " +
         std::to_string(record.port) + " " + std::to_string(record.normalLogin) + " " +
         std::to_string(record.needsManualEdit) + (record.keyFile.empty() ? "" : " " + plain(record.keyFile)) +
         "\n";
}

std::variant<ServerBookmark, std::string> ReadBookmarkLine(std::string_view line) {
  if (line.size() > kMaxBookmarkLine)
    return "longer than " + std::to_string(kMaxBookmarkLine) + " characters";
  std::array<std::string, 6> quoted;
  std::size_t pos = 0;
  for (std::string& field : quoted) {
    std::size_t open = line.find('"', pos);
    // When no opening quote is found, npos is passed on, so the one test below covers both a
    // missing opening and a missing closing quote.
    std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos)
      return std::string("a quoted text is missing");
    field = line.substr(open + 1, close - open - 1);
    pos = close + 1;
  }
  // An SFTP key (or the agent) follows the numbers as a seventh quoted text.
  std::string keyFile;
  std::size_t keyOpen = line.find('"', pos);
  // The words lie between the sixth text and the key file's quote, or run to the end of the line
  // when there is no key file.
  std::string_view rest = line.substr(pos, keyOpen == std::string_view::npos ? keyOpen : keyOpen - pos);
  if (keyOpen != std::string_view::npos) {
    std::size_t keyClose = line.find('"', keyOpen + 1);
    if (keyClose == std::string_view::npos)
      return std::string("a quoted text is missing");
    keyFile = line.substr(keyOpen + 1, keyClose - keyOpen - 1);
  }
  std::vector<std::string_view> words = Words(rest);
  // Guards the fixed indexes 0 to 5 below; words beyond the sixth are ignored.
  if (words.size() < 6)
    return std::string("a value is missing");
  for (std::size_t i = 0; i < 3; ++i)
    if (words[i].size() > kMaxBookmarkWord)
      return "a word is longer than " + std::to_string(kMaxBookmarkWord) + " characters";
  std::optional<std::int32_t> port = Integer(words[3]);
  std::optional<std::int32_t> normal = Integer(words[4]);
  std::optional<std::int32_t> manual = Integer(words[5]);
  if (!port || !normal || !manual)
    return std::string("a number is missing");
  if (quoted[0].empty())
    return std::string("the name is empty");

  ServerBookmark record;
  record.name = std::move(quoted[0]);
  record.provider = std::move(quoted[1]);
  record.serverFolder = std::move(quoted[2]);
  record.webFolder = std::move(quoted[3]);
  record.supportPage = TrimRight(quoted[4]);
  record.extraInfo = TrimRight(quoted[5]);
  record.server = words[0];
  record.login = words[1];
  record.password = words[2];
  record.port = *port;
  // Only 1 is kept as the normal login, so a 2 in the file becomes 0, while any non-zero
  // manual-edit flag becomes 1. The port is taken as it stands, without a range check.
  record.normalLogin = *normal == 1 ? 1 : 0;
  record.needsManualEdit = *manual != 0 ? 1 : 0;
  record.keyFile = std::move(keyFile);
  return record;
}

} // namespace brimfold
