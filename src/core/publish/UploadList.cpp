#include "publish/UploadList.h"

#include "base/FileIo.h"

#include <sstream>

namespace brimfold {
namespace fs = std::filesystem;

void UploadList::Load() {
  if (!m_addresses.empty())
    return;
  auto content = ReadWholeFile(m_file);
  if (!content)
    return;
  std::istringstream lines(*content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 4095)
      line.resize(4095);
    std::size_t q1 = line.find('"');
    std::size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    std::size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    std::size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
    if (q4 == std::string::npos)
      continue;
    m_addresses.emplace(line.substr(q1 + 1, q2 - q1 - 1), line.substr(q3 + 1, q4 - q3 - 1));
  }
}

std::optional<std::string> UploadList::AddressOf(const std::string& pagePath) {
  Load();
  auto found = m_addresses.find(pagePath);
  if (found == m_addresses.end())
    return std::nullopt;
  return found->second;
}

void UploadList::Record(const std::string& pagePath, const std::string& address) {
  Load();
  auto found = m_addresses.find(pagePath);
  if (found != m_addresses.end() && found->second == address)
    return;
  m_addresses[pagePath] = address;
  std::string content = "\"" + pagePath + "\" \"" + address + "\"\n";
  if (auto old = ReadWholeFile(m_file)) {
    std::istringstream lines(*old);
    std::string line;
    for (int kept = 0; kept < 1000 && std::getline(lines, line); ++kept)
      content += line + "\n";
  }
  std::error_code ec;
  fs::create_directories(m_file.parent_path(), ec);
  // Ignored on purpose: the upload itself went through, only its address is not
  // remembered, and publishing reads any "Error" message as a failed upload.
  (void)WriteFileAtomically(m_file, content);
}

} // namespace brimfold
