#pragma once

#include "publish/ServerBookmark.h"

#include <string>
#include <string_view>
#include <variant>

namespace brimfold {

// One line of "UserBookmarks.txt", line feed included: six double-quoted texts
// (name, provider, server folder, web folder, support page, information; an empty
// support page or information is written as a single space), then server, login,
// hex password, port, login type and manual-edit flag, separated by single spaces.
std::string FormatBookmarkLine(const ServerBookmark& record);

// Reads one line (without its line feed). Each quoted field runs from the next
// double quote to the following one; the support page and the information lose
// their trailing white space. Gives the record (its `order` left at 0), or the
// reason the line cannot be read: a line longer than 4095 characters, a word
// longer than 1023, a missing quote or value, or an empty name.
std::variant<ServerBookmark, std::string> ReadBookmarkLine(std::string_view line);

} // namespace brimfold
