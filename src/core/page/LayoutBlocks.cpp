/*
 * Turns the key in a page's layout marker into HTML that can be pasted into the page.
 * LoadLayoutBlock drives the work: LocateBlockFile picks the file, ParseLayoutBlockFile splits its
 * text into HTML and support file names, TagsBalance and the slot check judge the HTML, and
 * CopySupportFiles runs last. That order matters, since a block that is refused then leaves
 * nothing behind in the image folder. No state is kept between calls, so the files are read again
 * for each block.
 */
#include "page/LayoutBlocks.h"

#include "base/FileIo.h"
#include "page/DomNode.h"
#include "page/MarkupText.h"
#include "page/PageFormat.h"
#include "page/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <system_error>

namespace brimfold::page {

namespace fs = std::filesystem;

namespace {

// The result is a view into the caller's text, so it must be copied before that text goes away, as
// ParseLayoutBlockFile does.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A support-file name as a path inside the content folder; nothing when it
// would reach outside it.
std::optional<fs::path> InsideContent(std::string name) {
  // One kind of separator first, so that the tests below also see through "..\x.gif" where a
  // backslash is an ordinary character.
  std::replace(name.begin(), name.end(), '\\', '/');
  // The colon test catches drive forms such as "C:x.gif": Windows does not count that as absolute,
  // yet appending it to a folder can replace the folder.
  if (name.empty() || name.front() == '/' || (name.size() > 1 && name[1] == ':')) return std::nullopt;
  // Normalizing folds inner "..": "a/../b.gif" becomes "b.gif" and "a/../../b.gif" becomes
  // "../b.gif". A climb out of the folder therefore shows in the first component, the only one
  // tested below.
  fs::path relative = fs::path(name).lexically_normal();
  if (relative.empty() || !relative.has_filename()) return std::nullopt;
  if (relative.begin() != relative.end() && *relative.begin() == "..") return std::nullopt;
  return relative;
}

// Whether every tag of a block is closed by its ">" and every element the block opens
// it also closes, in order: a block is pasted into a page as text, so one that
// leaves an element open or closes one it never opened takes the page's own markup
// apart (or swallows its layout marker). End tags that HTML lets a writer leave out
// (cells, rows, paragraphs, list items) may be missing.
bool TagsBalance(std::string_view html) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                               "link", "meta", "param", "source", "track", "wbr"};
  static constexpr std::string_view kOptionalEnd[] = {"p", "li", "dt", "dd", "td", "th", "tr", "tbody", "thead",
                                                      "tfoot", "option", "colgroup", "caption"};
  auto isOneOf = [](std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  // Names of the elements still open, innermost last.
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    // Comments are stepped over whole, as quotes and angle brackets inside them are not markup.
    if (html.substr(at, 4) == "<!--") {
      std::size_t end = html.find("-->", at + 4);
      if (end == std::string_view::npos) return false;
      at = end + 3;
      continue;
    }
    // The tag ends at the first ">" outside a quoted attribute value.
    std::size_t end = at + 1;
    // Holds the quote character that opened the current attribute value, 0 outside one. In <img
    // alt="a > b"> the first ">" is passed over and the second ends the tag.
    char quote = 0;
    for (; end < html.size(); ++end) {
      const char c = html[end];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        // A new tag starts before this one was closed, as in "<b <i>".
        return false;
      }
    }
    if (end >= html.size()) return false;
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    std::size_t length = 0;
    while (length < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[length])) != 0)) ++length;
    if (length == 0) continue; // "<!DOCTYPE", "<?...": no element
    const std::string name = ToLowerAscii(tag.substr(0, length));
    if (isOneOf(name, kVoid)) continue;
    if (!closing) {
      if (!tag.ends_with("/")) open.push_back(name);
      continue;
    }
    // Searched from the innermost element outward. In "<table><tr><td></table>" the match is
    // "table", and "td" and "tr" on the way may lack their end tags; in "<div><b></div>" the "b"
    // may not, so the block fails.
    auto match = std::find(open.rbegin(), open.rend(), name);
    if (match == open.rend()) return false;
    // What it closes on the way must be elements whose end may be left out.
    for (auto it = open.rbegin(); it != match; ++it)
      if (!isOneOf(*it, kOptionalEnd)) return false;
    // A reverse iterator's base() is one place further on, so next(match).base() is the matched
    // element itself: it goes together with everything opened after it.
    open.erase(std::next(match).base(), open.end());
  }
  // What is still open at the end of the block must be allowed to lack its end tag too.
  return std::all_of(open.begin(), open.end(), [&](const std::string& name) { return isOneOf(name, kOptionalEnd); });
}

} // namespace

// Reads line by line; a keyword counts anywhere in its line, and the whole line is then dropped.
// The support list may stand before or after the block. Once a block has ended, blockDone keeps a
// second one from being added to it.
std::optional<LayoutBlockFile> ParseLayoutBlockFile(std::string_view text) {
  enum class State { Outside, Block, Support } state = State::Outside;
  LayoutBlockFile file;
  std::string block;
  bool blockDone = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    // A last line without "\n" runs to the end of the text, so pos moves forward on each pass.
    std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(pos, next - pos);
    pos = next;
    switch (state) {
    case State::Outside:
      if (!blockDone && line.find("BK_BEGIN_BLOCK") != std::string_view::npos)
        state = State::Block;
      else if (line.find("BEGIN_SUPPORT_FILES") != std::string_view::npos)
        state = State::Support;
      break;
    case State::Block:
      if (line.find("BK_END_BLOCK") != std::string_view::npos) {
        state = State::Outside;
        blockDone = true;
      } else {
        block += line;
      }
      break;
    case State::Support:
      if (line.find("END_SUPPORT_FILES") != std::string_view::npos) {
        state = State::Outside;
      } else {
        std::string_view name = Trim(line);
        if (!name.empty()) file.supportFiles.emplace_back(name);
      }
      break;
    }
  }
  // Also reached when a block was begun but its end line never came; the lines gathered so far are
  // discarded.
  if (!blockDone) return std::nullopt;
  file.html = std::string(Trim(block));
  return file;
}

// The directory scan matters on file systems that tell case apart. If several names differ only in
// case and none is exact, the first in directory order wins, and that order is unspecified.
fs::path FindBlockFile(const fs::path& folder, std::string_view key) {
  std::string fileName = std::string(key) + ".HTM";
  fs::path exact = folder / fileName;
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact;
  // The error_code forms end the loop on a folder that is absent or unreadable, where the plain
  // ones would throw.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (EqualsIgnoringCase(it->path().filename().string(), fileName) && it->is_regular_file(ec)) return it->path();
  return exact;
}

// FindBlockFile returns a path even when it found nothing, so the user's file is tested again
// before it is preferred.
BlockFileLocation LocateBlockFile(const JSettings& settings, std::string_view key) {
  const fs::path user = FindBlockFile(settings.GetUserPlaceHolderDirectory(), key);
  std::error_code ec;
  if (fs::is_regular_file(user, ec)) return {user, user.parent_path()};
  return {FindBlockFile(settings.GetPlaceHolderDirectory(), key), settings.GetContentDir()};
}

void CopySupportFiles(const std::vector<std::string>& supportFiles, const fs::path& contentDir,
                      const fs::path& imageFolder) {
  for (const std::string& name : supportFiles) {
    auto relative = InsideContent(name);
    if (!relative) continue;
    // Only the last component is kept: "pics/a.gif" lands as "a.gif". Of two listed files with the
    // same last name, the first one copied stays.
    fs::path target = imageFolder / relative->filename();
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::copy_file(contentDir / *relative, target, ec);
  }
}

std::optional<std::string> LoadLayoutBlock(std::string_view markerName, const fs::path& imageFolder,
                                           const JSettings& settings, Prompter& prompter, SlotCheck slot) {
  std::string key = MarkerKey(markerName);
  // The key comes from a comment in the page: it names a file in the block
  // folder and never a path elsewhere.
  bool plainName = key.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
  // A key with a separator or NUL is never looked up on disk; its path is built just to name the
  // file in the message. The explicit length 3 above is needed because a plain literal would end
  // at its NUL.
  const BlockFileLocation location = plainName ? LocateBlockFile(settings, key)
                                               : BlockFileLocation{fs::path(settings.GetPlaceHolderDirectory()) /
                                                                       (key + ".HTM"), {}};
  const fs::path& path = location.file;
  std::optional<std::string> bytes = plainName ? ReadWholeFile(path) : std::nullopt;
  std::optional<std::string> text = bytes ? DecodePageBytes(*bytes) : std::nullopt;
  // Covers a refused key, an unreadable file and bytes that cannot be decoded, with one message
  // for all three.
  if (!text) {
    prompter.Message("Error: Unable to open : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  }
  auto refuse = [&](const char* why) {
    prompter.Message(std::string("Error: The layout block file ") + why + " : " + path.string(), MessageIcon::Error);
    return std::nullopt;
  };
  std::optional<LayoutBlockFile> file = ParseLayoutBlockFile(*text);
  // The parser gives one answer for several faults, so the text is looked at again, broadest fault
  // first. What remains for "is incomplete" is a begin keyword without a completed block.
  if (!file) {
    if (Trim(*text).empty()) return refuse("is empty");
    if (text->find("BK_BEGIN_BLOCK") == std::string::npos) return refuse("has no BK_BEGIN_BLOCK line");
    return refuse("is incomplete");
  }
  if (!TagsBalance(file->html)) return refuse("has unbalanced tags");
  if (slot == SlotCheck::Required && !ContainsAttributeText(file->html, "BFID", "PH") &&
      file->html.find(kItemMarkerPrefix) == std::string::npos)
    return refuse("has no picture slot");
  // A support file that cannot be copied does not fail the load; the HTML is returned all the
  // same.
  CopySupportFiles(file->supportFiles, location.supportFolder, imageFolder);
  return file->html;
}

} // namespace brimfold::page
