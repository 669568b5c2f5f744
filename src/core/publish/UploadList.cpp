#include "publish/UploadList.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/FileLock.h"
#include "base/Paths.h"

#include <sstream>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

constexpr int kOlderLinesKept = 1000;

} // namespace

std::string FormatUploadLine(const std::string& pagePath, const std::string& address) {
  std::string key = pagePath;
  if (key.find_first_of("\"\r\n") != std::string::npos)
    key = PathToPageAddress(key);
  std::string web;
  for (char c : address) {
    if (c == '"' || c == '\r' || c == '\n')
      web += c == '"' ? "%22" : c == '\r' ? "%0D" : "%0A";
    else
      web += c;
  }
  return "\"" + key + "\" \"" + web + "\"";
}

std::optional<std::pair<std::string, std::string>> ParseUploadLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  // The address is the last quoted text; the path is all before it, quotes and all.
  const std::size_t close = line.rfind('"');
  if (close == std::string_view::npos || close == 0)
    return std::nullopt;
  const std::size_t open = line.rfind('"', close - 1);
  if (open == std::string_view::npos || open < 3 || line.substr(open - 2, 2) != "\" " || line.front() != '"')
    return std::nullopt;
  std::string key(line.substr(1, open - 3));
  if (StartsWithIgnoringCase(key, "file:"))
    key = PageAddressToPath(key);
  return std::pair{std::move(key), std::string(line.substr(open + 1, close - open - 1))};
}

std::optional<std::string> UploadList::AddressOf(const std::string& pagePath) const {
  std::optional<std::string> content = ReadWholeFile(m_file);
  if (!content)
    return std::nullopt;
  std::istringstream lines(*content);
  for (std::string line; std::getline(lines, line);)
    if (auto entry = ParseUploadLine(line); entry && entry->first == pagePath)
      return entry->second;
  return std::nullopt;
}

bool UploadList::Record(const std::string& pagePath, const std::string& address) const {
  std::error_code ec;
  fs::create_directories(m_file.parent_path(), ec);
  std::optional<FileLock> lock = FileLock::Take(m_file);
  if (!lock)
    return false;
  if (AddressOf(pagePath) == address)
    return true;
  std::string content = FormatUploadLine(pagePath, address) + "\n";
  if (std::optional<std::string> old = ReadWholeFile(m_file)) {
    std::istringstream lines(*old);
    std::string line;
    for (int kept = 0; kept < kOlderLinesKept && std::getline(lines, line); ++kept)
      content += line + "\n";
  }
  return WriteFileAtomically(m_file, content);
}

} // namespace brimfold
