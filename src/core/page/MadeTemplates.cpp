/*
 * Keeps a text file of template paths and builds a gallery page from it. Read parses that file,
 * and List, Contains and Add all go through it, so nothing is cached and each call sees the list
 * as it is on disk. TemplateGalleryPage takes the existing entries from List, has
 * GalleryWithMadeTemplates add a card for each to the installed gallery's text, and writes the
 * result to the user's cache. Whatever fails on the way, it falls back to the installed page.
 */
#include "page/MadeTemplates.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/UserFolders.h"
#include "images/ImageRecord.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/TextEncoding.h"

#include <algorithm>
#include <system_error>

namespace brimfold::page {
namespace fs = std::filesystem;

namespace {

// Brings different spellings of one file to the same path, so they can be compared with "==". The
// weak form also accepts a file that no longer exists, which a listed template may be; on an error
// the path is tidied by its text alone.
fs::path Normal(const fs::path& file) {
  std::error_code ec;
  fs::path normal = fs::weakly_canonical(fs::absolute(file, ec), ec);
  return ec ? fs::absolute(file).lexically_normal() : normal;
}

// Attributes are set in the order given; an empty text adds no child, so an "img" stays without
// content.
std::unique_ptr<Node> Element(std::string tag, std::initializer_list<std::pair<const char*, std::string>> attributes,
                              std::string text = {}) {
  auto element = Node::MakeElement(std::move(tag));
  for (const auto& [name, value] : attributes)
    element->SetAttribute(name, value);
  if (!text.empty())
    element->AppendChild(Node::MakeText(std::move(text)));
  return element;
}

// The picture a card shows: the first of the template's own pictures, its
// placeholder when it has no other; nothing without a picture folder.
std::optional<fs::path> CardPicture(const fs::path& file) {
  // The picture folder lies beside the template and bears its name without extension: "x/Trip.htm"
  // has "x/Trip".
  const fs::path folder = file.parent_path() / file.stem();
  std::vector<fs::path> pictures;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string extension = ToLowerAscii(it->path().extension().string());
    if (extension == ".jpg" || extension == ".png" || extension == ".gif")
      pictures.push_back(it->path());
  }
  // False sorts before true, so ordinary pictures come ahead of placeholders, and the path decides
  // among equals. Directory order is unspecified; without the sort a card could change its picture
  // from one run to the next.
  std::sort(pictures.begin(), pictures.end(), [](const fs::path& a, const fs::path& b) {
    return std::pair(IsPlaceholderPictureName(a.filename().string()), a) <
           std::pair(IsPlaceholderPictureName(b.filename().string()), b);
  });
  if (pictures.empty())
    return std::nullopt;
  return pictures.front();
}

// A card of the gallery's kind: a picture of the template, its name, and where it lives.
std::unique_ptr<Node> Card(const fs::path& file) {
  std::string name = file.stem().string();
  // "Trip_Converted" is shown as "Trip". The size must be strictly larger, so a file called just
  // "_Converted" keeps a visible name.
  constexpr std::string_view kMade = "_Converted";
  if (name.size() > kMade.size() && name.ends_with(kMade))
    name.resize(name.size() - kMade.size());
  auto card = Element("a", {{"class", "card"}, {"style", "width:200px;"}, {"href", PathToPageAddress(file.string())},
                            {"title", file.string()}});
  if (std::optional<fs::path> picture = CardPicture(file))
    card->AppendChild(Element("img", {{"src", PathToPageAddress(picture->string())},
                                      {"width", "200"},
                                      {"height", "150"},
                                      {"style", "object-fit:cover"},
                                      {"alt", ""}}));
  card->AppendChild(Element("span", {{"class", "name"}}, name));
  card->AppendChild(Element("span", {{"class", "desc"}}, "Made from your page, in " + file.parent_path().string()));
  return card;
}

} // namespace

// A list that cannot be read counts as empty. Blank lines and relative paths are dropped, since a
// relative one would depend on the current folder.
std::vector<fs::path> MadeTemplates::Read() const {
  std::vector<fs::path> files;
  std::optional<std::string> text = ReadWholeFile(m_settings.GetMadeTemplateList());
  if (!text)
    return files;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos)
      end = text->size();
    std::string line = text->substr(start, end - start);
    // For a last line without "\n" this goes past the end of the text, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && fs::path(line).is_absolute())
      files.emplace_back(line);
  }
  return files;
}

// Filters the result only; entries whose file is gone stay in the list file until Add writes it
// again.
std::vector<fs::path> MadeTemplates::List() const {
  std::vector<fs::path> existing;
  for (const fs::path& file : Read()) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec))
      existing.push_back(file);
  }
  return existing;
}

// Asks Read and not List, so a listed template still counts while its file is missing.
bool MadeTemplates::Contains(const fs::path& file) const {
  const fs::path wanted = Normal(file);
  const std::vector<fs::path> listed = Read();
  return std::any_of(listed.begin(), listed.end(), [&](const fs::path& made) { return Normal(made) == wanted; });
}

// The whole list is written anew, with the new path last. When the file is already listed nothing
// is written, and entries that are gone stay too.
bool MadeTemplates::Add(const fs::path& file) const {
  if (Contains(file))
    return true;
  std::string text;
  // Templates that are gone leave the list as it is written again.
  for (const fs::path& made : List())
    text += made.string() + "\n";
  text += Normal(file).string() + "\n";
  const fs::path list = m_settings.GetMadeTemplateList();
  std::error_code ec;
  // An error here needs no test of its own: without the folder the write below fails and gives
  // false.
  fs::create_directories(list.parent_path(), ec);
  return WriteFileAtomically(list, text);
}

bool IsTemplatePath(const JSettings& settings, const std::string& path) {
  // The folder test comes first because it needs no file access; Contains reads the list from
  // disk.
  return ContainsIgnoringCase(path, settings.GetTemplateDirectory()) || MadeTemplates(settings).Contains(path);
}

std::string GalleryWithMadeTemplates(std::string_view galleryText, const fs::path& galleryFolder,
                                     const std::vector<fs::path>& made) {
  Document doc = Document::Parse(galleryText);
  if (Node* head = doc.Head()) {
    // The slash makes the last folder part of the base. Relative to ".../toc" the link "a.htm"
    // would resolve to ".../a.htm", relative to ".../toc/" to ".../toc/a.htm". The element goes in
    // first because a base should stand ahead of the links it governs.
    std::string folder = PathToPageAddress(galleryFolder.string());
    if (!folder.ends_with('/'))
      folder += '/';
    head->InsertChild(0, Element("base", {{"href", folder}}));
  }
  Node* body = doc.Body();
  if (!body)
    return Serialize(doc);
  // The tree owns the new element; the pointer returned is used to fill it in place.
  Node* section = body->AppendChild(Element("div", {{"class", "wrap"}, {"id", "made-templates"}}));
  section->AppendChild(Element("h2", {}, "Your templates"));
  section->AppendChild(Element("p", {{"class", "desc"}},
                               "Templates you made from your own pages with Tools > Make a template from this page."));
  Node* cards = section->AppendChild(Element("div", {}));
  for (const fs::path& file : made)
    cards->AppendChild(Card(file));
  return Serialize(doc);
}

fs::path TemplateGalleryPage(const JSettings& settings) {
  const fs::path installed = settings.GetTemplateTOC();
  // List leaves out missing files, so no card is made for a template that is already gone.
  const std::vector<fs::path> made = MadeTemplates(settings).List();
  if (made.empty())
    return installed;
  std::optional<std::string> bytes = ReadWholeFile(installed);
  std::optional<std::string> text = bytes ? DecodePageBytes(*bytes) : std::nullopt;
  if (!text)
    return installed;
  // Named as the chooser's gallery pages are, so it shows it rather than choosing it.
  const fs::path page = UserCacheFolder() / "gallery" / "contents.htm";
  std::error_code ec;
  fs::create_directories(page.parent_path(), ec);
  // The copy lives in the cache folder, so it is given the installed page's folder as the base for
  // its relative links.
  if (!WriteFileAtomically(page, GalleryWithMadeTemplates(*text, installed.parent_path(), made)))
    return installed;
  return page;
}

} // namespace brimfold::page
