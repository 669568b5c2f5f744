/*
 * Turns a title or path into a usable file name by trimming its end, rewriting characters after
 * the last slash and settling the extension.
 */
#include "document/SaveAsName.h"

#include <cctype>

namespace brimfold {

namespace {

bool EndsAt(const std::string& name, std::string_view suffix) {
  std::size_t at = name.find(suffix);
  return at != std::string::npos && at + suffix.size() == name.size();
}

} // namespace

std::string MakeSaveAsName(std::string_view name) {
  std::string result(name);
  while (!result.empty() && std::isspace(static_cast<unsigned char>(result.back())))
    result.pop_back();
  std::size_t slash = result.find_last_of('/');
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < result.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(result[i]);
    if ((std::isspace(c) || std::ispunct(c)) && c != '.' && c != '-')
      result[i] = '_';
  }
  // Just the first occurrence counts, so "a.htm.htm" (found at 1, ending at 5 of 9) gets another
  // ".htm".
  bool hasExtension = result.find(".html") != std::string::npos ? EndsAt(result, ".html") : EndsAt(result, ".htm");
  if (!hasExtension)
    result += ".htm";
  return result;
}

} // namespace brimfold
