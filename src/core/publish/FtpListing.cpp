#include "publish/FtpListing.h"

#include "base/AsciiCase.h"

#include <charconv>
#include <vector>

namespace brimfold {
namespace {

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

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
      if (type == "cdir" || type == "pdir")
        return std::nullopt;
      if (type == "dir")
        item.type = FtpItemType::Folder;
      else if (type.starts_with("os.unix=slink") || type.starts_with("os.unix=symlink"))
        item.type = FtpItemType::Link;
      else
        item.type = FtpItemType::File;
    } else if (key == "size" || key == "sizd") {
      if (auto size = ToSize(value))
        item.size = *size;
    } else if (key == "modify") {
      item.date = std::string(value);
    }
  }
  if (!typed)
    return std::nullopt;
  return item;
}

std::optional<FtpListingItem> ParseListLine(std::string_view line) {
  line = TrimLineEnd(line);
  if (line.empty() || line.starts_with("total "))
    return std::nullopt;
  if (line[0] >= '0' && line[0] <= '9')
    return ParseDos(line);
  return ParseUnix(line);
}

bool IsSafeRemoteName(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
      return false;
  }
  return true;
}

} // namespace brimfold
