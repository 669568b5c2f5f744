// The install data that ships with the program: every template is a valid page,
// every name the program looks for is there, and every link resolves.
#include "TestEnvironment.h"
#include "page/PageMarkup.h"
#include "page/PlainText.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

// The static local is filled on the first call and then kept, so BuiltInstall() runs once per
// process and the tests in this file share one folder. They only read from it; a test that wrote
// there would change what the later ones see.
const fs::path& Install() {
  static const fs::path install = test::BuiltInstall();
  return install;
}

// The node must be an element, since the attributes are read from that member of the node's union.
// Gumbo compares attribute names without regard to case, so asking for "bfid" also finds BFID. A
// missing attribute and an empty one both come back as "", and callers treat the two alike.
std::string Attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
  return a ? a->value : "";
}

// The search starts at the parent, so a node never counts as its own ancestor. It ends at the
// root, whose parent is null.
bool HasAncestorTag(const GumboNode* node, GumboTag tag) {
  for (const GumboNode* p = node->parent; p; p = p->parent)
    if (p->type == GUMBO_NODE_ELEMENT && p->v.element.tag == tag)
      return true;
  return false;
}

// Everything a template must offer the page engine, gathered in one walk.
struct PageFacts {
  // Contents of the BFIM meta tags in page order; the template test reads the last one.
  std::vector<std::string> metaContents;
  // BFSQ values of the tables whose BFID contains FX; tables with an empty or absent BFSQ are left
  // out.
  std::vector<std::string> sequences;
  int placeholders = 0;
  std::vector<std::string> layoutMarkers; // keys after BFLD_
  std::vector<std::string> itemMarkers;   // keys after BFLI_
  // Stays true once a single marker has been found outside a table, whatever the later ones do.
  bool markerOutsideTable = false;
  // Addresses relative to the page, as written, with any query or fragment still on them.
  std::vector<std::string> localReferences;
};

// Visits the tree depth first in page order and adds to the same facts on each call. Comments are
// leaves and are handled before the element test. Nodes that are neither element nor document end
// the walk there, because the code below reads the union members of those two types.
void Walk(const GumboNode* node, PageFacts& facts) {
  if (node->type == GUMBO_NODE_COMMENT) {
    std::string text = node->v.text.text;
    // Spaces are removed everywhere, so "<!-- BFLD_A_1 -->" is read as "BFLD_A_1". Tabs and line
    // breaks stay and would become part of the key.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (const char* prefix : {"BFLD_", "BFLI_"}) {
      std::size_t at = text.find(prefix);
      if (at == std::string::npos)
        continue;
      // Both prefixes are five characters long, so the key starts at offset 5 and runs to the end
      // of the comment: "BFLD_A_1" gives "A_1". The fourth character, D or I, then picks the list.
      // A new prefix would have to keep both properties.
      std::string key = text.substr(at + 5);
      (prefix[3] == 'D' ? facts.layoutMarkers : facts.itemMarkers).push_back(key);
      facts.markerOutsideTable |= !HasAncestorTag(node, GUMBO_TAG_TABLE);
    }
    return;
  }
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
    return;
  if (node->type == GUMBO_NODE_ELEMENT) {
    GumboTag tag = node->v.element.tag;
    if (tag == GUMBO_TAG_META && Attribute(node, "name") == "BFIM")
      facts.metaContents.push_back(Attribute(node, "content"));
    // BFID is searched for FX rather than compared with it, so the attribute may hold other codes
    // as well. The placeholder test on images below works the same way with PH.
    if (tag == GUMBO_TAG_TABLE && Attribute(node, "bfid").find("FX") != std::string::npos &&
        !Attribute(node, "bfsq").empty())
      facts.sequences.push_back(Attribute(node, "bfsq"));
    if (tag == GUMBO_TAG_IMG && Attribute(node, "bfid").find("PH") != std::string::npos)
      ++facts.placeholders;
    for (const char* name : {"src", "href", "background"}) {
      std::string value = Attribute(node, name);
      // A colon is taken as the sign of a scheme such as http: or mailto:, and a leading # as a
      // jump within the page. Neither names a file that can be looked up, so only the remaining
      // addresses are kept.
      if (!value.empty() && value.find(':') == std::string::npos && value[0] != '#')
        facts.localReferences.push_back(value);
    }
  }
  // Document and element keep their children in different union members, so the type decides which
  // one may be read.
  const GumboVector& children =
      node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    Walk(static_cast<const GumboNode*>(children.data[i]), facts);
}

PageFacts ReadPage(const fs::path& file) {
  // Gumbo's tree keeps pointers into the text it parsed, so this string has to outlive the output.
  std::string html = TestEnvironment::ReadFile(file);
  GumboOutput* output = gumbo_parse(html.c_str());
  PageFacts facts;
  Walk(output->document, facts);
  // The facts hold copies of the strings, not pointers into the tree, so they remain valid after
  // it is freed.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return facts;
}

// The extension is compared exactly, dot and case included: ".htm" finds neither "A_1.HTM" nor
// "about.html". A folder that does not exist makes the iterator throw, which fails the test.
std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == extension)
      files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting makes the failures come out in the same order
  // on each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::stringstream in(text);
  for (std::string field; std::getline(in, field, separator);)
    fields.push_back(field);
  // getline yields no field after a final separator, so it is added here: "a,b," gives "a", "b"
  // and "". Without this a value with an empty last field would be counted one short. Empty text
  // gives no fields at all.
  if (!text.empty() && text.back() == separator)
    fields.emplace_back();
  return fields;
}

std::string Trim(std::string text) {
  const char* blanks = " \t\r\n";
  // For text of blanks only, the first search returns npos and everything is erased. The second
  // search then also returns npos, npos + 1 wraps to 0, and erasing from 0 in an empty string is
  // allowed.
  text.erase(0, text.find_first_not_of(blanks));
  text.erase(text.find_last_not_of(blanks) + 1);
  return text;
}

// Turns a layout name into the name of its block file without the extension: "BFLD_A_1" gives
// "A_1", and a name without the prefix is returned unchanged.
std::string BlockKey(const std::string& name) {
  std::size_t at = name.find("BFLD_");
  return at == std::string::npos ? name : name.substr(at + 5);
}

// The ASSERT macros return from this function only, which is why it returns void; the calling test
// goes on with its next key. The page is passed just to be named in the message.
void ExpectBlockFile(const std::string& key, const fs::path& page) {
  fs::path block = Install() / "placeholders" / (key + ".HTM");
  ASSERT_TRUE(fs::is_regular_file(block)) << page << " needs " << block;
  std::string text = TestEnvironment::ReadFile(block);
  std::size_t begin = text.find("BK_BEGIN_BLOCK");
  std::size_t end = text.find("BK_END_BLOCK");
  ASSERT_NE(begin, std::string::npos) << block;
  ASSERT_NE(end, std::string::npos) << block;
  EXPECT_LT(begin, end) << block;
  // The list of support files is optional, and a block without one is complete at this point.
  std::size_t supportBegin = text.find("BEGIN_SUPPORT_FILES");
  if (supportBegin == std::string::npos)
    return;
  // Reading starts on the line after the marker and stops at the end marker or the end of the
  // text. Each line must name a file below content. Trim takes off a carriage return or trailing
  // blanks, but an empty line leads to the folder itself and fails the check.
  std::stringstream lines(text.substr(text.find('\n', supportBegin) + 1));
  for (std::string line; std::getline(lines, line) && line.find("END_SUPPORT_FILES") == std::string::npos;)
    EXPECT_TRUE(fs::is_regular_file(Install() / "content" / Trim(line))) << block << ": " << line;
}

void ExpectReferencesResolve(const fs::path& page, const PageFacts& facts) {
  for (const std::string& reference : facts.localReferences) {
    // This address is no file in the install, though the Backgrounds gallery must contain it, as
    // GalleriesLinkToWhatTheyShow checks.
    if (reference == "browse_computer")
      continue;
    // Only the path part exists on disk: "page.htm#top" is looked up as "page.htm". With neither ?
    // nor # the search gives npos and substr keeps the whole reference.
    std::string path = reference.substr(0, reference.find_first_of("?#"));
    EXPECT_TRUE(fs::exists(page.parent_path() / path)) << page << " refers to missing " << reference;
  }
}

TEST(InstallDataTest, EveryTemplateIsAValidPage) {
  std::vector<fs::path> templates = FilesUnder(Install() / "content/templates", ".htm");
  // Guards against a pass with nothing checked: if the folder held no templates, the loop below
  // would not run.
  ASSERT_GE(templates.size(), 5u);
  std::set<fs::path> subFolders;
  for (const fs::path& page : templates) {
    SCOPED_TRACE(page.string());
    // Collects the distinct folders below the template folder that hold a template; templates
    // lying directly in it are not counted. The check after the loop needs at least two.
    if (page.parent_path() != Install() / "content/templates")
      subFolders.insert(page.parent_path());
    PageFacts facts = ReadPage(page);
    ASSERT_FALSE(facts.metaContents.empty()) << "no BFIM meta";
    // The content has three comma-separated fields: the layout name, the cycle and a number that
    // must be at least 1. For "BFLD_A_1, 2, 5" the layout is BFLD_A_1 and the cycle 2. A field
    // that is no number makes stoi throw, which also fails the test.
    std::vector<std::string> fields = Split(facts.metaContents.back(), ',');
    ASSERT_EQ(fields.size(), 3u) << facts.metaContents.back();
    std::string layout = Trim(fields[0]);
    std::smatch match;
    // regex_match must cover the whole name, so a layout needs the prefix, a name of at least one
    // character and a number at the end.
    ASSERT_TRUE(std::regex_match(layout, match, std::regex("BFLD_(.+)_([0-9]+)"))) << layout;
    int cycle = std::stoi(Trim(fields[1]));
    EXPECT_GE(cycle, 1);
    EXPECT_GE(std::stoi(Trim(fields[2])), 1);
    ASSERT_FALSE(facts.sequences.empty()) << "no FX table with BFSQ";
    for (const std::string& sequence : facts.sequences) {
      // The number after the last underscore says which step of the cycle the table belongs to:
      // "A_1" gives 1. Zero and the cycle itself are both allowed, so with a cycle of 2 the valid
      // numbers are 0, 1 and 2.
      int number = std::stoi(sequence.substr(sequence.rfind('_') + 1));
      EXPECT_TRUE(number >= 0 && number <= cycle) << sequence;
    }
    EXPECT_GE(facts.placeholders, 1);
    EXPECT_FALSE(facts.layoutMarkers.empty()) << "no layout marker";
    EXPECT_FALSE(facts.markerOutsideTable) << "markers must lie inside a table";
    // The layout named in the meta tag needs a block file even if no marker in the page uses it;
    // the markers are checked separately below.
    ExpectBlockFile(BlockKey(layout), page);
    for (const std::string& key : facts.layoutMarkers)
      ExpectBlockFile(key, page);
    for (const std::string& key : facts.itemMarkers)
      ExpectBlockFile(key, page);
    ExpectReferencesResolve(page, facts);
    // Phones get the viewport and the narrow-screen rules the engine writes everywhere else.
    std::string text = TestEnvironment::ReadFile(page);
    // A string that is not found gives npos, the largest value there is. A missing viewport tag or
    // style sheet therefore fails the comparisons below just as one placed after the head does.
    std::size_t headEnd = text.find("</head>");
    std::size_t style = text.find(page::PhoneStyleMarkup());
    EXPECT_LT(text.find(page::ViewportMetaMarkup()), headEnd);
    EXPECT_LT(style, headEnd) << "the phone style sheet differs from the engine's";
    // A saved page is titled by its first text: the item's heading comes first.
    const page::Document doc = page::Document::Parse(text);
    const std::vector<page::Node*> headings = doc.ElementsByTag("h1");
    ASSERT_FALSE(headings.empty()) << "no heading";
    EXPECT_EQ(page::CollapseBlanks(page::PageTitleText(doc)), page::PlainText(*headings.front()));
  }
  EXPECT_GE(subFolders.size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(Install() / "content/templates/default.htm"));
}

TEST(InstallDataTest, GalleriesLinkToWhatTheyShow) {
  PageFacts templates = ReadPage(Install() / "thumb_cache/contents.htm");
  int templateLinks = 0;
  for (const std::string& link : templates.localReferences) {
    // The gallery's other references, such as pictures, are not templates; they are covered by
    // ExpectReferencesResolve below.
    if (fs::path(link).extension() != ".htm")
      continue;
    ++templateLinks;
    // The chooser opens "<sub-folder>/<file>" below the template folder.
    fs::path target = fs::weakly_canonical(Install() / "thumb_cache" / link);
    // From the file, one step up is the sub-folder and two steps are the template folder.
    // "../content/templates/x/a.htm" passes, while "../content/templates/a.htm" fails because it
    // lies one level too high.
    EXPECT_EQ(target.parent_path().parent_path(), Install() / "content/templates") << link;
  }
  EXPECT_GE(templateLinks, 4);
  ExpectReferencesResolve(Install() / "thumb_cache/contents.htm", templates);

  PageFacts clipArt = ReadPage(Install() / "cb_browse/ClipArt/contents.htm");
  PageFacts backgrounds = ReadPage(Install() / "cb_browse/Backgrounds/contents.htm");
  ExpectReferencesResolve(Install() / "cb_browse/ClipArt/contents.htm", clipArt);
  ExpectReferencesResolve(Install() / "cb_browse/Backgrounds/contents.htm", backgrounds);
  EXPECT_NE(std::count(backgrounds.localReferences.begin(), backgrounds.localReferences.end(), "browse_computer"), 0);
  EXPECT_GE(FilesUnder(Install() / "content/clipart", ".png").size(), 10u);
  // Counts the entries directly in the folder, whatever their type; the default-constructed
  // iterator marks the end. The clip art above is counted through all sub-folders, but only .png
  // files.
  EXPECT_GE(std::distance(fs::directory_iterator(Install() / "content/backgrounds"), fs::directory_iterator()), 10);
}

TEST(InstallDataTest, NamedFilesAreInPlace) {
  for (const char* file :
       {"content/placeholder.jpg", "content/AdditionalImages.jpg", "RTF/about.html",
        "help/Brimfold_help_contents.htm", "help/Brimfold_help_contents_FirstTime.htm",
        "help/brimfold_help_adding_digital_images.htm", "help/brimfold_help_using_page.htm",
        "help/brimfold_help_making_templates.htm",
        "prefs/UploadList.txt", "prefs/UserBookmarks.txt", "RTF/wizard/ISP_Settings.csv"})
    EXPECT_TRUE(fs::is_regular_file(Install() / file)) << file;
  // Links between help pages are followed from each page's own folder, so moving a help file
  // breaks the pages that point to it.
  for (const fs::path& help : FilesUnder(Install() / "help", ".htm"))
    ExpectReferencesResolve(help, ReadPage(help));

  // Only the size is compared, not the content. A missing file makes file_size throw, which also
  // fails the test.
  EXPECT_EQ(fs::file_size(Install() / "prefs/cipher.key"), 56u);
  std::string dictionaries = TestEnvironment::ReadFile(Install() / "prefs/dict/DictList.txt");
  EXPECT_NE(dictionaries.find('*'), std::string::npos);
}

TEST(InstallDataTest, WizardTextsAndPresets) {
  const fs::path wizard = Install() / "RTF/wizard";
  // The flag says whether the text must contain "No Information". Both directions are checked: the
  // two marked true must have it, and the others must not.
  const std::pair<const char*, bool> texts[] = {
      {"StartPageHelp", false},       {"AutoBookMark", false},        {"AutoEmailName", false},
      {"WizPassWord", false},         {"AutoComplete", false},        {"AutoCompleteStageOne", false},
      {"OtherIntro", false},          {"ManualISPFTPAddress", false}, {"ManualLoginName", false},
      {"ManualPassword", false},      {"ManualTypeOfSession", false}, {"ManualInitialFolder", false},
      {"ManualHTTPAddress", false},   {"BookmarkDONE", false},        {"DONEAdditionalInfo", true},
      {"ManualEditInfo", true}};
  for (const auto& [name, hasPlaceholder] : texts) {
    fs::path file = wizard / (std::string(name) + ".html");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(TestEnvironment::ReadFile(file).find("No Information") != std::string::npos, hasPlaceholder) << file;
  }

  std::stringstream presets(TestEnvironment::ReadFile(wizard / "ISP_Settings.csv"));
  std::string header;
  // The first line holds the column names, so it is taken off before rows are counted and
  // placeholders looked for.
  std::getline(presets, header);
  std::set<std::string> placeholders;
  int rows = 0;
  for (std::string line; std::getline(presets, line);) {
    if (Trim(line).empty())
      continue;
    ++rows;
    // The closing percent sign keeps the names apart: "%EMAIL%" is not found inside "%EMAILEND%".
    // The set counts each name once, so all four must occur somewhere in the presets but not in
    // every row.
    for (const char* p : {"%USERNAME%", "%PWD%", "%EMAIL%", "%EMAILEND%"})
      if (line.find(p) != std::string::npos)
        placeholders.insert(p);
  }
  EXPECT_GE(rows, 3);
  EXPECT_EQ(placeholders.size(), 4u);
}

} // namespace
} // namespace brimfold
