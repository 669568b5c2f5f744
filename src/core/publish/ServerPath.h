#pragma once

#include <string>

namespace brimfold {

// Server paths. JFtpManager writes them with "\" between levels; the wire and
// the screen have "/" ("\public_html\sale" is "/public_html/sale").
std::string WithBackslashes(std::string path);
std::string WithSlashes(std::string path);

// The parent folder of a server path: before its last "\" (or "/"); "\" when
// empty, and a result ending in ":" gets "\".
std::string ParentFolder(const std::string& path);
// A server path below a folder, without a doubled "\" (at the root "\" too).
std::string ChildPath(const std::string& folder, const std::string& name);

} // namespace brimfold
