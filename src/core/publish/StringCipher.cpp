/*
 * Turns passwords into hexadecimal text and back with nettle's Blowfish functions. The password
 * methods handle padding and digits, then pass whole blocks to the block methods, which both go
 * through one check of key and size. Failures come back as an error text in the result, not as
 * exceptions.
 */
#include "publish/StringCipher.h"

#include "base/Settings.h"

#include <algorithm>

namespace brimfold {

namespace {

constexpr std::size_t kBlock = BLOWFISH_BLOCK_SIZE;
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

const std::uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

} // namespace

JStringCipher::JStringCipher(std::string_view key) {
  // nettle divides by the key length, so an empty key must never reach it.
  if (key.empty() || key.size() > BLOWFISH_MAX_KEY_SIZE)
    return;
  // The result only reports a weak key; the schedule is complete either way, and
  // the key is fixed by the files already written with it.
  blowfish_set_key(&m_ctx, key.size(), Bytes(key));
  m_keyed = true;
}

// Without a stored key the cipher is built unkeyed, and the error appears only when an operation
// is tried.
JStringCipher JStringCipher::FromSettings(const JSettings& settings) {
  return JStringCipher(settings.GetCipherKey().value_or(std::string()));
}

// The key is checked before the size, so an unkeyed cipher reports the key even when the buffer is
// wrong as well.
CipherResult JStringCipher::Check(std::size_t size) const {
  if (!m_keyed)
    return {std::nullopt, "Incorrect key length"};
  if (size == 0 || size % kBlock != 0)
    return {std::nullopt, "Incorrect buffer length"};
  // The text is present though empty: that marks success, and the block methods resize it into
  // their output buffer.
  return {std::string(), {}};
}

CipherResult JStringCipher::EncipherBlocks(std::span<const std::uint8_t> data) const {
  CipherResult result = Check(data.size());
  if (!result)
    return result;
  result.text->resize(data.size());
  blowfish_encrypt(&m_ctx, data.size(), reinterpret_cast<std::uint8_t*>(result.text->data()),
                   data.data());
  return result;
}

CipherResult JStringCipher::DecipherBlocks(std::span<const std::uint8_t> data) const {
  CipherResult result = Check(data.size());
  if (!result)
    return result;
  result.text->resize(data.size());
  blowfish_decrypt(&m_ctx, data.size(), reinterpret_cast<std::uint8_t*>(result.text->data()),
                   data.data());
  return result;
}

// Nine characters need (8 - 1) % 8 = 7 spaces, giving 16 bytes and 32 digits. The outer remainder
// keeps a text of exactly eight characters from gaining a whole block of spaces.
CipherResult JStringCipher::EncipherPassword(std::string_view text) const {
  std::string padded(text);
  if (!padded.empty())
    padded.append((kBlock - padded.size() % kBlock) % kBlock, ' ');
  CipherResult result = EncipherBlocks({Bytes(padded), padded.size()});
  if (!result)
    return result;
  std::string hex;
  hex.reserve(result.text->size() * 2);
  for (char c : *result.text) {
    // A plain char may be negative, and shifting it would then index outside the digit table.
    auto byte = static_cast<unsigned char>(c);
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  result.text = std::move(hex);
  return result;
}

CipherResult JStringCipher::DecipherPassword(std::string_view hex) const {
  // Sixteen digits make one block, so the bytes built below always fill whole blocks. Check(0)
  // supplies the error, which names the key instead if that was refused.
  if (hex.empty() || hex.size() % (2 * kBlock) != 0)
    return Check(0);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = HexValue(hex[i]);
    int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0)
      return {std::nullopt, "Incorrect hexadecimal digit"};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  CipherResult result = DecipherBlocks(bytes);
  // Without a zero byte, find gives npos, the largest value, so the minimum keeps the full length.
  if (result)
    result.text->resize(std::min(result.text->size(), result.text->find('\0')));
  return result;
}

} // namespace brimfold
