/*
 * Turns the page set with SetPage into a reusable template. The editing methods mark rows, tables
 * and cells of that page with sequence names, or swap its pictures for placeholder tables, and
 * return false when no page is set. Sequences numbered from 1 are also listed in m_records, whose
 * length supplies the next number. The marks go straight into the page, while the block files, the
 * template page and its entry among the made templates are written by SaveTemplate. Every save
 * ends in Reset, so records and name prefix last for one template.
 */
#include "tools/TemplateConverter.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/DomWriter.h"
#include "page/LayoutBlocks.h"
#include "page/MadeTemplates.h"
#include "page/MarkupText.h"
#include "page/PageFileRule.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <cctype>
#include <set>
#include <system_error>
#include <utility>

namespace brimfold::tools {

namespace {

namespace fs = std::filesystem;
using page::Node;
using page::PageSelection;

constexpr int kSnippetHeight = 224;

// A name made of the page's name: letters, digits and "-" stay, the rest becomes "_"
// (a marker's name loses its blanks, and a block file is named after it).
std::string SequencePrefix(const std::string& base) {
  std::string prefix;
  // Works byte by byte; the cast is needed because std::isalnum is undefined for negative values.
  // "My page (2)" becomes "My_page__2_".
  for (char c : base)
    prefix += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return prefix.empty() ? std::string("page") : prefix;
}

// One spelling for a path, with links resolved as far as the path exists, so that two routes to
// the same file compare equal. When the file system cannot answer, only "." and ".." are worked
// out, on the text of the path.
fs::path Normal(const fs::path& path) {
  std::error_code ec;
  fs::path normal = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : normal;
}

// The nearest ancestor of a tag, not the node itself.
Node* ParentTag(Node* node, std::string_view tag) {
  for (Node* up = node ? node->ParentElement() : nullptr; up; up = up->ParentElement())
    if (up->IsTag(tag)) return up;
  return nullptr;
}

// The first picture among the selected controls; null for a caret or text selection, even when the
// text has pictures in it.
Node* SelectedPicture(const PageSelection& selection) {
  if (selection.kind != PageSelection::Kind::Control) return nullptr;
  for (Node* node : selection.controls)
    if (node && node->IsTag("img")) return node;
  return nullptr;
}

std::vector<Node*> SelectedPictures(const PageSelection& selection) {
  std::vector<Node*> pictures;
  if (selection.kind == PageSelection::Kind::Control)
    for (Node* node : selection.controls)
      if (node && node->IsTag("img")) pictures.push_back(node);
  return pictures;
}

// The control the selection holds, else the element the caret or text is in.
Node* SelectedElement(const PageSelection& selection) {
  // An empty control selection gives null and does not fall back to the parent element.
  if (selection.kind == PageSelection::Kind::Control)
    return selection.controls.empty() ? nullptr : selection.controls.front();
  return selection.parent;
}

// The first table below `cell`.
Node* FirstTableIn(Node& cell) {
  Node* found = nullptr;
  // Once a table is found the callback no longer touches `found`, so a node visited later cannot
  // displace it. `cell` itself is left out, since the walk may hand it over too.
  page::WalkTree(cell, [&](Node& node) {
    if (found) return false;
    if (&node != &cell && node.IsTag("table")) found = &node;
    return !found;
  });
  return found;
}

// One progress run of one step around an operation.
template <typename Work> bool WithProgress(Progress& progress, const std::string& text, Work&& work) {
  // The run is closed before the result goes back, so whatever the caller does next happens
  // outside it.
  progress.Start(1, text);
  bool done = work();
  progress.Step();
  progress.End();
  return done;
}

} // namespace

const char* JHTMLConvert::SnippetLabel(Snippet kind) {
  switch (kind) {
  case Snippet::BasicTable: return "Basic Table, Fit to width, NOT A REPEAT SEQUENCE";
  case Snippet::RepeatSpaceAtBottom: return "Repeat Sequence Table, space at bottom";
  case Snippet::RepeatFitToWidth: return "Repeat Sequence Table, Fit to Width";
  }
  return "";
}

JHTMLConvert::JHTMLConvert(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress)
    : m_settings(settings), m_images(images), m_prompter(prompter), m_progress(progress) {}

void JHTMLConvert::SetPage(page::JHtmlPage* page) {
  SetPage(page, page ? page->PagePath() : fs::path());
}

// Changes only the page and its file. Records and a prefix already chosen stay until Reset.
void JHTMLConvert::SetPage(page::JHtmlPage* page, fs::path pageFile) {
  m_page = page;
  m_pageFile = std::move(pageFile);
}

bool JHTMLConvert::AskYes(const std::string& text) {
  return m_prompter.Ask(text, AskButtons::YesNo) == Answer::Yes;
}

void JHTMLConvert::Error(const std::string& text) { m_prompter.Message(text, MessageIcon::Error); }

// The first line of each block file, naming the template it belongs to. PrefixTaken compares it as
// plain text with the start of existing files, so any change to this format makes block files
// already on disk count as another template's.
std::string JHTMLConvert::OwnerLine(const fs::path& templatePath) {
  return "<!--***Template: " + Normal(templatePath).string() + "***-->";
}

// Tells whether a block file of another template already uses names that start with this prefix
// and "_". The user's folder and the install's are both searched, ignoring case.
bool JHTMLConvert::PrefixTaken(const std::string& prefix) const {
  const std::string start = prefix + "_";
  // Without a page file there is no owner to compare with, so any file with a matching name then
  // counts as taken.
  const std::string owner = m_pageFile.empty() ? std::string() : OwnerLine(ConvertedPath(m_pageFile));
  auto taken = [&](const fs::path& folder, bool ours) {
    std::error_code ec;
    // The error code makes a folder that is absent or cannot be listed end the loop, which counts
    // as holding no such names.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!StartsWithIgnoringCase(it->path().filename().string(), start))
        continue;
      // A block file of this same template is written over when it is made again.
      std::optional<std::string> text = ours ? ReadWholeFile(it->path()) : std::nullopt;
      // Only in the user's folder is the text read. In the install's folder `text` stays empty, so
      // a matching name there is enough to refuse the prefix.
      if (!text || owner.empty() || !text->starts_with(owner + "\n"))
        return true;
    }
    return false;
  };
  return taken(m_settings.GetUserPlaceHolderDirectory(), true) || taken(m_settings.GetPlaceHolderDirectory(), false);
}

// Chosen at first use and kept until Reset, so that all sequences of a template share it. For a
// page "shop.htm" it is "shop"; when another template owns "shop_1.HTM", "shop2" is tried, then
// "shop3", until one is free.
const std::string& JHTMLConvert::Prefix() {
  if (m_prefix.empty()) {
    const std::string base = SequencePrefix(m_pageFile.empty() && m_page ? m_page->PagePath().stem().string()
                                                                        : m_pageFile.stem().string());
    m_prefix = base;
    for (int n = 2; PrefixTaken(m_prefix); ++n)
      m_prefix = base + std::to_string(n);
  }
  return m_prefix;
}

// With two records and the prefix "shop" this is "shop_3". The number is not reserved: until
// AddRecord runs, the next call gives the same name, so a definition that is given up leaves no
// gap.
std::string JHTMLConvert::NextName() { return Prefix() + "_" + std::to_string(m_records.size() + 1); }

std::vector<std::string> JHTMLConvert::SequenceNames() const {
  std::vector<std::string> names;
  for (const SequenceRecord& record : m_records) names.push_back(record.name);
  return names;
}

// A record holds either ready HTML or the place of an element. The element is kept as path and
// tag, not as a pointer, and RecordElement looks it up again when the block file is written, so
// edits made to it in between are included.
void JHTMLConvert::AddRecord(std::string name, std::string html, Node* element, bool internal, bool placeholder) {
  SequenceRecord record;
  record.name = std::move(name);
  record.html = std::move(html);
  if (element) {
    record.element = page::ElementPathOf(*element);
    record.elementTag = element->TagName();
  }
  record.internal = internal;
  record.placeholder = placeholder;
  m_records.push_back(std::move(record));
}

bool JHTMLConvert::SetDefaultFont(const PageSelection& selection) {
  if (!m_page) return false;
  return WithProgress(m_progress, "Setting font style for body",
                      [&] { return m_page->SetBodyFontFromSelection(selection); });
}

bool JHTMLConvert::ConvertToPixels(page::LayoutProbe& probe) {
  if (!m_page) return false;
  // The layout pass without re-applying designed sizes is exactly this: every
  // table pinned to its rendered width, every percentage cell size to its rendered pixels.
  return WithProgress(m_progress, "Converting percentage to pixels", [&] {
    m_page->LayoutPass(page::LayoutPassMode::KeepSizes, &probe);
    return true;
  });
}

bool JHTMLConvert::ReplaceImages(Snippet kind, const PageSelection& selection, page::LayoutProbe& probe) {
  std::vector<Node*> pictures = SelectedPictures(selection);
  if (!m_page || pictures.empty()) return false;
  // Asked only for the two kinds whose snippet has an alignment to fill in.
  std::string alignment;
  if (kind != Snippet::RepeatSpaceAtBottom)
    alignment = AskYes("Should TD vertical alignment be middle?") ? "middle" : "top";
  // Numbered as every repeatable sequence is, so the template's blocks follow one another.
  std::string name = kind == Snippet::BasicTable ? std::string() : NextName();
  // The slot shows the placeholder picture from the page's own folder, as a template's slots do.
  const std::string placeholderSource = "../../" + PlaceholderInPageFolder();
  std::string snippet;
  switch (kind) {
  case Snippet::BasicTable:
    snippet = std::string("<TABLE width=%WIDTH% height=%HEIGHT% BFH=%HEIGHT% BFW=%WIDTH% BFID=\"FX\">") + "<TBODY>" +
              "<TD align=center valign=" + alignment + "><IMG height=224 src=\"" + placeholderSource +
              "\" width=234 border=0 BFID=\"PH\">" + "</TD></TR></TBODY></TABLE>";
    break;
  case Snippet::RepeatSpaceAtBottom:
    snippet = "<table BFID=\"FX\" height=\"232\" width=\"236\" BFH=\"232\" BFW=\"236\" BFSQ=\"" + name +
              "\" align=\"center\"><tr><td align=\"center\"><p>" + "<img BFID=\"PH\" border=\"0\" src=\"" +
              placeholderSource + "\" width=\"234\" height=\"224\" ></p>&nbsp;</td> </tr> </table>";
    break;
  case Snippet::RepeatFitToWidth:
    snippet = "<table BFID=\"FX\" height=%HEIGHT% width=%WIDTH% BFH=%HEIGHT% BFW=%WIDTH% BFSQ=\"" + name +
              "\" align=\"center\"><tr><td align=\"center\" valign=\"" + alignment +
              "\"><img BFID=\"PH\" border=\"0\" src=\"" + placeholderSource +
              "\" width=\"234\" height=\"224\" ></td> </tr> </table>";
    break;
  }
  std::string recorded;
  // All pictures selected together share one sequence name. Three of them become three tables, but
  // only one record is added, holding the table made for the first.
  for (Node* picture : pictures) {
    // The fixed table fits the cell that held the picture.
    Node* cell = ParentTag(picture, "td");
    // A picture outside any table cell is measured by its parent element instead. A cell rendered
    // 240 pixels wide gives a table of 237.
    Node* measured = cell ? cell : picture->ParentElement();
    int width = (measured ? probe.RenderedWidth(*measured) : 0) - 3;
    std::string filled = snippet;
    page::ReplaceAll(filled, "%WIDTH%", std::to_string(width));
    page::ReplaceAll(filled, "%HEIGHT%", std::to_string(kSnippetHeight));
    if (recorded.empty()) recorded = filled;
    // The picture goes only after its table is in place; if the insertion fails, it stays on the
    // page.
    if (page::Document::InsertHtml(*picture, page::InsertPosition::BeforeBegin, filled)) picture->Remove();
  }
  m_page->Relink();
  m_page->SetDirty(true);
  // No element is passed, so the block file is written from the recorded HTML and later edits to
  // the table on the page do not reach it. The basic table has no sequence name and gets no
  // record.
  if (kind != Snippet::BasicTable) AddRecord(name, recorded, nullptr, false, true);
  return true;
}

bool JHTMLConvert::LockSelectedCell(const PageSelection& selection) {
  if (!m_page) return false;
  // The cell around a selected picture comes first. Otherwise the selected element is taken when
  // it is a cell itself, else the nearest cell around it.
  Node* cell = ParentTag(SelectedPicture(selection), "td");
  if (!cell) {
    Node* element = SelectedElement(selection);
    cell = element && element->IsTag("td") ? element : ParentTag(element, "td");
  }
  if (!cell) return false;
  cell->SetAttribute("BFL", "1");
  m_page->SetDirty(true);
  return true;
}

// Starts from the nearest row around the selected picture or element and lets the user widen it
// with up to two questions. `how` tells the caller which choice was made and is set only when an
// element is returned.
Node* JHTMLConvert::ChooseSequenceElement(const PageSelection& selection, Chosen& how) {
  Node* row = nullptr;
  if (Node* picture = SelectedPicture(selection))
    row = ParentTag(picture, "tr");
  else if (Node* element = SelectedElement(selection))
    row = element->IsTag("tr") ? element : ParentTag(element, "tr");
  if (!row) {
    Error("Error, image does not have a parent row");
    return nullptr;
  }
  if (AskYes("Found first row, expand to outer row?")) {
    how = Chosen::OuterRow;
    while (Node* outer = ParentTag(row, "tr")) row = outer;
    return row;
  }
  if (AskYes("Expand to first table?")) {
    how = Chosen::Table;
    // The table is the nearest one around the first row. A row with no table around it is returned
    // itself, with `how` still Table.
    Node* table = ParentTag(row, "table");
    return table ? table : row;
  }
  how = Chosen::Row;
  return row;
}

// Names the chosen element with number 0 and adds no record. It therefore gets no block file, is
// not counted as repeatable and does not move the numbering on.
bool JHTMLConvert::DefineZeroSequence(const PageSelection& selection) {
  if (!m_page) return false;
  Chosen how = Chosen::Row;
  Node* element = ChooseSequenceElement(selection, how);
  if (!element) return false;
  element->SetAttribute("BFSQ", Prefix() + "_0");
  m_page->SetDirty(true);
  return true;
}

bool JHTMLConvert::DefineSequence(const PageSelection& selection) {
  if (!m_page) return false;
  Node* picture = SelectedPicture(selection);
  if (!picture) {
    Error("Error: No table or image selected");
    return false;
  }
  std::string name = NextName();
  Chosen how = Chosen::Row;
  Node* element = ChooseSequenceElement(selection, how);
  if (!element) return false;
  // Only a plain row is marked as a placeholder slot, "FX" on the row and "PH" on the picture. An
  // outer row or a whole table can hold more than the one picture, so it gets just the name.
  bool placeholder = how == Chosen::Row;
  if (placeholder) {
    page::SetBFID(*element, "FX");
    page::SetBFID(*picture, "PH");
  }
  // The attribute must be set before AddRecord takes the name by move. RecordElement later relies
  // on it to recognise the element. The HTML is left empty because it is read from the page at
  // save time.
  element->SetAttribute("BFSQ", name);
  AddRecord(std::move(name), {}, element, false, placeholder);
  m_page->SetDirty(true);
  return true;
}

bool JHTMLConvert::DefineInternalSequence(const PageSelection& selection) {
  if (!m_page) return false;
  Node* picture = SelectedPicture(selection);
  if (!picture) {
    Error("Error: No image selected");
    return false;
  }
  // Two elements are involved: the record points to the table, while the name goes on the cell
  // around it. RecordElement uses that cell to find the table again.
  Node* table = ParentTag(picture, "table");
  if (!table) {
    Error("Error: Image doesn't have a parent table");
    return false;
  }
  std::string name = NextName();
  if (Node* cell = ParentTag(table, "td")) cell->SetAttribute("BFSI", name);
  AddRecord(std::move(name), {}, table, true, false);
  m_page->SetDirty(true);
  return true;
}

// Gives another place on the page the name of a sequence already defined. No record is added, so
// the block file still comes from the element or HTML recorded first. The index counts as
// SequenceNames lists them.
bool JHTMLConvert::DefineSameAsSelected(std::optional<std::size_t> listIndex, const PageSelection& selection) {
  if (!m_page) return false;
  if (!listIndex || *listIndex >= m_records.size()) {
    Error("Error: No sequence in list box selected");
    return false;
  }
  Node* picture = SelectedPicture(selection);
  if (!picture) {
    Error("Error: no image selected");
    return false;
  }
  const SequenceRecord& record = m_records[*listIndex];
  Node* target = nullptr;
  // The name goes where the definition put it: on the cell around the table for an internal
  // sequence, otherwise on a row, here always the nearest one.
  if (record.internal) {
    Node* table = ParentTag(picture, "table");
    if (!table) {
      Error("Error: image does not have a parent table");
      return false;
    }
    target = ParentTag(table, "td");
  } else {
    target = ParentTag(picture, "tr");
  }
  // Nothing to carry the name: leave the picture as it is too.
  if (!target) return false;
  if (record.placeholder) page::SetBFID(*picture, "PH");
  target->SetAttribute(record.internal ? "BFSI" : "BFSQ", record.name);
  if (record.placeholder) page::SetBFID(*target, "FX");
  m_page->SetDirty(true);
  return true;
}

void JHTMLConvert::Reset() {
  m_records.clear();
  m_prefix.clear();
  m_savePath.clear();
}

// Copies the placeholder picture into the page's picture folder unless a file of that name is
// there already. A failed copy is reported, but the name is returned all the same. Needs a page to
// be set.
std::string JHTMLConvert::PlaceholderInPageFolder() {
  const fs::path source = m_settings.GetImagePlaceHolder();
  const fs::path folder = m_page->ImageFolderPath();
  const fs::path target = folder / source.filename();
  std::error_code ec;
  if (!fs::exists(target, ec)) {
    fs::create_directories(folder, ec);
    if (!CopyFileAtomically(source, target, FileSync::Skip))
      Error("Error: Unable to save file to " + target.string());
  }
  return source.filename().string();
}

// "shop.htm" gives "shop_Converted.htm" in the same folder.
std::filesystem::path JHTMLConvert::ConvertedPath(const std::filesystem::path& pagePath) {
  return pagePath.parent_path() /
         (pagePath.stem().string() + "_Converted" + pagePath.extension().string());
}

// Finds pictures by searching the text for ".png" and then ".jpg", not by parsing tags, so the
// result lists all PNG references before the JPG ones.
std::vector<std::string> JHTMLConvert::SupportReferences(std::string_view html) {
  std::vector<std::string> references;
  std::set<std::string> names;
  for (std::string_view extension : {std::string_view(".png"), std::string_view(".jpg")}) {
    for (std::size_t pos = html.find(extension); pos != std::string_view::npos;
         pos = html.find(extension, pos + extension.size())) {
      // A reference runs from the last blank, quote or "=" before the extension to the next blank
      // or quote after it. A query such as "a.png?v=2" therefore stays attached, and
      // CopySupportFiles cuts it off.
      std::size_t begin = html.find_last_of(" \"=", pos);
      begin = begin == std::string_view::npos ? 0 : begin + 1;
      std::size_t end = html.find_first_of(" \"", pos + extension.size());
      if (end == std::string_view::npos) end = html.size();
      std::string reference(html.substr(begin, end - begin));
      static constexpr std::string_view kContent = "//content//";
      // Drops everything up to and including the marker, and then each "../": "../../pics/a.png"
      // becomes "pics/a.png".
      if (std::size_t cut = reference.find(kContent); cut != std::string::npos)
        reference.erase(0, cut + kContent.size());
      page::ReplaceAll(reference, "../", "");
      std::string name = FileNameOf(reference);
      // The shared placeholder pictures come with every install.
      if (extension == ".jpg" && IsPlaceholderPictureName(name))
        continue;
      // Duplicates are judged by file name alone, because the files all land in one folder; of two
      // pictures with the same name in different folders, the first found is kept.
      if (!names.insert(name).second) continue;
      references.push_back(std::move(reference));
    }
  }
  return references;
}

std::string JHTMLConvert::BlockFileText(std::string_view html, const std::optional<std::string>& nextLayout,
                                        const std::vector<std::string>& supportFiles) {
  std::string text = "<!--***BK_BEGIN_BLOCK***--> <body>\t <table>\n";
  text += html;
  // Names the sequence whose block follows this one. Internal sequences pass nothing and get no
  // such line.
  if (nextLayout) text += "\n<!-- " + std::string(page::kLayoutMarkerPrefix) + *nextLayout + " -->\n";
  text += "\n<!--***BK_END_BLOCK***--> </table></body>\n";
  if (!supportFiles.empty()) {
    text += "<!--***BEGIN_SUPPORT_FILES***-->\n";
    for (const std::string& file : supportFiles) text += file + "\n";
    text += "<!--***END_SUPPORT_FILES***-->\n";
  }
  page::ReplaceAll(text, "vAlign=center", "vAlign=middle");
  return text;
}

// Resolves a relative path against the page's folder, then tries the page's picture folder by file
// name. The result may still not exist, so callers test it before copying.
fs::path JHTMLConvert::PictureFile(const std::string& path) const {
  const fs::path pageFolder = m_page->PagePath().parent_path();
  fs::path file = path;
  if (!file.is_absolute()) file = pageFolder / file;
  std::error_code ec;
  // After a relink the page's pictures are all in its picture folder.
  if (!fs::is_regular_file(file, ec)) file = m_page->ImageFolderPath() / file.filename();
  return file;
}

// Copies the pictures the HTML refers to and returns one line for each, such as "shop/a.png",
// relative to the block folder. A picture that is missing, refused by MayTakeIntoPage or not
// copied is left out of the list.
std::vector<std::string> JHTMLConvert::CopySupportFiles(std::string_view html, const fs::path& blockFolder) {
  // Below the user's block folder, in a folder of this template's sequences.
  const fs::path folder = blockFolder / Prefix();
  const fs::path pageFolder = m_page->PagePath().parent_path();
  std::vector<std::string> lines;
  for (const std::string& reference : SupportReferences(html)) {
    const fs::path source = PictureFile(page::AddressToPath(reference.substr(0, reference.find_first_of("?#"))));
    std::error_code ec;
    if (!page::MayTakeIntoPage(source, pageFolder) || !fs::is_regular_file(source, ec)) continue;
    fs::create_directories(folder, ec);
    const fs::path target = folder / source.filename();
    // A picture that already lies in the target folder is not copied onto itself, but is still
    // listed.
    if (Normal(source) != Normal(target) && !CopyFileAtomically(source, target, FileSync::Skip)) continue;
    lines.push_back(Prefix() + "/" + source.filename().string());
  }
  return lines;
}

// Needs a record that was made from an element, since its path is read without a test.
Node* JHTMLConvert::RecordElement(const SequenceRecord& record) const {
  const page::Document& doc = m_page->Doc();
  // An internal sequence's table does not carry the name, so at the stored path only its tag can
  // be checked. Other elements must also hold the record's name.
  auto fits = [&](const Node* node) {
    return node && node->IsTag(record.elementTag) && (record.internal || page::GetBFSQ(*node) == record.name);
  };
  if (Node* node = page::ElementAtPath(doc, *record.element); fits(node)) return node;
  // The page changed shape before the element: find it again by the name it carries.
  for (Node* node : doc.AllElements()) {
    if (!record.internal && fits(node)) return node;
    // For an internal sequence the cell with the name leads to the first table inside it.
    if (record.internal && node->IsTag("td") && page::GetBFSI(*node) == record.name)
      if (Node* table = FirstTableIn(*node)) return table;
  }
  return nullptr;
}

bool JHTMLConvert::WriteBlockFiles(const fs::path& templatePath) {
  // The user's block folder: the install's is read-only once packaged.
  const fs::path folder = m_settings.GetUserPlaceHolderDirectory();
  std::error_code ec;
  fs::create_directories(folder, ec);
  bool written = true;
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const SequenceRecord& record = m_records[i];
    std::string html = record.html;
    if (record.element) {
      Node* element = RecordElement(record);
      if (!element) continue;
      html = page::OuterHtml(*element);
    }
    std::optional<std::string> next;
    if (!record.internal) {
      // The next repeatable sequence after this one, wrapping round; itself when alone.
      next = record.name;
      // With A and C repeatable and B internal between them, A names C as next and C wraps round
      // to A.
      for (std::size_t step = 1; step < m_records.size(); ++step) {
        const SequenceRecord& other = m_records[(i + step) % m_records.size()];
        if (!other.internal) {
          next = other.name;
          break;
        }
      }
    }
    // A template without one of its block files cannot grow: the save fails.
    const std::string text =
        OwnerLine(templatePath) + "\n" + BlockFileText(html, next, CopySupportFiles(html, folder));
    // The write stands before `written` in the condition, so the remaining files are still
    // attempted after one has failed, and that failure is kept.
    written = WriteFileAtomically(folder / (record.name + ".HTM"), text) && written;
  }
  return written;
}

bool JHTMLConvert::WriteTemplatePage(const fs::path& templatePath, const std::string& firstSequence,
                                     int repeatable) {
  // The template's own picture folder, named after it as a page's is, with every
  // picture it shows (its placeholders among them), taken as a save takes a page's.
  const fs::path folder = templatePath.parent_path() / templatePath.stem();
  const fs::path pageFolder = m_page->PagePath().parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Creating the folder may report an error or find it there already; what counts is whether it
  // exists now.
  if (!fs::is_directory(folder, ec)) return false;
  std::vector<std::string> files;
  m_page->CollectImageFiles(page::ImageSelection::Every, files);
  for (const std::string& file : files) {
    const fs::path source = PictureFile(file);
    // A picture that is missing or may not be taken is passed over, whereas a failed copy of one
    // that qualifies ends the save.
    if (!page::MayTakeIntoPage(source, pageFolder) || !fs::is_regular_file(source, ec)) continue;
    const fs::path target = folder / source.filename();
    if (Normal(source) != Normal(target) && !CopyFileAtomically(source, target, FileSync::Skip)) return false;
  }
  // The template is built on a second page parsed from the first one's text, so relinking to the
  // template's picture folder leaves the open page's addresses as they are.
  page::JHtmlPage copy(page::Document::Parse(page::Serialize(m_page->Doc())), templatePath, m_images, m_settings,
                       m_prompter, m_progress);
  copy.Relink("./" + EncodeAddress(templatePath.stem().string()));
  // The page as it stands holds every repeatable block once: that is its minimum.
  const std::string text = page::ApplyTemplateHead(page::Serialize(copy.Doc()), firstSequence, repeatable, repeatable);
  return WriteFileAtomically(templatePath, text);
}

std::optional<std::filesystem::path> JHTMLConvert::SaveTemplate() {
  // With no page set nothing is said; a page that has no file yet gets a message. Either way the
  // records and the prefix are dropped.
  if (!m_page || m_pageFile.empty()) {
    if (m_page) Error(kSaveThePageFirst);
    Reset();
    return std::nullopt;
  }
  m_progress.Start(1, "Saving");
  const fs::path savePath = ConvertedPath(m_pageFile);
  m_savePath = savePath.string();
  int repeatable = 0;
  for (const SequenceRecord& record : m_records)
    if (!record.internal) ++repeatable;
  std::string firstSequence = m_records.empty() ? std::string() : m_records.front().name;
  // The order matters: block files, then the template page, then its entry among the made
  // templates. Each step runs only when the one before succeeded, so a template is not listed
  // before its files are written.
  const bool blocksWritten = WriteBlockFiles(savePath);
  const bool saved = blocksWritten && WriteTemplatePage(savePath, firstSequence, repeatable) &&
                     page::MadeTemplates(m_settings).Add(savePath);
  if (!saved) Error("Error: Unable to save converted template : " + m_savePath);
  m_progress.Step();
  m_progress.End();
  if (saved)
    m_prompter.Message("The template " + savePath.filename().string() + " is saved beside your page, in " +
                           savePath.parent_path().string() +
                           ".\nTo make a page from it, choose File > Open Template and click it under "
                           "\"Your templates\".",
                       MessageIcon::Information);
  // Clears m_savePath as well, which is why the result is taken from the local path. The names
  // already set on the page stay there.
  Reset();
  return saved ? std::optional<std::filesystem::path>(savePath) : std::nullopt;
}

} // namespace brimfold::tools
