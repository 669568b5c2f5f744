#pragma once

#include "page/DomNode.h"

#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

// An element's inline style read and written one property at a time, as the
// engine's style object does: property names ignore case, other properties stay.
std::optional<std::string> GetStyleValue(const Node& element, std::string_view property);
void SetStyleValue(Node& element, std::string_view property, const std::string& value);
void RemoveStyleValue(Node& element, std::string_view property);
// Gives an element a size in pixels in both places a page keeps it: the style's
// height and width ("%dpx") and the width and height attributes.
void SetPixelSize(Node& element, int width, int height);

} // namespace brimfold::page
