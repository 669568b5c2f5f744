#pragma once

#include <optional>
#include <string>

namespace brimfold {

// Base64 (RFC 4648, with padding) of bytes, and the bytes of base64 text;
// nothing for text that is not base64.
std::string Base64(const std::string& bytes);
std::optional<std::string> FromBase64(const std::string& text);

} // namespace brimfold
