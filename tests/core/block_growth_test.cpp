/*
 * Checks how a picture gets into a page's markup: a free image slot is used first, and when none
 * is left a block is added at the page's marker comment. FindMarkerSite locates the marker and its
 * table, a BlockGrower works on markup held in a string, and ReplaceSiteTable or PutGrownText puts
 * that string back into the Document. The marker name and the text are carried from one Grow call
 * to the next. One fixture writes its own small block file, the other uses the built install's
 * templates, and a RecordingPrompter collects the messages shown.
 */
#include "TestEnvironment.h"
#include "page/BlockGrowth.h"
#include "page/DomWriter.h"
#include "page/PageFile.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <gtest/gtest.h>

#include <tuple>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::RecordingPrompter;
using test::TestEnvironment;

// The normalised name of "My Photo (1).JPEG" comes from the image manager.
const PictureToPlace kPhoto{"My_Photo__1_.jpg"};

// BFID "PH" marks a free slot and "UI" one that holds a user's picture. Placing turns the first
// into the second and points src into the page's folder. The results are compared character by
// character, so quoting, letter case and line breaks count too.
TEST(PlacePictureTest, PlacesIntoTheFirstPlaceholder) {
  // A thumbnail of 120 by 90. Its slot shows the file with the bfth_ prefix and its link leads to
  // My_Photo__1_.htm, the picture's name with another ending.
  PictureToPlace thumb{"My_Photo__1_.jpg", true, 120, 90};
  struct Case {
    const char* name;
    const char* text;
    PictureToPlace picture;
    // True in both thumbnail cases, so what differs there is the markup. Where a "TL" link already
    // surrounds the slot, its HREF is rewritten and width=10 stays; where there is none, a new
    // link with the caption and the size 120 by 90 is written around the image.
    bool newBlock;
    const char* placed;
  } cases[] = {
      {"plain", "<td><img BFID=\"UI\" src=\"./page/a.jpg\"><img BFID=\"PH\" border=\"0\" src=\"../placeholder.jpg\"></td>",
       kPhoto, false,
       "<td><img BFID=\"UI\" src=\"./page/a.jpg\"><img BFID=\"UI\" border=\"0\" src=\"./page/My_Photo__1_.jpg\"></td>"},
      {"names as the engine sends them", "<img bfid=\"PH\" width=\"3\" src=\"x.jpg\">", kPhoto, false,
       "<img bfid=\"UI\" width=\"3\" src=\"./page/My_Photo__1_.jpg\">"},
      {"thumbnail inside its link",
       "<a BFID=\"TL\" HREF=\"./page/old.htm\"><img BFID=\"PH\" width=10 src=\"./page/bfth_old.jpg\">", thumb, true,
       "<a BFID=\"TL\" HREF=\"./page/My_Photo__1_.htm\"><img BFID=\"UI\" width=10 "
       "src=\"./page/bfth_My_Photo__1_.jpg\">"},
      {"thumbnail in a new block", "<p><img BFID=\"PH\" src=\"../placeholder.jpg\"></p>", thumb, true,
       "<p><A BFID=\"TL\" HREF=\"./page/My_Photo__1_.htm\"><img BFID=\"UI\" width=120 height=90 "
       "src=\"./page/bfth_My_Photo__1_.jpg\">\n\t\t\t<font FACE=\"Tahoma\" size=\"1\"><br>Click image to view larger "
       "version</font></a>\n</p>"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ASSERT_TRUE(PlacePictureInText(text, "page", c.picture, c.newBlock)) << c.name;
    EXPECT_EQ(text, c.placed) << c.name;
  }
  // The first slot is taken, and "PHX" merely begins like "PH": the value has to match as a whole.
  std::string none = "<img BFID=\"UI\" src=\"a.jpg\"><img BFID=\"PHX\">";
  EXPECT_FALSE(PlacePictureInText(none, "page", kPhoto, false));
}

TEST(PlacePictureTest, ReplacesTheMarkerTagAndTheBlanksAfterIt) {
  // The two spaces and the newline after the marker go with it, so the new markup ends right at
  // the closing td.
  std::string text = "<td>a<!-- BFLD_A_1 -->  \n</td>";
  ASSERT_TRUE(ReplaceMarkerTag(text, "BFLD_A_1", "<b>new</b>"));
  EXPECT_EQ(text, "<td>a<b>new</b></td>");
  // The first call used up the marker, so there is nothing left to replace.
  EXPECT_FALSE(ReplaceMarkerTag(text, "BFLD_A_1", "x"));
}

// A small install: one block with its marker, and a page that uses it.
class BlockGrowerTest : public ::testing::Test {
protected:
  // The block's file is named after its marker: BFLD_ROW_1 without the BFLD_ prefix gives
  // ROW_1.HTM. The block holds one slot, while the page in the first test holds a ROW_1 block with
  // two, which tells the two sources apart.
  void SetUp() override {
    TestEnvironment::WriteFile(env.Install() / "placeholders" / "ROW_1.HTM",
                               "<!--***BK_BEGIN_BLOCK***-->\n<table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td>"
                               "<img BFID=\"PH\" src=\"../placeholder.jpg\"></td></tr></table>\n<!-- BFLD_ROW_1 -->\n"
                               "<!--***BK_END_BLOCK***-->\n");
    fs::create_directories(imageFolder);
  }

  // Has to stand before imageFolder, which is initialised from env.Root(); members are built in
  // the order of their declaration.
  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
  fs::path imageFolder = env.Root() / "page";
};

TEST_F(BlockGrowerTest, CopiesThePageBlockOnceThePlaceholdersAreUsed) {
  Document page = Document::Parse("<table id=\"outer\"><tr><td>"
                                  "<table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\">"
                                  "<img BFID=\"UI\" src=\"./page/b.jpg\"></td></tr></table><!--BFLD_ROW_1--></td></tr></table>");
  auto site = FindMarkerSite(page, prompter);
  ASSERT_TRUE(site);
  // The page writes its marker without blanks inside the comment, the block file with them; both
  // read as the same name.
  EXPECT_EQ(site->markerName, "BFLD_ROW_1");
  BlockGrower grower(page, settings, prompter, imageFolder, "page");
  std::string name = site->markerName;
  std::string text = OuterHtml(*site->table);
  // Both slots are taken, so a block has to be added. The copy has two slots, like the block on
  // the page and unlike the one in the file: the first takes the picture, the second stays free.
  ASSERT_TRUE(grower.Grow(name, text, kPhoto));
  // The added block ends with a marker of the same name, so the next growth can go on from there.
  EXPECT_EQ(name, "BFLD_ROW_1");
  // The copy: user images back to placeholders, the last showing the additional-images picture,
  // then the block file's marker; the first placeholder took the picture.
  EXPECT_NE(text.find("<table BFID=\"FX\" BFSQ=\"ROW_1\"><tbody><tr><td><img BFID=\"UI\" src=\"./page/My_Photo__1_.jpg\">"
                      "<img BFID=\"PH\" src=\"./page/AdditionalImages.jpg\"></td></tr></tbody></table>"
                      "<!-- BFLD_ROW_1 --></td>"),
            std::string::npos)
      << text;
  ASSERT_TRUE(grower.Grow(name, text, PictureToPlace{"second.jpg"}));
  EXPECT_NE(text.find("<img BFID=\"UI\" src=\"./page/second.jpg\">"), std::string::npos) << "step 1: the free slot";
  // Grow hands its work back in text; this call puts it into the page in place of the site's
  // table.
  ASSERT_TRUE(ReplaceSiteTable(*site, text));
  // The outer table, the block that was there and one copy. A second copy for second.jpg would
  // have made four.
  EXPECT_EQ(page.ElementsByTag("table").size(), 3u);
  EXPECT_TRUE(prompter.shown.empty());
}

// Growing at the marker alone gives the page that growing its whole table gives,
// whether the block stands alone where the marker is or closes, opens or moves what
// is around it; a table that holds more than the marker is grown whole.
TEST_F(BlockGrowerTest, GrowingAtTheMarkerAloneGivesThePageTheWholeTableGives) {
  struct Case {
    const char* name;
    const char* page;
    const char* block;
    bool markerOnly;
  };
  // Blocks such as a bare cell or loose words between rows make the HTML parser add, close or move
  // elements, so parsing the small piece must still end in the same page. The last two cases need
  // the whole table: one has a free slot ahead of the marker, and in the other a div would close
  // the paragraph around the marker.
  const Case cases[] = {
      {"a row of its own", "<table><tbody><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\"></td></tr>\n<!-- BFLD_N_1 -->\n  "
                           "</tbody></table>",
       "<tr><td><img BFID=\"PH\" src=\"../placeholder.jpg\"></td></tr>\n<!-- BFLD_N_1 -->", true},
      {"a table in a cell", "<table><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\"><!-- BFLD_N_1 --> text</td></tr></table>",
       "<table><tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr></table><!-- BFLD_N_1 -->", true},
      {"rows that end the cell", "<table><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\"><!-- BFLD_N_1 --></td></tr></table>",
       "<tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr><!-- BFLD_N_1 -->", true},
      {"a cell without its row", "<table><tbody><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\"></td></tr><!-- BFLD_N_1 -->"
                                 "</tbody></table>",
       "<td><img BFID=\"PH\" src=\"x.jpg\"></td><!-- BFLD_N_1 -->", true},
      {"text the table moves out", "<table><tbody><tr><td><img BFID=\"UI\" src=\"./page/a.jpg\"></td></tr><!-- BFLD_N_1 -->"
                                   "</tbody></table>",
       "loose words<tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr><!-- BFLD_N_1 -->", true},
      {"a free slot elsewhere", "<table><tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr><!-- BFLD_N_1 --></table>",
       "<tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr><!-- BFLD_N_1 -->", false},
      {"a marker inside a paragraph", "<table><tr><td><p><img BFID=\"UI\" src=\"./page/a.jpg\"><!-- BFLD_N_1 --></p></td></tr>"
                                      "</table>",
       "<div><img BFID=\"PH\" src=\"x.jpg\"></div><!-- BFLD_N_1 -->", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same N_1.HTM, so it must be written before the growers of that case
    // run.
    TestEnvironment::WriteFile(env.Install() / "placeholders" / "N_1.HTM",
                               std::string("<!--***BK_BEGIN_BLOCK***-->\n") + c.block + "\n<!--***BK_END_BLOCK***-->\n");
    // Growing changes the page, so each of the two ways gets its own parse of the same markup.
    Document narrow = Document::Parse(c.page);
    Document whole = Document::Parse(c.page);
    auto narrowSite = FindMarkerSite(narrow, prompter);
    auto wholeSite = FindMarkerSite(whole, prompter);
    ASSERT_TRUE(narrowSite && wholeSite);
    const GrowthText growth = TextToGrow(*narrowSite, settings);
    EXPECT_EQ(growth.markerOnly, c.markerOnly);
    // The reference run: the whole table's markup, with the marker-only flag off so that
    // PutGrownText replaces the table.
    const GrowthText all{OuterHtml(*wholeSite->table), false};
    // A site's table is a node of the page it was found in, so page and site must stay paired.
    // Pointers let one loop serve both runs without copying the pages.
    for (auto [doc, site, from] : {std::tuple{&narrow, &*narrowSite, &growth}, std::tuple{&whole, &*wholeSite, &all}}) {
      BlockGrower grower(*doc, settings, prompter, imageFolder, "page");
      std::string name = site->markerName;
      // A copy, because Grow writes into it while PutGrownText still needs the GrowthText as it
      // was chosen.
      std::string text = from->text;
      ASSERT_TRUE(grower.Grow(name, text, kPhoto));
      ASSERT_TRUE(PutGrownText(*site, *from, text));
    }
    EXPECT_EQ(Serialize(narrow), Serialize(whole));
    // Two pages that both lack the picture would be equal as well, so its name is looked for too.
    EXPECT_NE(Serialize(narrow).find("My_Photo__1_.jpg"), std::string::npos);
  }
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(BlockGrowerTest, MissingBlockFileLeavesTheTextAsItWas) {
  Document page = Document::Parse("<table><tr><td><img BFID=\"UI\" src=\"a.jpg\"><!-- BFLD_GONE_1 --></td></tr></table>");
  auto site = FindMarkerSite(page, prompter);
  ASSERT_TRUE(site);
  BlockGrower grower(page, settings, prompter, imageFolder, "page");
  std::string name = site->markerName;
  std::string text = OuterHtml(*site->table);
  // The page has no GONE_1 block to copy and the install has no GONE_1.HTM. The marker itself is
  // well placed, so FindMarkerSite succeeds and the failure shows up here, with one message.
  EXPECT_FALSE(grower.Grow(name, text, kPhoto));
  // Grow changes both strings in place, so a failed call must not leave part of a block in them.
  EXPECT_EQ(text, OuterHtml(*site->table));
  EXPECT_EQ(name, "BFLD_GONE_1");
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text,
            "Error: Unable to open : " + (env.Install() / "placeholders" / "GONE_1.HTM").string());
}

TEST_F(BlockGrowerTest, MarkerOutsideATableIsAnInvalidTemplate) {
  Document page = Document::Parse("<p>x<!-- BFLD_ROW_1 --></p>");
  // Growing works on the markup of the table around the marker; without such a table the result is
  // empty and the user is told.
  EXPECT_FALSE(FindMarkerSite(page, prompter));
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text,
            "Error: Encountered an invalid HTML template. Replaceable tags MUST be contained within a table.");
}

// Grows an installed template picture by picture the way an addition does:
// the first picture into the template's own slot, the rest at the marker with one grower.
class InstalledTemplateTest : public ::testing::Test {
protected:
  void SetUp() override {
    env.UseBuiltInstall();
    fs::create_directories(imageFolder);
  }

  // Brings a template to the state of a page about to take pictures: old markers go out first,
  // then the page's meta content tells MarkNextLayout which layout to mark. If that names no known
  // sequence, a generic block is added at the end of the body and the meta is reset to match it.
  Document Prepare(const fs::path& templatePath) {
    auto doc = ReadPageFile(templatePath, prompter);
    EXPECT_TRUE(doc);
    RemoveMarkers(*doc);
    auto content = ReadMetaContent(*doc);
    EXPECT_TRUE(content);
    if (MarkNextLayout(*doc, *content, prompter) == MarkResult::NoSequence) {
      EXPECT_TRUE(Document::InsertHtml(*doc->Body(), InsertPosition::BeforeEnd, GenericBlockHtml()));
      EXPECT_TRUE(ResetMeta(*doc));
    }
    // What doc points to is not itself a local variable, so without the move this would ask for a
    // copy.
    return std::move(*doc);
  }

  // The pictures are p1 to p<count>, with p1 counted, so Add(doc, 8) calls Grow seven times.
  void Add(Document& doc, int count) {
    for (Node* img : doc.ElementsByTag("img"))
      if (GetBFID(*img) == "PH") {
        img->SetAttribute("src", "./page/p1.jpg");
        SetBFID(*img, "UI");
        break;
      }
    auto site = FindMarkerSite(doc, prompter);
    ASSERT_TRUE(site);
    BlockGrower grower(doc, settings, prompter, imageFolder, "page");
    std::string name = site->markerName;
    // Read after p1 went in. Text taken earlier would still show that slot as free, and putting it
    // back would lose p1.
    std::string text = OuterHtml(*site->table);
    // The same name and text go into each call, so p3 meets the slots and the marker that p2 left
    // behind. The page's table is replaced once, after the last picture.
    for (int i = 2; i <= count; ++i)
      ASSERT_TRUE(grower.Grow(name, text, PictureToPlace{"p" + std::to_string(i) + ".jpg"})) << i;
    ASSERT_TRUE(ReplaceSiteTable(*site, text));
  }

  // The "BFSQ" of the nearest table above each user image, in document order.
  std::vector<std::string> SequenceOfEachPicture(const Document& doc) {
    std::vector<std::string> out;
    for (Node* img : doc.ElementsByTag("img")) {
      if (GetBFID(*img) != "UI") continue;
      std::string sequence = "-";
      // The nearest BFSQ wins, so a picture in an inner block reports that block and not the one
      // around it; "-" stands for none.
      for (Node* n = img; n; n = n->Parent())
        if (auto s = GetBFSQ(*n)) {
          sequence = *s;
          break;
        }
      out.push_back(img->GetAttribute("src").value_or("") + " " + sequence);
    }
    return out;
  }

  TestEnvironment env;
  JSettings settings;
  RecordingPrompter prompter;
  fs::path imageFolder = env.Root() / "page";
};

TEST_F(InstalledTemplateTest, FeatureTemplateFillsItemCellsThenGrowsByItsLayouts) {
  Document doc = Prepare(fs::path(settings.GetTemplateDirectory()) / "showcase" / "feature.htm");
  // FEATURE_1 takes one picture and FEATURE_2 three, so eight pictures make two full rounds of
  // four.
  Add(doc, 8);
  EXPECT_EQ(SequenceOfEachPicture(doc), (std::vector<std::string>{
                                            "./page/p1.jpg FEATURE_1",
                                            "./page/p2.jpg FEATURE_2",
                                            "./page/p3.jpg FEATURE_2",
                                            "./page/p4.jpg FEATURE_2",
                                            "./page/p5.jpg FEATURE_1", // a new main block, not a detail block
                                            "./page/p6.jpg FEATURE_2",
                                            "./page/p7.jpg FEATURE_2",
                                            "./page/p8.jpg FEATURE_2",
                                        }));
  // Layout and item markers are both gathered, so a leftover item marker would show. After two
  // full rounds the one marker left asks for a main block again.
  std::vector<std::string> markers;
  for (Node* n : doc.AllNodes())
    if (n->IsComment() && (IsLayoutMarker(*n) || IsItemMarker(*n))) markers.push_back(MarkerName(n->CommentText()));
  EXPECT_EQ(markers, (std::vector<std::string>{"BFLD_FEATURE_1"}));
  // The grower is what was given this folder, so the file shows that growing also brings in the
  // picture a free slot displays.
  EXPECT_TRUE(fs::exists(imageFolder / "detail_slot.png"));
  EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(InstalledTemplateTest, PageWithoutSequenceGrowsByGenericBlocks) {
  auto path = env.Root() / "plain.htm";
  TestEnvironment::WriteFile(path, "<html><head><meta name=\"BFIM\" content=\"BFLD_X_1,1,1\"></head>"
                                   "<body><p>Hello</p></body></html>");
  // The meta names BFLD_X_1, which has no sequence in the install, so Prepare takes its generic
  // branch.
  Document doc = Prepare(path);
  EXPECT_EQ(ReadMetaContent(doc), "BFLD_generic_1,1,1");
  // The page had no image of its own, so p1 goes into the block Prepare added and the other three
  // grow from that block's marker.
  Add(doc, 4);
  EXPECT_EQ(SequenceOfEachPicture(doc),
            (std::vector<std::string>{"./page/p1.jpg GENERIC_1", "./page/p2.jpg GENERIC_1", "./page/p3.jpg GENERIC_1",
                                      "./page/p4.jpg GENERIC_1"}));
  EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
} // namespace brimfold::page
