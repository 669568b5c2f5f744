#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brimfold {

// The file name of a path: the text after its last "/" or "\".
std::string FileNameOf(std::string_view path);

// A page address as a plain local path: a file: URL ("file:///a/b%20c.htm",
// "file://localhost/...") is fully percent-decoded; anything else is taken as a
// path already and returned as it is.
std::string PageAddressToPath(std::string_view address);

// A local absolute path as a file: URL, percent-encoding every byte outside the
// unreserved set and "/".
std::string PathToPageAddress(std::string_view path);

// Percent-decodes an address or a part of one ("%20" and every other escape);
// a "%" not followed by two hex digits stays as it is.
std::string DecodeAddress(std::string_view address);
// Percent-encodes every byte outside the unreserved set and "/", so a file or
// folder name can stand in an address.
std::string EncodeAddress(std::string_view path);
// A web address as it may be pasted anywhere: blanks, quotes, non-ASCII bytes and
// the other bytes an address may not hold as they are become escapes; its
// structure (":", "/", "?", "#", ...) and the escapes it has already stay.
std::string EncodeWebAddress(std::string_view address);

// Whether `path` lies in `folder` or below it (not `folder` itself), both taken
// as they are: resolve links and ".." first where that matters.
bool IsWithinFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace brimfold
