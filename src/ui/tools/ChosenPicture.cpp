/*
 * Refuses TIFF pictures by file name alone, without opening the file.
 */
#include "ChosenPicture.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace brimfold::ui {

bool AcceptChosenPicture(std::string_view choice, Prompter& prompter) {
  while (!choice.empty() && std::isspace(static_cast<unsigned char>(choice.back()))) choice.remove_suffix(1);
  const auto dot = choice.rfind('.');
  if (dot == std::string_view::npos) return true;
  // Only the last extension counts: "a.TIFF " gives "tiff" and is refused, "a.tif.png" gives "png"
  // and passes, and so does a name without a dot.
  std::string extension(choice.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != "tif" && extension != "tiff") return true;
  prompter.Message(kTiffRefused, MessageIcon::Warning);
  return false;
}

} // namespace brimfold::ui
