/*
 * Turns one line of a server's folder listing into an FtpListingItem, or into nothing when the
 * line describes no entry or has another shape. MLSD lines and LIST lines have separate entry
 * points, and the LIST one chooses between the Unix and DOS layouts by the first character. The
 * parsers store the date as the server wrote it, and ListingDateText later converts that text to
 * one common form, returning it unchanged when it fits no known layout. Nothing is kept between
 * calls, so lines can be parsed in any order.
 */
#include "publish/FtpListing.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

namespace brimfold {
namespace {

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

// The whole text must be a number: from_chars stops at the first other character, so "12x" is
// refused by the end check. It also accepts a minus sign, hence the test for negative values.
std::optional<std::int64_t> ToSize(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0)
    return std::nullopt;
  return value;
}

// Splits off `count` blank-separated words; `rest` is what follows the last one
// with its leading blanks removed (names may hold blanks).
bool SplitWords(std::string_view line, std::size_t count, std::vector<std::string_view>& words,
                std::string_view& rest) {
  // Only blanks between words are skipped, so a name keeps its inner blanks: with count 3,
  // "01-05-04 10:30AM 1234 my file.txt" leaves "my file.txt" in `rest`. On failure `words` may
  // already hold some words.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos)
      return false;
    std::size_t end = line.find_first_of(" \t", pos);
    if (end == std::string_view::npos)
      end = line.size();
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  pos = line.find_first_not_of(" \t", pos);
  rest = pos == std::string_view::npos ? std::string_view() : line.substr(pos);
  return true;
}

std::optional<FtpListingItem> ParseUnix(std::string_view line) {
  std::vector<std::string_view> words;
  std::string_view name;
  // Eight words precede the name: mode, links, owner, group, size and three for the date.
  // SplitWords yields no empty word, so words[0][0] exists.
  if (!SplitWords(line, 8, words, name) || name.empty())
    return std::nullopt;
  FtpListingItem item;
  switch (words[0][0]) {
  case 'd': item.type = FtpItemType::Folder; break;
  case 'l': item.type = FtpItemType::Link; break;
  case '-': item.type = FtpItemType::File; break;
  default: return std::nullopt;
  }
  auto size = ToSize(words[4]);
  if (!size)
    return std::nullopt;
  item.size = *size;
  item.date = std::string(words[5]) + " " + std::string(words[6]) + " " + std::string(words[7]);
  if (item.type == FtpItemType::Link) {
    // A link is listed as "name -> target", and only the part before the first arrow is the
    // entry's name.
    std::size_t arrow = name.find(" -> ");
    if (arrow != std::string_view::npos)
      name = name.substr(0, arrow);
  }
  item.name = std::string(name);
  return item;
}

std::optional<FtpListingItem> ParseDos(std::string_view line) {
  std::vector<std::string_view> words;
  std::string_view name;
  if (!SplitWords(line, 3, words, name) || name.empty())
    return std::nullopt;
  // date "01-05-04" or "01-05-2004", time "10:30AM"
  if (words[0].size() < 8 || words[0][2] != '-' || words[1].find(':') == std::string_view::npos)
    return std::nullopt;
  FtpListingItem item;
  item.date = std::string(words[0]) + " " + std::string(words[1]);
  if (words[2] == "<DIR>") {
    item.type = FtpItemType::Folder;
  } else {
    auto size = ToSize(words[2]);
    if (!size)
      return std::nullopt;
    item.size = *size;
  }
  item.name = std::string(name);
  return item;
}

} // namespace

std::optional<FtpListingItem> ParseMlsdLine(std::string_view line) {
  line = TrimLineEnd(line);
  // The first blank ends the facts: "type=file;size=12; my file.txt" gives the name "my file.txt",
  // later blanks included.
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 >= line.size())
    return std::nullopt;
  FtpListingItem item;
  item.name = std::string(line.substr(blank + 1));
  std::string_view facts = line.substr(0, blank);
  bool typed = false;
  while (!facts.empty()) {
    std::size_t semi = facts.find(';');
    std::string_view fact = facts.substr(0, semi);
    facts = semi == std::string_view::npos ? std::string_view() : facts.substr(semi + 1);
    std::size_t eq = fact.find('=');
    if (eq == std::string_view::npos)
      continue;
    std::string key = ToLowerAscii(fact.substr(0, eq));
    std::string_view value = fact.substr(eq + 1);
    if (key == "type") {
      std::string type = ToLowerAscii(value);
      typed = true;
      // These entries stand for the listed folder itself and its parent, not for something inside
      // it.
      if (type == "cdir" || type == "pdir")
        return std::nullopt;
      if (type == "dir")
        item.type = FtpItemType::Folder;
      else if (type.starts_with("os.unix=slink") || type.starts_with("os.unix=symlink"))
        item.type = FtpItemType::Link;
      else
        item.type = FtpItemType::File;
    } else if (key == "size" || key == "sizd") {
      // An unreadable size leaves the default in place instead of rejecting the entry, unlike in
      // the LIST parsers.
      if (auto size = ToSize(value))
        item.size = *size;
    } else if (key == "modify") {
      item.date = std::string(value);
    }
  }
  // Without a type fact a folder could not be told from a file, so the line is refused.
  if (!typed)
    return std::nullopt;
  return item;
}

std::optional<FtpListingItem> ParseListLine(std::string_view line) {
  line = TrimLineEnd(line);
  if (line.empty() || line.starts_with("total "))
    return std::nullopt;
  // DOS lines begin with the date's digits, Unix lines with a type letter or "-".
  if (line[0] >= '0' && line[0] <= '9')
    return ParseDos(line);
  return ParseUnix(line);
}

bool IsSafeRemoteName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    // Where char is signed, the bytes of a UTF-8 name are negative and would pass for control
    // characters without this cast.
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
      return false;
  }
  return true;
}

namespace {

std::string DateText(int year, int month, int day, int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  return text;
}

// Returns 1 to 12 in any letter case, or 0 for no match, which the caller takes as "not a Unix
// date".
int MonthNumber(std::string_view name) {
  static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() != 3)
    return 0;
  for (int i = 0; i < 12; ++i) {
    bool same = true;
    for (int k = 0; k < 3; ++k)
      same = same && std::tolower(static_cast<unsigned char>(name[static_cast<std::size_t>(k)])) == names[i][k];
    if (same)
      return i + 1;
  }
  return 0;
}

// `value` may be changed even when the result is false, as "12x" stores 12 first.
bool Number(std::string_view text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string ListingDateText(std::string_view date) {
  const std::string original(date);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // MLSD: YYYYMMDDHHMMSS[.sss], UTC.
  if (date.size() >= 12 && std::all_of(date.begin(), date.begin() + 12, [](char c) { return c >= '0' && c <= '9'; })) {
    if (!Number(date.substr(0, 4), year) || !Number(date.substr(4, 2), month) || !Number(date.substr(6, 2), day) ||
        !Number(date.substr(8, 2), hour) || !Number(date.substr(10, 2), minute))
      return original;
    // The fields are read as UTC and shown in local time. tm counts years from 1900 and months
    // from 0, so "202401051030" gives 124 and 0.
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    std::time_t when = timegm(&utc);
    std::tm local{};
    // Seconds stay 0, so -1 can only mean failure here, not the second before 1970.
    if (when == static_cast<std::time_t>(-1) || !localtime_r(&when, &local))
      return original;
    return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  }
  std::vector<std::string_view> words;
  // Runs of blanks count as one separator, so the padded day in "Dec  5 13:48" still gives three
  // words.
  for (std::size_t pos = 0; pos < date.size();) {
    std::size_t start = date.find_first_not_of(' ', pos);
    if (start == std::string_view::npos)
      break;
    std::size_t end = date.find(' ', start);
    words.push_back(date.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    pos = end == std::string_view::npos ? date.size() : end;
  }
  // LIST, Unix: "Dec 15 13:48" (within the last year) or "Dec 15 2025".
  if (words.size() == 3 && (month = MonthNumber(words[0])) != 0 && Number(words[1], day)) {
    std::size_t colon = words[2].find(':');
    if (colon != std::string_view::npos) {
      if (!Number(words[2].substr(0, colon), hour) || !Number(words[2].substr(colon + 1), minute))
        return original;
      std::time_t now = std::time(nullptr);
      std::tm today{};
      localtime_r(&now, &today);
      year = today.tm_year + 1900;
      // A date without a year that lies ahead belongs to last year. One day of leeway within the
      // month allows for a server clock ahead of ours: on 10 March, "Mar 11" keeps this year and
      // "Mar 12" gets the previous one.
      if (month > today.tm_mon + 1 || (month == today.tm_mon + 1 && day > today.tm_mday + 1))
        --year;
    } else if (!Number(words[2], year)) {
      return original;
    }
    return DateText(year, month, day, hour, minute);
  }
  // LIST, DOS: "12-15-26 01:48PM" or "12-15-2026 13:48".
  if (words.size() == 2 && words[0].size() >= 8 && words[0][2] == '-' && words[0][5] == '-') {
    std::string_view time = words[1];
    bool pm = time.ends_with("PM") || time.ends_with("pm");
    bool am = time.ends_with("AM") || time.ends_with("am");
    // The suffix must go first, because Number accepts nothing after the minutes.
    if (pm || am)
      time.remove_suffix(2);
    std::size_t colon = time.find(':');
    if (!Number(words[0].substr(0, 2), month) || !Number(words[0].substr(3, 2), day) ||
        !Number(words[0].substr(6), year) || colon == std::string_view::npos ||
        !Number(time.substr(0, colon), hour) || !Number(time.substr(colon + 1), minute))
      return original;
    // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970.
    if (year < 100)
      year += year < 70 ? 2000 : 1900;
    // Noon and midnight are the exceptions of the 12-hour clock: 01PM becomes 13, 12PM stays 12
    // and 12AM becomes 0.
    if (pm && hour < 12)
      hour += 12;
    if (am && hour == 12)
      hour = 0;
    return DateText(year, month, day, hour, minute);
  }
  return original;
}

} // namespace brimfold
