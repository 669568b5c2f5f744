#pragma once

#include <string>
#include <string_view>

namespace brimfold {

// Replaces the space and ~ ! @ # $ % ^ & * ( ) = + { } [ ] > < , ' ? : ; ` and the
// double quote by "_"; backslashes stay, so a sub-folder may have several levels.
std::string SanitizeFolderName(std::string_view name);

// The rules of the "Specify web folder" dialog. The root is the bookmark's
// server folder: "/" become "\", and unless it is exactly "\" its trailing
// blanks and "\" go.
std::string CleanLocationRoot(std::string_view root);
// A proposed sub-folder as the dialog shows it first: "/" become "\", trailing
// white space and leading blanks and "\" go.
std::string CleanProposedSubFolder(std::string_view sub);
// The sub-folder as typed, cleaned as the dialog returns it: "/" become "\",
// sanitized, trailing white space and leading blanks and "\" removed.
std::string CleanTypedSubFolder(std::string_view typed);
// The server folder the page goes to: root, "\" unless root is "\", then the sub-folder.
std::string LocationTarget(std::string_view cleanRoot, std::string_view cleanSub);

} // namespace brimfold
