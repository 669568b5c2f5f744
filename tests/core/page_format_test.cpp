/*
 * Tests how a page's layout marks are read, checked and changed. The BFIM meta tag holds three
 * fields: a layout name, a cycle length and a minimum number of blocks. BFSQ and BFSI attributes
 * mark sequences and slots, and comments starting with BFLD_ or BFLI_ mark places to fill. The
 * tests parse small pages built by Page and Meta, call one operation, then compare nodes or
 * written HTML, along with the messages shown for a bad meta tag.
 */
#include "TestEnvironment.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
using test::RecordingPrompter;

std::string Page(const std::string& meta, const std::string& body) {
  return "<html><head>" + meta + "</head><body>" + body + "</body></html>";
}
// The content goes in unescaped, so it must not contain a double quote.
std::string Meta(const std::string& content) { return "<meta name=\"BFIM\" content=\"" + content + "\">"; }

TEST(PageFormatTest, NextLayoutMarkerFollowsTheCycle) {
  // The number of the last sequence moves on within the cycle length: with a cycle of 3, ROW_2
  // gives 3 and ROW_3 wraps to 1. The rest of the marker is taken from the meta tag, which is why
  // GENERIC_1 yields the lower-case BFLD_generic_1.
  struct Case {
    const char* meta;
    const char* lastSequence;
    const char* marker;
  } cases[] = {
      {"BFLD_generic_1,1,1", "GENERIC_1", "BFLD_generic_1"}, // cycle of one wraps to 1
      {"BFLD_ROW_1, 3, 2", "ROW_3", "BFLD_ROW_1"},
      {"BFLD_ROW_1, 3, 2", "ROW_2", "BFLD_ROW_3"},
  };
  for (const Case& c : cases) {
    // The first table is ROW_1 in each case. Counting on from it would give ROW_2, which no case
    // expects, so the last sequence in the page must be the one used.
    Document doc = Document::Parse(Page(Meta(c.meta), "<table BFSQ=\"ROW_1\"><tr><td>a</td></tr></table><p>x</p>"
                                                      "<table BFSQ=\"" + std::string(c.lastSequence) +
                                                      "\"><tr><td>b</td></tr></table><p>y</p>"));
    RecordingPrompter prompter;
    ASSERT_EQ(MarkNextLayout(doc, *ReadMetaContent(doc), prompter), MarkResult::Marked) << c.lastSequence;
    Node* last = doc.ElementsByTag("table").back();
    // The marker belongs directly after the last table, before the closing paragraph, and not at
    // the end of the body.
    ASSERT_NE(last->NextSibling(), nullptr);
    EXPECT_EQ(last->NextSibling()->CommentText(), "<!--" + std::string(c.marker) + "-->") << c.lastSequence;
    EXPECT_TRUE(prompter.shown.empty());
  }
}

TEST(PageFormatTest, MarkNextLayoutWithoutSequenceOrWithBadMeta) {
  RecordingPrompter prompter;
  Document plain = Document::Parse(Page(Meta("BFLD_generic_1,1,1"), "<p>x</p>"));
  // A page without a sequence is an ordinary result and shows no message; the two messages counted
  // below come from the two bad meta contents.
  EXPECT_EQ(MarkNextLayout(plain, "BFLD_generic_1,1,1", prompter), MarkResult::NoSequence);
  Document twoFields = Document::Parse(Page(Meta("BFLD_ROW_1,3"), "<table BFSQ=\"ROW_1\"><tr><td></td></tr></table>"));
  EXPECT_EQ(MarkNextLayout(twoFields, "BFLD_ROW_1,3", prompter), MarkResult::InvalidMeta);
  // Three fields this time, but no underscore in the layout name, so the message changes from
  // missing to badly formed. The content passed in is what gets judged, not the tag in the
  // document.
  EXPECT_EQ(MarkNextLayout(twoFields, "BFLDROW,3,1", prompter), MarkResult::InvalidMeta);
  for (Node* n : twoFields.AllNodes()) EXPECT_FALSE(n->IsComment()) << "nothing inserted";
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text, "Error: Page is not a valid Brimfold file, missing Brimfold meta tag.");
  EXPECT_EQ(prompter.shown[1].text, "Error: Page is not a valid Brimfold file, badly formed Brimfold meta tag.");
}

TEST(PageFormatTest, ValidationMessages) {
  // A wrong number of fields, too few or too many, gives the "missing" message; only with three
  // fields does the layout name matter. Numbers are not checked: the x in the valid case is
  // accepted and read as 0.
  struct Case {
    const char* name;
    std::string head;
    const char* message; // nothing: valid
  } cases[] = {
      {"no meta", "<meta name=\"other\" content=\"a,b,c\">",
       "Error: Current HTML page is not a valid Brimfold file, unable to insert images."},
      {"meta without content", "<meta name=\"BFIM\">",
       "Error: Current HTML page is not a valid Brimfold file, unable to insert images."},
      {"two fields", Meta("BFLD_generic_1,1"), "Error: Page is not a valid Brimfold file, missing Brimfold meta tag."},
      {"four fields", Meta("BFLD_generic_1,1,1,1"),
       "Error: Page is not a valid Brimfold file, missing Brimfold meta tag."},
      {"layout name without _", Meta("BFLDGENERIC,1,1"),
       "Error: Page is not a valid Brimfold file, badly formed Brimfold meta tag."},
      {"valid", Meta(" BFLD_generic_1 , 2 ,x"), nullptr},
  };
  for (const Case& c : cases) {
    RecordingPrompter prompter;
    auto fields = ValidatePage(Document::Parse(Page(c.head, "")), prompter);
    if (c.message) {
      EXPECT_FALSE(fields) << c.name;
      ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
      EXPECT_EQ(prompter.shown[0].text, c.message) << c.name;
    } else {
      ASSERT_TRUE(fields) << c.name;
      // The blanks around the name and the 2 in the meta content are trimmed off.
      EXPECT_EQ(fields->layoutName, "BFLD_generic_1");
      EXPECT_EQ(fields->cycleLength, 2);
      EXPECT_EQ(fields->minimum, 0) << "a non-number reads as 0";
      EXPECT_TRUE(prompter.shown.empty());
    }
  }
}

TEST(PageFormatTest, TheLastOfTwoMetaTagsCounts) {
  // The paragraph named BFIM comes last in the page but is no meta element, so it must not be
  // taken for the tag.
  Document doc = Document::Parse(Page(Meta("BFLD_A_1,1,1") + Meta("BFLD_B_1,2,3"), "<p name=\"BFIM\">x</p>"));
  EXPECT_EQ(ReadMetaContent(doc), "BFLD_B_1,2,3");
  EXPECT_EQ(MinimumBlocks(doc), 3);
  // The reset must change the same tag that ReadMetaContent reads, the last one. Changing the
  // first would leave the page's effective layout as it was.
  ASSERT_TRUE(ResetMeta(doc));
  auto metas = doc.ElementsByTag("meta");
  EXPECT_EQ(metas[0]->GetAttribute("content"), "BFLD_A_1,1,1");
  EXPECT_EQ(metas[1]->GetAttribute("content"), "BFLD_generic_1,1,1");
  Document none = Document::Parse(Page("", ""));
  EXPECT_EQ(ReadMetaContent(none), std::nullopt);
  // Without a meta tag the minimum falls back to 1, the same value a reset writes.
  EXPECT_EQ(MinimumBlocks(none), 1);
  EXPECT_FALSE(ResetMeta(none));
}

TEST(PageFormatTest, ItemMarkersOnlyInEmptyCells) {
  // The engine sends attribute names back in lower case: both spellings count as a slot.
  Document doc = Document::Parse(Page("", "<table><tr>"
                                          "<td BFSI=\"D_1\"><img BFID=\"PH\" src=\"a.jpg\"></td>"
                                          "<td bfsi=\"D_1\"><img bfid=\"UI\" src=\"b.jpg\"></td>"
                                          "<td BFSI=\"D_1\">text</td>"
                                          "<td>plain</td></tr></table>"));
  // A cell counts as empty when it holds no image slot, so the one with plain text still gets a
  // marker. The marker is BFLI_ plus the cell's BFSI value and goes before the existing content.
  AddItemMarkers(doc);
  auto cells = doc.ElementsByTag("td");
  EXPECT_FALSE(cells[0]->FirstChild()->IsComment());
  EXPECT_FALSE(cells[1]->FirstChild()->IsComment());
  EXPECT_EQ(OuterHtml(*cells[2]), "<td BFSI=\"D_1\"><!--BFLI_D_1-->text</td>");
  EXPECT_EQ(OuterHtml(*cells[3]), "<td>plain</td>");

  // Blanks inside the comment do not hide a marker: this one is removed, while a comment with
  // neither prefix stays.
  cells[3]->InsertAdjacent(InsertPosition::BeforeEnd, Document::CreateComment(" BFLD_X_1 "));
  cells[3]->InsertAdjacent(InsertPosition::BeforeEnd, Document::CreateComment(" keep "));
  RemoveMarkers(doc);
  EXPECT_EQ(OuterHtml(*cells[2]), "<td BFSI=\"D_1\">text</td>");
  EXPECT_EQ(OuterHtml(*cells[3]), "<td>plain<!-- keep --></td>");
}

TEST(PageFormatTest, AttributeReadsAndAncestors) {
  // The first table (BFSQ ROW_1) contains the second (BFID FX), which contains the first img. The
  // third table stands apart, and its row holds two image slots. The indexes below count elements
  // in this order.
  Document doc = Document::Parse(Page("", "<table BFSQ=\"ROW_1\" id=\"outer\"><tr BFSQ=\"ROW_1\"><td BFL=\"1\">"
                                          "<table BFID=\"FX\"><tr><td BFL=\"2\"><a BFID=\"TL\" href=\"x\">"
                                          "<img BFID=\"UI\" src=\"u.jpg\"></a></td></tr></table></td></tr></table>"
                                          "<table><tr BFSQ=\"ROW_2\"><td><img BFID=\"PH\"><img BFID=\"UI\"></td></tr></table>"));
  Node* img = doc.ElementsByTag("img").at(0);
  auto cells = doc.ElementsByTag("td");
  EXPECT_EQ(GetBFID(*img), "UI");
  // Attributes are read from the node itself: the img has no BFSQ although the table and row
  // around it do.
  EXPECT_EQ(GetBFSQ(*img), std::nullopt);
  EXPECT_TRUE(IsBFLSet(*cells[0]));
  // Only the value 1 counts as set; a 2 or a missing attribute does not.
  EXPECT_FALSE(IsBFLSet(*cells[1]));
  EXPECT_FALSE(IsBFLSet(*img));
  SetBFID(*img, "PH");
  EXPECT_EQ(img->GetAttribute("BFID"), "PH");

  Node* fx = FindAncestorWithBFID("FX", *img);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->TagName(), "table");
  EXPECT_EQ(FindAncestorWithBFID("TL", *img)->TagName(), "a");
  EXPECT_EQ(FindAncestorWithBFID("LT", *img), nullptr);
  EXPECT_EQ(FindEnclosingTable(*img), fx);
  // The search starts at the node itself, so a table is its own enclosing table.
  EXPECT_EQ(FindEnclosingTable(*fx), fx);
  EXPECT_EQ(FindEnclosingTable(*doc.Body()), nullptr);

  // The search climbs out of the inner table, whose own row has no BFSQ, to the ROW_1 mark around
  // it.
  Node* row = FindSequenceRow(*fx);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetAttribute("BFSQ"), "ROW_1");
  // A row with two image slots is not one block's row.
  EXPECT_EQ(FindSequenceRow(*doc.ElementsByTag("img").at(1)), nullptr);
  // This table's ROW_2 row lies inside it. The search only goes upwards, so it finds nothing.
  EXPECT_EQ(FindSequenceRow(*doc.ElementsByTag("table").at(2)), nullptr) << "no row above";

  // The BFLD_ prefix is dropped before the rest is compared with BFSQ. The result is the element's
  // HTML with its own tag, and rfind from position 0 checks that it starts with that tag.
  auto block = FindSequenceBlock(doc, "BFLD_ROW_2");
  ASSERT_TRUE(block);
  EXPECT_EQ(block->rfind("<tr BFSQ=\"ROW_2\">", 0), 0u);
  EXPECT_EQ(FindSequenceBlock(doc, "BFLD_row_2"), std::nullopt) << "keys are compared with case";
}

// MarkerName removes the comment delimiters and the blanks inside them; MarkerKey then removes the
// prefix. So <!-- BFLD_GENERIC_1 --> becomes BFLD_GENERIC_1 and then GENERIC_1.
TEST(PageFormatTest, MarkerNamesAndKeys) {
  EXPECT_EQ(MarkerName("<!-- BFLD_GENERIC_1 -->"), "BFLD_GENERIC_1");
  EXPECT_EQ(MarkerName("<!--BFLI_DETAIL_1-->"), "BFLI_DETAIL_1");
  EXPECT_EQ(MarkerKey("BFLD_GENERIC_1"), "GENERIC_1");
  EXPECT_EQ(MarkerKey("BFLI_DETAIL_1"), "DETAIL_1");
  Document doc = Document::Parse(Page("", "<p>x</p>"));
  Node* p = doc.ElementsByTag("p").at(0);
  ASSERT_NE(InsertComment(*p, "BFLD_A_1", InsertPosition::AfterEnd), nullptr);
  ASSERT_NE(InsertComment(*p, "BFLI_B_1", InsertPosition::AfterBegin), nullptr);
  // Text without a marker prefix is refused with null and leaves the page alone, as the HTML
  // compared next shows.
  EXPECT_EQ(InsertComment(*p, "x", InsertPosition::BeforeEnd), nullptr);
  EXPECT_EQ(InnerHtml(*doc.Body()), "<p><!--BFLI_B_1-->x</p><!--BFLD_A_1-->");
}

} // namespace
} // namespace brimfold::page
