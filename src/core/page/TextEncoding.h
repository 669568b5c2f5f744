#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

bool IsValidUtf8(std::string_view bytes);
// Every byte taken as a Windows-1252 character (the five unassigned bytes as
// the C1 controls of the same number, as browsers do).
std::string Windows1252ToUtf8(std::string_view bytes);

// The text of a page file as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE)
// decides the encoding and is dropped; otherwise valid UTF-8 is kept and
// anything else is read as Windows-1252. Nothing for UTF-16 that does not decode.
std::optional<std::string> DecodePageBytes(std::string_view bytes);

} // namespace brimfold::page
