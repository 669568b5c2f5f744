#pragma once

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

} // namespace brimfold
