#pragma once

#include "page/DomNode.h"

#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

// Every picture slot of a page carries an alt text: a placeholder an empty one, a
// seller's picture the photo's own description, else its caption, else a text
// made from its file name, until the seller writes one. The alt texts the program
// made carry a mark saying where they came from, so that they follow the page
// (a new caption, another photo in the slot) while the seller's own never change.
inline constexpr std::string_view kAltMarkAttribute = "BFAL";
inline constexpr std::string_view kAltFromPhoto = "photo"; // the photo's description
inline constexpr std::string_view kAltMade = "auto";       // the caption or the file name

// The alt text made from a picture's file name: without its extension, with "_"
// and "-" as blanks, collapsed ("Beach_Day_.jpg" gives "Beach Day").
std::string FileNameAltText(std::string_view fileName);

// A photo's description as alt text: UTF-8 (other bytes read as Windows-1252, as
// IPTC captions of older programs are), on one line.
std::string DescriptionAltText(std::string_view description);

// The caption beside the picture in a fixed block: the block's first heading, else
// the text of its first cell that holds text and no picture slot. Nothing when the
// block has neither.
std::optional<std::string> BlockCaption(const Node& block);

} // namespace brimfold::page
