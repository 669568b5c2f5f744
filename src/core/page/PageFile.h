#pragma once

#include "base/Prompter.h"
#include "page/DomDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold::page {

// Reads a page file into a document (see DecodePageBytes for the encoding).
// A file that cannot be read gives "Error: Unable to open : " + path, a file
// that is not HTML text (binary data) "Error: The file is not an HTML page : "
// + path; both through `prompter`, and nothing is returned.
// A page whose elements nest deeper than kMaxPageDepth is refused before it is
// parsed (parsing time grows with the square of the depth): "Error: The page " +
// path + " nests its elements too deeply to be opened.".
std::optional<Document> ReadPageFile(const std::filesystem::path& path, Prompter& prompter);
// The checks and messages of ReadPageFile without the parse: the page's text, or
// nothing once the user has been told why the file cannot be opened.
std::optional<std::string> ReadPageText(const std::filesystem::path& path, Prompter& prompter);

inline constexpr std::size_t kMaxPageDepth = 4000;
// How deep the tags of `html` nest elements, read from the tags alone without
// parsing: end tags close, void, self-closing and implicitly closed elements (p, li,
// td, ...) do not nest, raw text (script, style, ...) and comments are skipped. The
// count stops once it passes `stopAbove`.
std::size_t TagNestingDepth(std::string_view html, std::size_t stopAbove);

// Makes the document declare UTF-8: every meta charset and every Content-Type
// meta is set to UTF-8; when there is neither, a Content-Type meta is added as
// the head's first child.
void DeclareUtf8(Document& doc);

// Writes the document as UTF-8, declaring it (DeclareUtf8), replacing the file
// atomically. On failure "Error: Unable to save file to " + path and false.
[[nodiscard]] bool WritePageFile(Document& doc, const std::filesystem::path& path, Prompter& prompter);

} // namespace brimfold::page
