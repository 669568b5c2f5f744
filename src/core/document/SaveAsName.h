#pragma once

#include <string>
#include <string_view>

namespace brimfold {

// The name a confirmed Save As writes to: trailing white space trimmed; in the
// file name every white-space or punctuation character but "." and "-" becomes
// "_"; ".htm" appended unless the name already ends in the first ".html" it
// holds, or (holding none) in its first ".htm". Case-sensitive.
std::string MakeSaveAsName(std::string_view name);

} // namespace brimfold
