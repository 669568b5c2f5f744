#pragma once

#include <filesystem>
#include <string>

namespace brimfold {

// Path rules the document's working copies, loads and saves share.

// True when `path` exists and its owner may not write it.
bool IsReadOnly(const std::filesystem::path& path);
// `path` without its extension: a page's picture folder.
std::string WithoutExtension(const std::string& path);
// A file: address (or a path) as a plain path; other addresses ("about:blank") give nothing.
std::string PlainPath(const std::string& location);

} // namespace brimfold
