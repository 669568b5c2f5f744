#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimfold::page {

// Searches in HTML text for the page format's attribute spellings such as
// BFID="PH". The browser engine sends attribute names back in lower case while
// our writer keeps them as written, so the name is matched ignoring case (after
// white space, so "XBFID" does not count) and the value exactly.

// Where the first name="value" at or after `from` starts (at the name); npos when none.
std::size_t FindAttributeText(std::string_view html, std::string_view name, std::string_view value,
                              std::size_t from = 0);
bool ContainsAttributeText(std::string_view html, std::string_view name, std::string_view value);
std::size_t CountAttributeText(std::string_view html, std::string_view name, std::string_view value);

// Where `needle` first occurs at or after `from`, ignoring ASCII case; npos when none.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// Replaces every `from` in `text` by `to`, left to right, never inside a replacement.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The tag around `pos`: from the last "<" at or before it to the first ">" after
// it (inclusive). False when either is missing.
bool TagAround(std::string_view html, std::size_t pos, std::size_t& begin, std::size_t& end);

// The value of the attribute `name` inside the tag text [begin, end): where its
// value starts and how long it is (without quotes). False when absent.
bool FindAttributeValue(std::string_view html, std::size_t begin, std::size_t end, std::string_view name,
                        std::size_t& valueBegin, std::size_t& valueLength);

} // namespace brimfold::page
