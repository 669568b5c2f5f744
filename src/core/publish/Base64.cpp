#include "publish/Base64.h"

#include <nettle/base64.h>

#include <cstdint>

namespace brimfold {

std::string Base64(const std::string& bytes) {
  std::string out(BASE64_ENCODE_LENGTH(bytes.size()) + BASE64_ENCODE_FINAL_LENGTH, '\0');
  base64_encode_ctx ctx;
  base64_encode_init(&ctx);
  std::size_t n = base64_encode_update(&ctx, out.data(), bytes.size(),
                                       reinterpret_cast<const std::uint8_t*>(bytes.data()));
  n += base64_encode_final(&ctx, out.data() + n);
  out.resize(n);
  return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
  std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t n = out.size();
  if (!base64_decode_update(&ctx, &n, reinterpret_cast<std::uint8_t*>(out.data()), text.size(), text.data()) ||
      !base64_decode_final(&ctx))
    return std::nullopt;
  out.resize(n);
  return out;
}

} // namespace brimfold
