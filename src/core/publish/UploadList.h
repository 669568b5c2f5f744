#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace brimfold {

// "UploadList.txt": where each page was last published. One line per
// publication, newest first: the page path and the web folder address, each in
// double quotes, a space between them. At most 1000 older lines are kept below
// a new one. Several processes publish at once, so the file is read afresh for
// every question and changed only under its lock.
class UploadList {
public:
  explicit UploadList(std::filesystem::path file) : m_file(std::move(file)) {}

  // The newest address stored for the page (exact match); nothing when there is none.
  std::optional<std::string> AddressOf(const std::string& pagePath) const;
  // Puts the page's address on top of the file as it is now; nothing changes when
  // the page's newest line holds exactly this address. False when it cannot be written.
  bool Record(const std::string& pagePath, const std::string& address) const;

private:
  std::filesystem::path m_file;
};

// One line without its line feed. The page path (absolute, as the upload list
// keys pages) is written as a file: address when it holds a double quote or a
// line break, so that any path reads back; an address never holds a double quote.
std::string FormatUploadLine(const std::string& pagePath, const std::string& address);
// The page path and address of a line, in this format or the one before it (the
// path as it is between the quotes); nothing for a line of neither.
std::optional<std::pair<std::string, std::string>> ParseUploadLine(std::string_view line);

} // namespace brimfold
