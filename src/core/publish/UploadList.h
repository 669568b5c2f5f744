#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brimfold {

// "UploadList.txt": where each page was last published. One line per
// publication, newest first: the page path and the web folder address, each in
// double quotes. At most 1000 older lines are kept below a new one.
class UploadList {
public:
  explicit UploadList(std::filesystem::path file) : m_file(std::move(file)) {}

  // Reads the file once, while nothing is loaded; a page keeps its newest address.
  void Load();
  // The address stored for the page (exact match); nothing when there is none.
  std::optional<std::string> AddressOf(const std::string& pagePath);
  // Puts the page's address on top of the file; nothing changes when the page has
  // exactly this address already.
  void Record(const std::string& pagePath, const std::string& address);

private:
  std::filesystem::path m_file;
  std::map<std::string, std::string> m_addresses;
};

} // namespace brimfold
