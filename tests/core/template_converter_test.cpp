/*
 * Drives JHTMLConvert, which turns a page into a template. Define calls mark a row, table or cell
 * in the tree as a numbered sequence, BFSQ for repeatable and BFSI for internal ones, and keep a
 * record of it; SaveTemplate then writes a converted copy of the page and a block file for each
 * record, and empties the records. The Converter helper opens a small shop page whose ids name the
 * elements under test. Answers to the converter's questions are scripted before the call that asks
 * them, and the tests afterwards look at the tree, the messages and the files on disk.
 */
#include "PageFixture.h"
#include "TestPictures.h"
#include "page/DomWriter.h"
#include "page/LayoutBlocks.h"
#include "page/MadeTemplates.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"
#include "tools/TemplateConverter.h"

#include <gtest/gtest.h>

#include <functional>

namespace brimfold::tools {
namespace {
namespace fs = std::filesystem;
using page::Node;
using page::PageSelection;
using test::PageFixture;
using test::TestEnvironment;

// Searches the current tree at each call, so tests need not keep a node across a change of the
// page. Gives nullptr when no element has the id, which is also how a test sees that a picture was
// replaced.
Node* ById(page::JHtmlPage& page, const std::string& id) {
  for (Node* n : page.Doc().AllElements())
    if (n->GetAttribute("id") == id) return n;
  return nullptr;
}

PageSelection Control(Node* node) { return PageSelection{PageSelection::Kind::Control, {node}, nullptr, 0, {}}; }
// Names a parent node but no selected element, so calls that need a picture must refuse it, while
// others climb from the parent to a row or cell.
PageSelection Caret(Node* parent) { return PageSelection{PageSelection::Kind::Caret, {}, parent, 0, {}}; }

// Cells render 300 pixels wide, everything else 500.
class FixedProbe : public page::LayoutProbe {
public:
  // The two widths differ so that a result shows which element was measured: 297 can be traced to
  // a cell, 500 to a table.
  int RenderedWidth(const Node& element) override { return element.IsTag("td") ? 300 : 500; }
  int RenderedHeight(const Node&) override { return 40; }
};

// Two product rows in tables of their own, and a nested table inside an outer row.
const char* kShop = "<html><head><title>Shop</title></head><body>"
                    "<table id=\"t1\"><tr id=\"r1\"><td id=\"c1\"><img id=\"a\" src=\"art/a.png\"></td></tr></table>"
                    "<table id=\"t2\"><tr id=\"r2\"><td id=\"c2\"><img id=\"b\" src=\"photos/b.jpg\"></td></tr></table>"
                    "<table id=\"outer\"><tr id=\"orow\"><td id=\"ocell\"><table id=\"inner\"><tr id=\"irow\">"
                    "<td id=\"icell\"><p id=\"text\">Hi</p><img id=\"c\" src=\"c.jpg\"></td></tr></table></td></tr>"
                    "</table><p id=\"loose\"><img id=\"d\" src=\"d.jpg\"></p></body></html>";

// f must be declared before convert, whose initialiser uses members of f.
struct Converter {
  PageFixture f;
  JHTMLConvert convert{f.settings, f.images, f.prompter, f.progress};
  explicit Converter(const std::string& html = kShop, const std::string& name = "shop") {
    // The pictures the shop page shows, beside it.
    fs::create_directories(f.env.Root() / "art");
    fs::create_directories(f.env.Root() / "photos");
    // Real picture files are needed because saving copies them into the template's own folder and
    // the user's block folder.
    test::WriteBytes(f.env.Root() / "art" / "a.png", test::PngBytes(test::PatternImage(20, 10)));
    for (const char* picture : {"photos/b.jpg", "c.jpg", "d.jpg"})
      test::WriteBytes(f.env.Root() / picture, test::JpegBytes(test::PatternImage(20, 10)));
    f.OpenText(html, name);
    // Has to follow OpenText, which opens the page that is handed over here.
    convert.SetPage(f.page.get());
  }
  Node* Id(const std::string& id) { return ById(*f.page, id); }
  // The made templates' block files go into the user's block folder.
  fs::path BlockFile(const std::string& name) const { return f.settings.GetUserPlaceHolderDirectory() + "/" + name + ".HTM"; }
  // A file that cannot be parsed marks the test as failed but gives an empty block, so the checks
  // after it still run.
  page::LayoutBlockFile Block(const std::string& name) const {
    auto block = page::ParseLayoutBlockFile(TestEnvironment::ReadFile(BlockFile(name)));
    EXPECT_TRUE(block) << name;
    return block.value_or(page::LayoutBlockFile{});
  }
  // The prompter keeps questions and plain messages in one list; this and Messages pull them
  // apart, each in the order shown.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    for (const auto& shown : f.prompter.shown)
      if (shown.question) out.push_back(shown.text);
    return out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& shown : f.prompter.shown)
      if (!shown.question) out.push_back(shown.text);
    return out;
  }
};

TEST(TemplateConverterTest, SaveOnShopWritesConvertedPageAndOneBlockFilePerSequence) {
  Converter c;
  // Two answers for each DefineSequence: No and No keep the first picture's row, No and Yes expand
  // the second to its table.
  c.f.prompter.script = {Answer::No, Answer::No, Answer::No, Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a")))); // the row itself, as a placeholder block
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("b")))); // the row's table
  EXPECT_EQ(c.convert.SequenceNames(), (std::vector<std::string>{"shop_1", "shop_2"}));
  EXPECT_EQ(c.Id("r1")->GetAttribute("BFSQ"), "shop_1");
  // A row taken as it is becomes a placeholder block: the row is marked FX and its picture PH. The
  // sequence expanded to a table below leaves its picture unmarked.
  EXPECT_EQ(page::GetBFID(*c.Id("r1")), "FX");
  EXPECT_EQ(page::GetBFID(*c.Id("a")), "PH");
  EXPECT_EQ(c.Id("t2")->GetAttribute("BFSQ"), "shop_2");
  EXPECT_FALSE(c.Id("b")->HasAttribute("BFID"));
  EXPECT_TRUE(c.convert.Records()[0].placeholder);
  EXPECT_FALSE(c.convert.Records()[1].placeholder);

  std::optional<fs::path> saved = c.convert.SaveTemplate();
  fs::path expected = c.f.env.Root() / "shop_Converted.htm";
  ASSERT_EQ(saved, expected);
  std::string text = TestEnvironment::ReadFile(expected);
  // The name is that of the first record. Two repeatable sequences give "2,2" here; one repeatable
  // beside an internal one gives "1,1" in the next test.
  EXPECT_NE(text.find("<meta name=\"BFIM\" content=\"BFLD_shop_1,2,2\">"), std::string::npos) << text;
  // Its pictures in a folder of its own that it refers to, and it is one of the user's templates.
  for (const char* picture : {"a.png", "b.jpg", "c.jpg", "d.jpg"}) {
    EXPECT_TRUE(fs::is_regular_file(c.f.env.Root() / "shop_Converted" / picture)) << picture;
    // The copy must refer to its own folder and no longer to the places the shop page used, such
    // as "art/a.png".
    EXPECT_NE(text.find(std::string("src=\"./shop_Converted/") + picture + "\""), std::string::npos) << picture;
  }
  EXPECT_EQ(page::MadeTemplates(c.f.settings).List(), std::vector<fs::path>{expected});
  EXPECT_TRUE(page::IsTemplatePath(c.f.settings, expected.string()));
  EXPECT_NE(text.find("<TITLE>INSERT YOUR TEXT HERE</TITLE>"), std::string::npos);
  EXPECT_EQ(text.find("<title>Shop</title>"), std::string::npos);
  // The saved text is parsed again, so the checks see what a reader of the file gets and not the
  // tree in memory.
  page::Document reread = page::Document::Parse(text);
  EXPECT_EQ(page::ReadMetaContent(reread), "BFLD_shop_1,2,2");
  std::vector<page::Node*> styles = reread.ElementsByTag("style");
  ASSERT_EQ(styles.size(), 1u) << "the phone rules in the new head";
  EXPECT_EQ(styles[0]->Parent(), reread.Head());
  EXPECT_EQ(page::OuterHtml(*styles[0]), page::PhoneStyleMarkup());

  // One block file per sequence, each naming the next one in the cycle.
  page::LayoutBlockFile first = c.Block("shop_1");
  // rfind with position 0 can match at the very start alone, so this tests that the block begins
  // with the row.
  EXPECT_EQ(first.html.rfind("<tr id=\"r1\"", 0), 0u) << first.html;
  EXPECT_NE(first.html.find("<!-- BFLD_shop_2 -->"), std::string::npos);
  // Support pictures live below the user's block folder too.
  EXPECT_EQ(first.supportFiles, std::vector<std::string>{"shop/a.png"});
  EXPECT_TRUE(fs::is_regular_file(c.BlockFile("shop").parent_path() / "shop" / "a.png"));
  page::LayoutBlockFile second = c.Block("shop_2");
  EXPECT_EQ(second.html.rfind("<table id=\"t2\"", 0), 0u) << second.html;
  // The last sequence names the first one again, which closes the ring.
  EXPECT_NE(second.html.find("<!-- BFLD_shop_1 -->"), std::string::npos);
  EXPECT_EQ(second.supportFiles, std::vector<std::string>{"shop/b.jpg"});
  EXPECT_FALSE(fs::exists(c.f.env.Install() / "placeholders" / "shop_1.HTM")) << "never into the install";

  // A successful save ends the round: records and path are empty, so the next sequence starts a
  // new list.
  EXPECT_TRUE(c.convert.Records().empty());
  EXPECT_TRUE(c.convert.SavePath().empty());
  EXPECT_EQ(c.f.progress.calls, (std::vector<std::string>{"Start 1 Saving", "Step", "End"}));
  ASSERT_EQ(c.Messages().size(), 1u);
  EXPECT_EQ(c.Messages()[0].rfind("The template shop_Converted.htm is saved beside your page", 0), 0u);
}

TEST(TemplateConverterTest, SingleSequenceLinksToItselfAndInternalSequencesGetNoMarker) {
  Converter c;
  // One answer is enough, because defining the internal sequence asks nothing; the Yes goes to
  // DefineSequence and takes the outer row.
  c.f.prompter.script = {Answer::Yes};
  ASSERT_TRUE(c.convert.DefineInternalSequence(Control(c.Id("c"))));
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("c"))));
  // Internal and repeatable sequences share one series of numbers.
  EXPECT_EQ(c.convert.SequenceNames(), (std::vector<std::string>{"shop_1", "shop_2"}));
  // The mark goes on the cell around the picture's table, not on the cell that holds the picture.
  EXPECT_EQ(c.Id("ocell")->GetAttribute("BFSI"), "shop_1");
  EXPECT_EQ(c.Id("orow")->GetAttribute("BFSQ"), "shop_2"); // expanded to the outermost row
  ASSERT_TRUE(c.convert.SaveTemplate());

  std::string single = TestEnvironment::ReadFile(c.BlockFile("shop_2"));
  // With one repeatable sequence the next in the ring is the sequence itself.
  EXPECT_NE(single.find("\n<!-- BFLD_shop_2 -->\n"), std::string::npos) << single;
  std::string internal = TestEnvironment::ReadFile(c.BlockFile("shop_1"));
  EXPECT_EQ(internal.find("BFLD_"), std::string::npos) << internal;
  // The block holds the table inside the marked cell, without the cell.
  EXPECT_EQ(c.Block("shop_1").html.rfind("<table id=\"inner\"", 0), 0u);
  // The first record names the template's first layout, even an internal one.
  EXPECT_EQ(page::ReadMetaContent(page::Document::Parse(TestEnvironment::ReadFile(
                c.f.env.Root() / "shop_Converted.htm"))),
            "BFLD_shop_1,1,1");
}

// Sequence names are the page's name with "_" and a number (a layout name ends so),
// free of the block files of the install and of other made templates, while a
// template made again from the same page writes over its own.
TEST(TemplateConverterTest, SequenceNamesAreFreeOfOtherTemplatesBlocks) {
  struct Case {
    const char* name;
    const char* page;
    const char* installBlock;  // a block file of the install, or none
    const char* userBlockOwner; // the template the user's block file "shop_1.HTM" was made for ("": this one)
    const char* first;
  };
  // A taken name changes the page part and not the number: with "shop_1" in use the result is
  // "shop2_1". The install file "SHOP_1" blocks it too, so case is ignored there. In "My shop!"
  // the blank and the exclamation mark each become an underscore, giving "My_shop_" and then "_1".
  for (const Case& k : {Case{"free", "shop", nullptr, nullptr, "shop_1"},
                        Case{"blanks and punctuation", "My shop!", nullptr, nullptr, "My_shop__1"},
                        Case{"an installed block", "shop", "SHOP_1", nullptr, "shop2_1"},
                        Case{"another template's block", "shop", nullptr, "/elsewhere/shop_Converted.htm", "shop2_1"},
                        Case{"this template's own block", "shop", nullptr, "", "shop_1"}}) {
    SCOPED_TRACE(k.name);
    Converter c(kShop, k.page);
    // The path is read from the opened page because the template's own path, needed for the last
    // row, is derived from it.
    const fs::path pageFile = c.f.page->PagePath();
    if (k.installBlock)
      TestEnvironment::WriteFile(c.f.env.Install() / "placeholders" / (std::string(k.installBlock) + ".HTM"), "x");
    if (k.userBlockOwner) {
      const std::string owner = *k.userBlockOwner ? k.userBlockOwner : JHTMLConvert::ConvertedPath(pageFile).string();
      fs::create_directories(c.f.settings.GetUserPlaceHolderDirectory());
      // The owner line at the top of a block file tells whether a later save may write over it.
      // The row with this template's own path therefore keeps "shop_1", while another owner forces
      // a new name.
      TestEnvironment::WriteFile(c.BlockFile("shop_1"),
                                 JHTMLConvert::OwnerLine(owner) + "\n<!--***BK_BEGIN_BLOCK***-->\n");
    }
    c.f.prompter.script = {Answer::Yes};
    ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("c"))));
    EXPECT_EQ(c.convert.SequenceNames(), std::vector<std::string>{k.first});
  }
}

// A page never saved (a new page from a template) has no place of the user's for its template.
TEST(TemplateConverterTest, AnUnsavedPageIsSavedFirst) {
  Converter c;
  // An empty path stands for a page without a file of its own, although the helper opened this one
  // from disk.
  c.convert.SetPage(c.f.page.get(), {});
  c.f.prompter.script = {Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a"))));
  // The sequence was defined without trouble; saving is the step that needs a path.
  EXPECT_FALSE(c.convert.SaveTemplate());
  EXPECT_EQ(c.Messages(), std::vector<std::string>{JHTMLConvert::kSaveThePageFirst});
  EXPECT_FALSE(fs::exists(c.f.env.Root() / "shop_Converted.htm"));
  // The refusal leaves nothing behind: neither a converted page nor an entry in the list of made
  // templates.
  EXPECT_TRUE(page::MadeTemplates(c.f.settings).List().empty());
}

// The picture "c" lies in irow, inside inner, inside orow, so each set of answers leads to another
// element. Keeping the row is the one choice that makes a placeholder block.
TEST(TemplateConverterTest, SequenceElementFollowsTheAnswers) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    const char* marked;
    bool placeholder;
  };
  for (const Case& k : {Case{"outer row", {Answer::Yes}, "orow", false},
                        Case{"first table", {Answer::No, Answer::Yes}, "inner", false},
                        Case{"row", {Answer::No, Answer::No}, "irow", true}}) {
    SCOPED_TRACE(k.name);
    Converter c;
    c.f.prompter.script = k.answers;
    ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("c"))));
    // Looks at the three candidates together, so a mark left on a second element would fail.
    for (const char* id : {"orow", "inner", "irow"})
      EXPECT_EQ(c.Id(id)->HasAttribute("BFSQ"), std::string(id) == k.marked) << id;
    EXPECT_EQ(c.convert.Records()[0].placeholder, k.placeholder);
    EXPECT_EQ(page::GetBFID(*c.Id("c")) == "PH", k.placeholder);
    EXPECT_EQ(page::GetBFID(*c.Id("irow")) == "FX", k.placeholder);
    std::vector<std::string> questions = {"Found first row, expand to outer row?", "Expand to first table?"};
    // The second question is asked after a No to the first, so the expected list is cut to the
    // number of answers given.
    questions.resize(k.answers.size());
    EXPECT_EQ(c.Questions(), questions);
  }
}

// The zero sequence marks its row "shop_0" but leaves no record, so the numbers of the recorded
// sequences still begin at 1.
TEST(TemplateConverterTest, ZeroSequenceAddsNoEntryAndNamesCountRecords) {
  Converter c;
  FixedProbe probe;
  c.f.prompter.script = {Answer::No, Answer::No};
  // Without a picture the caret's row is taken.
  ASSERT_TRUE(c.convert.DefineZeroSequence(Caret(c.Id("text"))));
  EXPECT_EQ(c.Id("irow")->GetAttribute("BFSQ"), "shop_0");
  EXPECT_TRUE(c.convert.Records().empty());

  // A repeating slot is numbered as every repeatable sequence is.
  ASSERT_TRUE(c.convert.ReplaceImages(JHTMLConvert::Snippet::RepeatSpaceAtBottom, Control(c.Id("d")), probe));
  c.f.prompter.script = {Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a"))));
  // The replaced slot made the first record, so the sequence defined after it is the second.
  EXPECT_EQ(c.convert.SequenceNames(), (std::vector<std::string>{"shop_1", "shop_2"}));
}

// A refused call must leave the page as it was: the same text, no dirty flag and no record.
TEST(TemplateConverterTest, MissingSelectionsAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    // Takes the converter and its helper as arguments because the loop makes new ones for each
    // case, and the selection has to point into that page.
    std::function<bool(JHTMLConvert&, Converter&)> run;
    const char* message;
  };
  // In the last row the index 0 is out of range because the new converter has no records yet. The
  // picture "d" lies in a plain paragraph, so it serves the cases without a row or table.
  std::vector<Case> cases = {
      {"define without picture", [](JHTMLConvert& v, Converter& c) { return v.DefineSequence(Caret(c.Id("text"))); },
       "Error: No table or image selected"},
      {"define outside a row", [](JHTMLConvert& v, Converter& c) { return v.DefineSequence(Control(c.Id("d"))); },
       "Error, image does not have a parent row"},
      {"zero outside a row", [](JHTMLConvert& v, Converter& c) { return v.DefineZeroSequence(Caret(c.Id("loose"))); },
       "Error, image does not have a parent row"},
      {"internal without picture",
       [](JHTMLConvert& v, Converter& c) { return v.DefineInternalSequence(Caret(c.Id("text"))); },
       "Error: No image selected"},
      {"internal outside a table",
       [](JHTMLConvert& v, Converter& c) { return v.DefineInternalSequence(Control(c.Id("d"))); },
       "Error: Image doesn't have a parent table"},
      {"same without entry",
       [](JHTMLConvert& v, Converter& c) { return v.DefineSameAsSelected(std::nullopt, Control(c.Id("a"))); },
       "Error: No sequence in list box selected"},
      {"same with entry out of range",
       [](JHTMLConvert& v, Converter& c) { return v.DefineSameAsSelected(0, Control(c.Id("a"))); },
       "Error: No sequence in list box selected"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Converter c;
    // The whole page is compared as text, so a stray attribute set before the refusal would show
    // up.
    std::string before = page::Serialize(c.f.page->Doc());
    EXPECT_FALSE(k.run(c.convert, c));
    EXPECT_EQ(c.Messages(), std::vector<std::string>{k.message});
    EXPECT_EQ(page::Serialize(c.f.page->Doc()), before);
    EXPECT_FALSE(c.f.page->IsDirty());
    EXPECT_TRUE(c.convert.Records().empty());
  }
}

// The index passed to DefineSameAsSelected counts the records: 0 is the row defined first, 1 the
// internal sequence.
TEST(TemplateConverterTest, SameAsSelectedMarksLikeTheEntry) {
  Converter c;
  // Both answers go to the first call and make entry 0 a placeholder row; the internal sequence
  // asks nothing.
  c.f.prompter.script = {Answer::No, Answer::No};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a"))));
  ASSERT_TRUE(c.convert.DefineInternalSequence(Control(c.Id("c"))));

  // The kind of the entry decides what the selection must offer: a picture for entry 0, a picture
  // inside a table for entry 1.
  EXPECT_FALSE(c.convert.DefineSameAsSelected(0, Caret(c.Id("text"))));
  EXPECT_EQ(c.Messages(), std::vector<std::string>{"Error: no image selected"});
  EXPECT_FALSE(c.convert.DefineSameAsSelected(1, Control(c.Id("d"))));
  EXPECT_EQ(c.Messages().back(), "Error: image does not have a parent table");

  ASSERT_TRUE(c.convert.DefineSameAsSelected(0, Control(c.Id("b"))));
  // The second row takes the name of the entry, and FX and PH with it, because entry 0 is a
  // placeholder block.
  EXPECT_EQ(c.Id("r2")->GetAttribute("BFSQ"), "shop_1");
  EXPECT_EQ(page::GetBFID(*c.Id("r2")), "FX");
  EXPECT_EQ(page::GetBFID(*c.Id("b")), "PH");

  // An internal entry names the cell around the picture's table.
  ASSERT_TRUE(c.convert.DefineSameAsSelected(1, Control(c.Id("c"))));
  // The cell already had this name from its definition, so marking it once more changes nothing.
  EXPECT_EQ(c.Id("ocell")->GetAttribute("BFSI"), "shop_2");
  // Marking like an entry reuses its record, so there are still just the two that were defined.
  EXPECT_EQ(c.convert.Records().size(), 2u);
}

// Each block opens a page of its own, because replacing a picture changes the tree for good.
TEST(TemplateConverterTest, SnippetsReplaceTheSelectedPicture) {
  FixedProbe probe;
  {
    Converter c;
    // The answer goes to the question about vertical alignment: Yes gives "middle", while the No
    // in the second block gives "top".
    c.f.prompter.script = {Answer::Yes};
    ASSERT_TRUE(c.convert.ReplaceImages(JHTMLConvert::Snippet::RepeatFitToWidth, Control(c.Id("a")), probe));
    EXPECT_EQ(c.Questions(), std::vector<std::string>{"Should TD vertical alignment be middle?"});
    EXPECT_EQ(c.Id("a"), nullptr);
    std::vector<Node*> fixed;
    // The page has other tables, so the new one is found by its FX mark; the size check below
    // makes sure that just one was added.
    for (Node* table : c.f.page->Doc().ElementsByTag("table"))
      if (page::GetBFID(*table) == "FX") fixed.push_back(table);
    ASSERT_EQ(fixed.size(), 1u);
    Node& table = *fixed[0];
    EXPECT_EQ(table.ParentElement(), c.Id("c1"));
    EXPECT_EQ(table.GetAttribute("width"), "297"); // the cell's width less 3
    EXPECT_EQ(table.GetAttribute("BFW"), "297");
    EXPECT_EQ(table.GetAttribute("height"), "224");
    // The size stands twice, as width and height and again as BFW and BFH, and the pairs must
    // agree.
    EXPECT_EQ(table.GetAttribute("BFH"), "224");
    EXPECT_EQ(table.GetAttribute("BFSQ"), "shop_1");
    std::string html = page::OuterHtml(table);
    EXPECT_NE(html.find("valign=\"middle\""), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"./shop/placeholder.jpg\""), std::string::npos) << html; // relinked
    EXPECT_TRUE(fs::is_regular_file(c.f.ImageFolder() / "placeholder.jpg")) << "the page's folder has it";
    // A repeating snippet is recorded as a placeholder sequence at once, without a DefineSequence
    // call; the basic table below leaves no record.
    ASSERT_EQ(c.convert.Records().size(), 1u);
    const SequenceRecord& record = c.convert.Records()[0];
    EXPECT_EQ(record.name, "shop_1");
    EXPECT_TRUE(record.placeholder);
    EXPECT_FALSE(record.internal);
    EXPECT_NE(record.html.find("BFW=297"), std::string::npos) << record.html;
    EXPECT_EQ(record.html.find('%'), std::string::npos);
    EXPECT_TRUE(c.f.page->IsDirty());

    // The block file carries the snippet, without the shared placeholder as a support file.
    ASSERT_TRUE(c.convert.SaveTemplate());
    std::string block = TestEnvironment::ReadFile(c.BlockFile("shop_1"));
    EXPECT_NE(block.find("BFSQ=\"shop_1\""), std::string::npos);
    // The placeholder picture is shared by blocks, so it is left out of the support files, and
    // with nothing else to list the whole section is missing.
    EXPECT_EQ(block.find("SUPPORT_FILES"), std::string::npos) << block;
  }
  {
    Converter c;
    c.f.prompter.script = {Answer::No};
    ASSERT_TRUE(c.convert.ReplaceImages(JHTMLConvert::Snippet::BasicTable, Control(c.Id("b")), probe));
    EXPECT_TRUE(c.convert.Records().empty());
    // The picture was the cell's one child, so the table that took its place is now the first.
    Node* table = c.Id("c2")->FirstChild();
    ASSERT_TRUE(table && table->IsTag("table"));
    EXPECT_EQ(page::GetBFID(*table), "FX");
    EXPECT_EQ(table->GetAttribute("BFW"), "297");
    EXPECT_NE(page::OuterHtml(*table).find("valign=\"top\""), std::string::npos);
  }
  {
    Converter c;
    // A caret is no picture: the call returns false without a message, unlike the define calls,
    // which say what is missing.
    EXPECT_FALSE(c.convert.ReplaceImages(JHTMLConvert::Snippet::RepeatSpaceAtBottom, Caret(c.Id("text")), probe));
    EXPECT_TRUE(c.f.prompter.shown.empty());
    EXPECT_TRUE(c.convert.Records().empty());
  }
}

// The lock goes to the nearest cell at or above the selection: text in the nested table locks
// icell and not ocell around it. Without a cell above, the call returns false.
TEST(TemplateConverterTest, LockSelectedCell) {
  struct Case {
    const char* name;
    std::function<PageSelection(Converter&)> selection;
    const char* cell;
  };
  std::vector<Case> cases = {
      {"picture", [](Converter& c) { return Control(c.Id("b")); }, "c2"},
      {"cell itself", [](Converter& c) { return Caret(c.Id("c1")); }, "c1"},
      {"text in a cell", [](Converter& c) { return Caret(c.Id("text")); }, "icell"},
      {"outside any cell", [](Converter& c) { return Caret(c.Id("loose")); }, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Converter c;
    EXPECT_EQ(c.convert.LockSelectedCell(k.selection(c)), k.cell != nullptr);
    // The other cells are checked too, so a lock on an enclosing cell would fail. The message
    // reads each cell's id without a test, so a cell added to kShop needs one.
    for (Node* cell : c.f.page->Doc().ElementsByTag("td"))
      EXPECT_EQ(page::IsBFLSet(*cell), k.cell && cell->GetAttribute("id") == k.cell) << *cell->GetAttribute("id");
  }
}

TEST(TemplateConverterTest, RecordsFindTheirElementAfterThePageIsParsedAgain) {
  Converter c;
  // No and Yes expand the row to its table, which is why the block below starts with t2.
  c.f.prompter.script = {Answer::No, Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("b"))));
  // The page view hands back a new tree with a paragraph added before the block.
  std::string text = page::Serialize(c.f.page->Doc());
  // Replacing zero characters inserts the paragraph before the first table, which shifts the
  // position of what follows.
  text.replace(text.find("<table id=\"t1\""), 0, "<p>New intro</p>");
  // The old nodes are gone after this, so pointers taken earlier may not be used. The BFSQ mark is
  // part of the text and so is still there in the new tree.
  c.f.page->Doc() = page::Document::Parse(text);
  ASSERT_TRUE(c.convert.SaveTemplate());
  EXPECT_EQ(c.Block("shop_1").html.rfind("<table id=\"t2\" BFSQ=\"shop_1\"", 0), 0u) << c.Block("shop_1").html;
}

TEST(TemplateConverterTest, FailedSaveIsReportedAndResets) {
  Converter c;
  c.f.prompter.script = {Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a"))));
  // A folder with something in it stands where the page file should go, so the file cannot be
  // written there.
  fs::create_directories(c.f.env.Root() / "shop_Converted.htm" / "in-the-way");
  EXPECT_FALSE(c.convert.SaveTemplate());
  EXPECT_EQ(c.Messages(), std::vector<std::string>{"Error: Unable to save converted template : " +
                                                   (c.f.env.Root() / "shop_Converted.htm").string()});
  // A failed save empties the records just as a successful one does, so the sequences have to be
  // defined again before another try.
  EXPECT_TRUE(c.convert.Records().empty());
  // The block file is there although the page could not be written.
  EXPECT_TRUE(fs::exists(c.BlockFile("shop_1")));

  // Without a page the save only resets.
  c.f.prompter.script = {Answer::Yes};
  ASSERT_TRUE(c.convert.DefineSequence(Control(c.Id("a"))));
  c.convert.SetPage(nullptr);
  EXPECT_FALSE(c.convert.SaveTemplate());
  EXPECT_TRUE(c.convert.Records().empty());
}

// Both tools are tested on one page, so the progress calls at the end cover the two runs in order.
TEST(TemplateConverterTest, PixelsAndBodyFontRunOneStepEach) {
  Converter c("<html><body><table id=\"t\" width=\"80%\"><tr><td id=\"cell\" width=\"50%\" height=\"10\">"
              "<font id=\"f\" face=\"Verdana\" color=\"#112233\" size=\"3\">Hello</font></td></tr></table>"
              "</body></html>");
  FixedProbe probe;
  ASSERT_TRUE(c.convert.ConvertToPixels(probe));
  // A percentage is replaced by the width the probe reports: the cell's 50% becomes 300 and the
  // table's 80% becomes 500. The height of 10 is not a percentage and stays.
  EXPECT_EQ(c.Id("cell")->GetAttribute("width"), "300");
  EXPECT_EQ(c.Id("cell")->GetAttribute("height"), "10");
  EXPECT_EQ(c.Id("t")->GetAttribute("width"), "500");
  // The font around the selected text is carried over to the body's style: the face by name, and
  // size 3 as 12pt.
  ASSERT_TRUE(c.convert.SetDefaultFont(PageSelection{PageSelection::Kind::Text, {}, c.Id("f"), 0, {}}));
  std::string style = c.f.page->Doc().Body()->GetAttribute("style").value_or("");
  EXPECT_NE(style.find("Verdana"), std::string::npos) << style;
  EXPECT_NE(style.find("12pt"), std::string::npos) << style;
  EXPECT_EQ(c.f.progress.calls, (std::vector<std::string>{"Start 1 Converting percentage to pixels", "Step", "End",
                                                          "Start 1 Setting font style for body", "Step", "End"}));
}

TEST(TemplateConverterTest, SupportReferences) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* html;
    List references;
  };
  // The second case shows the order and the rule for repeats: a.png comes first although b.jpg
  // stands before it, and q/b.jpg is dropped because a file of that name is already listed. A
  // leading "../" is cut while "./" stays. The shared placeholder pictures are left out whatever
  // their folder, and an unquoted src is read as well.
  for (const Case& k : {
           Case{"none", "<img src=\"../../placeholder.jpg\"><img src=\"x/AdditionalImages.jpg\">", {}},
           Case{"png before jpg, each file once",
                "<img src=\"./p/b.jpg\"><img src=\"../art/a.png\"><td background=\"./p/b.jpg\"><img src=\"q/b.jpg\">",
                {"art/a.png", "./p/b.jpg"}},
           Case{"content folder cut", "<img src=C://content//clipart/star.png alt=x>", {"clipart/star.png"}},
       }) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(JHTMLConvert::SupportReferences(k.html), k.references);
  }
  // With nullopt as the second argument the text has no BFLD marker between the block and its end
  // line.
  EXPECT_EQ(JHTMLConvert::BlockFileText("<b>x</b>", std::nullopt, {"shop/a.png"}),
            "<!--***BK_BEGIN_BLOCK***--> <body>\t <table>\n<b>x</b>\n<!--***BK_END_BLOCK***--> </table></body>\n"
            "<!--***BEGIN_SUPPORT_FILES***-->\nshop/a.png\n<!--***END_SUPPORT_FILES***-->\n");
}

// The addition goes before the last extension, so "a.b.html" becomes "a.b_Converted.html"; a name
// without an extension gets it at the end.
TEST(TemplateConverterTest, ConvertedPath) {
  EXPECT_EQ(JHTMLConvert::ConvertedPath("/w/shop.htm"), fs::path("/w/shop_Converted.htm"));
  EXPECT_EQ(JHTMLConvert::ConvertedPath("/w/shop"), fs::path("/w/shop_Converted"));
  EXPECT_EQ(JHTMLConvert::ConvertedPath("/w/a.b.html"), fs::path("/w/a.b_Converted.html"));
}

} // namespace
} // namespace brimfold::tools
