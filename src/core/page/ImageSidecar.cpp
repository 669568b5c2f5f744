/*
 * Converts image records to comma-separated text lines and back, and stores them in a file beside
 * the page. Writing formats all lines into one text and replaces the file in one go; reading loads
 * the file, cuts it into lines and parses each. Formatter and parser depend on the same field
 * order, so a change to one needs the same change in the other. Parsing a text tolerates malformed
 * lines and counts them, whereas reading a file rejects it if there is even one.
 */
#include "page/ImageSidecar.h"

#include "base/FileIo.h"

#include <charconv>
#include <cmath>

namespace brimfold::page {

namespace {

// Pads to two decimals without rounding: 1 becomes "1", then "1." and "1.00"; 0.5 becomes "0.50";
// 0.365625 stays as it is.
std::string FormatFactor(float value) {
  // Shortest fixed notation that reads back as the same float; pages written with
  // two decimals (0.37 for 0.365625) came back a few pixels off.
  char buffer[64];
  // Called without a precision, to_chars gives the shortest text that reads back exactly. Any
  // finite float in fixed notation fits the 64 characters.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  std::size_t point = text.find('.');
  if (point == std::string::npos) {
    point = text.size();
    text += '.';
  }
  if (text.size() - point - 1 < 2) text.append(2 - (text.size() - point - 1), '0');
  return text;
}

// The whole field must be a number: "12px", an empty field or a value out of range for T fails.
// from_chars does not accept a leading "+", so it is removed first.
template <typename T> bool ReadNumber(std::string_view text, T& value) {
  if (text.starts_with('+')) text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

std::string FormatSidecarLine(const SidecarLine& line) {
  std::string out = line.fileName + "," + line.path;
  for (float f : line.factors) out += "," + FormatFactor(f);
  for (int n : line.numbers) out += "," + std::to_string(n);
  out += '\n';
  return out;
}

// Works from the right because the path may hold commas. In
// "cat.jpg,C:/a,b/cat.jpg,0.50,1.00,1,2,3,4,5" the last seven commas split off the numbers, and
// the first remaining comma separates "cat.jpg" from "C:/a,b/cat.jpg".
std::optional<SidecarLine> ParseSidecarLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  SidecarLine line;
  // The seven numbers are the last fields; what is left is name and path.
  std::array<std::string_view, 7> fields;
  // Counts from 7 to 1 and uses i - 1, since an unsigned index could not go below 0 to end the
  // loop.
  for (std::size_t i = fields.size(); i > 0; --i) {
    std::size_t comma = text.rfind(',');
    if (comma == std::string_view::npos) return std::nullopt;
    fields[i - 1] = text.substr(comma + 1);
    text = text.substr(0, comma);
  }
  std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  line.fileName = std::string(text.substr(0, comma));
  line.path = std::string(text.substr(comma + 1));
  // from_chars also reads "inf" and "nan", so factors are checked to be finite.
  for (std::size_t i = 0; i < 2; ++i)
    if (!ReadNumber(fields[i], line.factors[i]) || !std::isfinite(line.factors[i])) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i)
    if (!ReadNumber(fields[i + 2], line.numbers[i])) return std::nullopt;
  return line;
}

std::filesystem::path SidecarPath(const std::filesystem::path& pagePath) {
  std::filesystem::path p = pagePath;
  // Only the last extension changes: "home.old.htm" gives "home.old.inf".
  p.replace_extension(".inf");
  return p;
}

SidecarContents ParseImageSidecar(std::string_view text) {
  SidecarContents contents;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view raw = text.substr(pos, next - pos);
    pos = next;
    // Lines with nothing but line-end characters are not counted as malformed; a line of blanks
    // is.
    if (raw.find_first_not_of("\r\n") == std::string_view::npos) continue;
    if (auto line = ParseSidecarLine(raw))
      contents.lines.push_back(std::move(*line));
    else
      ++contents.malformed;
  }
  return contents;
}

std::optional<std::vector<SidecarLine>> ReadImageSidecar(const std::filesystem::path& path) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  SidecarContents contents = ParseImageSidecar(*text);
  if (contents.malformed > 0) return std::nullopt;
  // The move is explicit because a member of a local object would otherwise be copied on return.
  return std::move(contents.lines);
}

// An empty list writes an empty text, which parses back to an empty list.
bool WriteImageSidecar(const std::filesystem::path& path, const std::vector<SidecarLine>& lines) {
  std::string text;
  for (const SidecarLine& line : lines) text += FormatSidecarLine(line);
  return WriteFileAtomically(path, text);
}

} // namespace brimfold::page
