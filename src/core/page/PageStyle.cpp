/*
 * Edits an inline style by parsing the attribute into ordered name and value pairs, changing them
 * and writing the whole attribute back. Nothing is kept between calls: the element's attribute is
 * the only store, so each call sees the last one's result. A rewrite also evens out spacing and
 * drops pieces without a colon.
 */
#include "page/PageStyle.h"

#include <utility>
#include <vector>

namespace brimfold::page {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

using Declarations = std::vector<std::pair<std::string, std::string>>;

// Only the first colon of a piece divides it, so a value may hold colons. The pairs are copies,
// because the views point into the local style text.
Declarations Parse(const Node& element) {
  Declarations out;
  std::string style = element.GetAttribute("style").value_or("");
  std::string_view rest = style;
  while (!rest.empty()) {
    std::size_t end = rest.find(';');
    std::string_view item = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    out.emplace_back(std::string(Trim(item.substr(0, colon))), std::string(Trim(item.substr(colon + 1))));
  }
  return out;
}

void Write(Node& element, const Declarations& declarations) {
  // An empty list removes the attribute rather than leaving it blank; SlotOwnAttributes relies on
  // that.
  if (declarations.empty()) {
    element.RemoveAttribute("style");
    return;
  }
  std::string style;
  for (const auto& [name, value] : declarations) {
    if (!style.empty()) style += "; ";
    style += name + ": " + value;
  }
  element.SetAttribute("style", style);
}

} // namespace

std::optional<std::string> GetStyleValue(const Node& element, std::string_view property) {
  for (const auto& [name, value] : Parse(element))
    if (EqualsIgnoringCase(name, property)) return value;
  return std::nullopt;
}

void SetStyleValue(Node& element, std::string_view property, const std::string& value) {
  Declarations declarations = Parse(element);
  bool found = false;
  // Each repeat of the property gets the new value, so it does not matter which one a browser
  // applies. A new property goes last, leaving the others in order.
  for (auto& [name, old] : declarations)
    if (EqualsIgnoringCase(name, property)) {
      old = value;
      found = true;
    }
  if (!found) declarations.emplace_back(std::string(property), value);
  Write(element, declarations);
}

void RemoveStyleValue(Node& element, std::string_view property) {
  Declarations declarations = Parse(element);
  std::erase_if(declarations, [&](const auto& d) { return EqualsIgnoringCase(d.first, property); });
  // An element without a style is left untouched.
  if (element.HasAttribute("style")) Write(element, declarations);
}

void SetPixelSize(Node& element, int width, int height) {
  SetStyleValue(element, "height", std::to_string(height) + "px");
  SetStyleValue(element, "width", std::to_string(width) + "px");
  element.SetAttribute("width", std::to_string(width));
  element.SetAttribute("height", std::to_string(height));
}

} // namespace brimfold::page
