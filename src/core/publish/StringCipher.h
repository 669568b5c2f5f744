#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nettle/blowfish.h>

namespace brimfold {

class JSettings;

// What a cipher operation gives: the text, or why it failed.
struct CipherResult {
  std::optional<std::string> text;
  std::string error;

  explicit operator bool() const { return text.has_value(); }
};

// The cipher of the stored bookmark passwords: Blowfish (16 rounds, ECB, each
// 8-byte block read as two big-endian halves), written as uppercase hex. The key
// is an installation setting so that every installation reads the same files.
class JStringCipher {
public:
  // A key of 1 to 56 bytes; any other key is kept as refused and every operation
  // then fails with "Incorrect key length".
  explicit JStringCipher(std::string_view key);
  // Keyed with the "CipherKey" setting.
  static JStringCipher FromSettings(const JSettings& settings);

  bool HasKey() const { return m_keyed; }

  // Pads with spaces to a multiple of 8 bytes, enciphers, writes two uppercase hex
  // digits a byte. An empty text fails with "Incorrect buffer length".
  CipherResult EncipherPassword(std::string_view text) const;
  // Reads two hex digits a byte, deciphers, and gives the text up to the first
  // zero byte; the padding spaces remain. Fails with "Incorrect buffer length"
  // unless the text is a positive multiple of 16 hex digits.
  CipherResult DecipherPassword(std::string_view hex) const;

  // Raw ECB over whole blocks; the size must be a positive multiple of 8.
  CipherResult EncipherBlocks(std::span<const std::uint8_t> data) const;
  CipherResult DecipherBlocks(std::span<const std::uint8_t> data) const;

private:
  CipherResult Check(std::size_t size) const;

  blowfish_ctx m_ctx{};
  bool m_keyed = false;
};

} // namespace brimfold
