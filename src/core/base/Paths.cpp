/*
 * Turns local paths into file: URLs and back, pulls out file names and tests whether a path lies
 * below a folder. PercentEncode does the escaping for both encoders, which differ in the bytes
 * they keep and in whether an existing escape survives. The functions work on the text alone and
 * never look at the disk, so links and ".." are not resolved.
 */
#include "base/Paths.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <cctype>

namespace brimfold {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

std::string FileNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string PageAddressToPath(std::string_view address) {
  if (!StartsWithIgnoringCase(address, "file:"))
    return std::string(address);
  std::string_view rest = address.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // The authority: empty or "localhost" for a local file.
    std::size_t slash = rest.find('/');
    // Cuts up to but not including the slash, so the path stays absolute: "localhost/a.htm"
    // becomes "/a.htm". With no slash there is no path, and the result is empty.
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
  }
  // Has to come before decoding: a "#" in a file name arrives as "%23" and must not be taken for
  // the start of a fragment.
  rest = rest.substr(0, rest.find_first_of("?#"));
  return DecodeAddress(rest);
}

std::string PathToPageAddress(std::string_view path) { return "file://" + EncodeAddress(path); }

std::string DecodeAddress(std::string_view address) {
  std::string path;
  path.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    int hi = 0;
    int lo = 0;
    if (address[i] == '%' && i + 2 < address.size() && (hi = HexValue(address[i + 1])) >= 0 &&
        (lo = HexValue(address[i + 2])) >= 0) {
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      path += address[i];
    }
  }
  return path;
}

namespace {

// Escapes every byte but ASCII letters and digits, those in `kept` and, with
// `keepEscapes`, the escapes already there.
std::string PercentEncode(std::string_view text, std::string_view kept, bool keepEscapes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool escape = keepEscapes && c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                        HexValue(text[i + 2]) >= 0;
    // The test below 0x80 keeps the locale out of isalnum, so a byte such as 0xE9 is always
    // written as "%E9".
    if (escape || (byte < 0x80 && std::isalnum(byte)) || kept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

} // namespace

// RFC 3986: unreserved, reserved and "%" of an escape stand as they are.
std::string EncodeWebAddress(std::string_view address) {
  return PercentEncode(address, "-._~:/?#[]@!$&'()*+,;=", true);
}

// A "%" in a file name is escaped too, so "50%20.htm" becomes "50%2520.htm" and DecodeAddress
// gives back the same name.
std::string EncodeAddress(std::string_view path) { return PercentEncode(path, "/-._~", false); }

bool IsWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (folder.empty())
    return false;
  // Compares whole path elements, not characters, so "/a/bc" is not within "/a/b".
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  // A final "/" of the folder leaves an empty last element.
  if (end != folder.end() && end->empty() && std::next(end) == folder.end())
    end = folder.end();
  return end == folder.end() && rest != path.end();
}

} // namespace brimfold
