/*
 * Cleans the two parts of a server location, the root and the sub-folder, and joins them into one
 * path with backslashes.
 */
#include "publish/WebFolder.h"

namespace brimfold {
namespace {

constexpr std::string_view kBlanks = " \t\n";
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

std::string Slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/')
      c = '\\';
  return out;
}

void TrimRight(std::string& text, std::string_view chars) {
  std::size_t end = text.find_last_not_of(chars);
  text.erase(end == std::string::npos ? 0 : end + 1);
}

void TrimLeft(std::string& text, std::string_view chars) {
  std::size_t start = text.find_first_not_of(chars);
  text.erase(0, start == std::string::npos ? text.size() : start);
}

// Only the left side loses backslashes; one at the end stays.
std::string CleanSub(std::string text) {
  TrimRight(text, kWhiteSpace);
  TrimLeft(text, std::string(kBlanks) + "\\");
  return text;
}

} // namespace

std::string SanitizeFolderName(std::string_view name) {
  constexpr std::string_view kReplaced = " ~!@#$%^&*()=+{}[]><,'?:;`\"";
  std::string out(name);
  for (char& c : out)
    if (kReplaced.find(c) != std::string_view::npos)
      c = '_';
  return out;
}

// "/www/" becomes "\www", while "/" becomes "\" and is kept, since trimming would leave nothing of
// it.
std::string CleanLocationRoot(std::string_view root) {
  std::string out = Slashes(root);
  if (out != "\\")
    TrimRight(out, std::string(kBlanks) + "\\");
  return out;
}

std::string CleanProposedSubFolder(std::string_view sub) { return CleanSub(Slashes(sub)); }

// Spaces turn into "_" before the trimming, so " lamps" gives "_lamps"; tabs and line ends are not
// replaced and are trimmed.
std::string CleanTypedSubFolder(std::string_view typed) { return CleanSub(SanitizeFolderName(Slashes(typed))); }

std::string LocationTarget(std::string_view cleanRoot, std::string_view cleanSub) {
  std::string target(cleanRoot);
  if (cleanSub.empty())
    return target;
  // The root "\" already ends in the separator: with "shop" it gives "\shop", while "\www" gives
  // "\www\shop".
  if (target != "\\")
    target += '\\';
  target += cleanSub;
  return target;
}

} // namespace brimfold
