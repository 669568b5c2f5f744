#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace brimfold {

// Case folding of the letters A to Z only: names of files, attributes and protocol
// words compare this way, and UTF-8 bytes stay untouched.
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = LowerAscii(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Whether `part` (not empty) occurs in `text`, ignoring case.
inline bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return !part.empty() && ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

} // namespace brimfold
