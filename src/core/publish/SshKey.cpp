#include "publish/SshKey.h"

#include "base/FileIo.h"
#include "publish/Base64.h"

#include <cstdint>
#include <string_view>

namespace brimfold {

namespace {

constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshMagic{"openssh-key-v1\0", 15};

} // namespace

bool KeyNeedsPassphrase(const std::filesystem::path& keyFile) {
  std::optional<std::string> text = ReadWholeFile(keyFile);
  if (!text)
    return false;
  const std::size_t begin = text->find(kOpenSshBegin);
  const std::size_t end = text->find(kOpenSshEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    // PEM: "Proc-Type: 4,ENCRYPTED" or "BEGIN ENCRYPTED PRIVATE KEY".
    return text->find("ENCRYPTED") != std::string::npos;
  }
  std::string body;
  for (char c : std::string_view(*text).substr(begin + kOpenSshBegin.size(), end - begin - kOpenSshBegin.size()))
    if (c != '\n' && c != '\r' && c != ' ')
      body += c;
  // The key starts with its magic, then the cipher's name as a 32-bit length and the text.
  std::optional<std::string> key = FromBase64(body);
  if (!key || key->size() < kOpenSshMagic.size() + 4 || !key->starts_with(kOpenSshMagic))
    return false;
  const auto* length = reinterpret_cast<const std::uint8_t*>(key->data() + kOpenSshMagic.size());
  const std::size_t size = (std::size_t{length[0]} << 24) | (std::size_t{length[1]} << 16) |
                           (std::size_t{length[2]} << 8) | length[3];
  const std::size_t at = kOpenSshMagic.size() + 4;
  return key->size() >= at + size && std::string_view(*key).substr(at, size) != "none";
}

} // namespace brimfold
