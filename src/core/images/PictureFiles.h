#pragma once

#include <string>
#include <vector>

namespace brimfold {

// The picture files the program takes, in this order; compared without regard to case.
const std::vector<std::string>& ImageExtensions();
// Index of the name's extension in ImageExtensions(), or -1.
int ImageExtensionIndex(const std::string& fileName);

} // namespace brimfold
