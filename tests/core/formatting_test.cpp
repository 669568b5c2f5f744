/*
 * Applies formatting to an open page through selections built by hand, then checks the attributes,
 * the copied files and the messages shown. A fixture supplies the page, its image folder and a
 * prompter that records messages. Each selection holds plain pointers into the open page's tree,
 * so it is built from nodes looked up by id in that same page. What the selection is, a caret, a
 * text or a set of elements, decides which element changes or whether the request is turned down.
 */
#include "PageFixture.h"
#include "TestPictures.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"
#include "page/PageStyle.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;
using test::TestEnvironment;

// Gives the first match in document order, or null, which the clip art test uses to see that an
// image is gone. An element without an id never matches, since an empty optional differs from
// every string.
Node* ById(JHtmlPage& page, const char* id) {
  for (Node* n : page.Doc().AllElements())
    if (n->GetAttribute("id") == id) return n;
  return nullptr;
}

// The index is the child position in the parent where the caret stands: 1 is between the first and
// the second child. The last member stays empty unless the caret is inside a text.
PageSelection Caret(Node* parent, std::size_t index = 0) {
  return PageSelection{PageSelection::Kind::Caret, {}, parent, index, {}};
}
PageSelection Control(std::vector<Node*> nodes) { return PageSelection{PageSelection::Kind::Control, nodes, nullptr, 0, {}}; }

// One paragraph stands directly in the body and the other inside a table cell, so a fill has two
// possible targets. Of the two images only the second has a BFID, which is what sets an image slot
// apart from clip art.
const char* kPage = "<html><body id=\"body\"><p id=\"top\">Top</p><table id=\"t\"><tr id=\"r\"><td id=\"cell\">"
                    "<p id=\"text\">Hello <b id=\"bold\">there</b></p><img id=\"clip\" src=\"./page/star.gif\">"
                    "<img id=\"slot\" BFID=\"UI\" src=\"./page/a.jpg\"></td></tr></table></body></html>";

TEST(FormattingTest, FillGoesToTheCaretsCell) {
  PageFixture f;
  f.OpenText(kPage);
  std::string value = "#FF0000";
  // The search goes up from the b through the paragraph to the cell and stops there, so neither
  // the table nor the body is colored.
  f.page->ApplyAreaAttribute(Caret(ById(*f.page, "bold")), page::AreaAction::SetColor, value, f.ImageFolder());
  EXPECT_EQ(ById(*f.page, "cell")->GetAttribute("bgcolor"), "#FF0000");
  EXPECT_FALSE(ById(*f.page, "t")->HasAttribute("bgcolor"));
  EXPECT_FALSE(ById(*f.page, "body")->HasAttribute("bgcolor"));

  // No cell encloses this paragraph, so the body takes the fill.
  f.page->ApplyAreaAttribute(Caret(ById(*f.page, "top")), page::AreaAction::SetColor, value, f.ImageFolder());
  EXPECT_EQ(ById(*f.page, "body")->GetAttribute("bgcolor"), "#FF0000");
  std::string read;
  // For reading, the value argument is where the result is put, so it has to be a variable.
  EXPECT_TRUE(f.page->SetElementAttribute(*ById(*f.page, "body"), page::AreaAction::ReadColor, read, {}));
  EXPECT_EQ(read, "#FF0000");

  // A control selection fills its tables only; a text selection changes nothing.
  std::string blue = "blue";
  f.page->ApplyAreaAttribute(Control({ById(*f.page, "t"), ById(*f.page, "cell")}), page::AreaAction::SetColor, blue, {});
  EXPECT_EQ(ById(*f.page, "t")->GetAttribute("bgcolor"), "blue");
  EXPECT_EQ(ById(*f.page, "cell")->GetAttribute("bgcolor"), "#FF0000");
  f.page->ApplyAreaAttribute(PageSelection{PageSelection::Kind::Text, {}, ById(*f.page, "text"), 0, {}}, page::AreaAction::RemoveColor, blue, {});
  EXPECT_EQ(ById(*f.page, "cell")->GetAttribute("bgcolor"), "#FF0000");
  // The same request as the text selection above, now with a caret in the same paragraph, does
  // clear the cell. So it was the kind of selection that held it back before.
  f.page->ApplyAreaAttribute(Caret(ById(*f.page, "text")), page::AreaAction::RemoveColor, blue, {});
  EXPECT_FALSE(ById(*f.page, "cell")->HasAttribute("bgcolor"));
}

TEST(FormattingTest, BodyBackgroundInThumbnailModeReachesTheEnlargedPages) {
  PageFixture f;
  f.OpenTemplate(1);
  f.AddPictures({f.Picture("a.jpg")});
  // This writes the enlarged page, which has to exist before its text can be compared below.
  f.page->ThumbnailsOn(f.ImageFolder());
  fs::path enlarged = f.ImageFolder() / "a.htm";

  std::string none;
  std::string before = TestEnvironment::ReadFile(enlarged);
  f.page->ApplyAreaAttribute(Caret(f.page->Doc().Body()), page::AreaAction::RemoveBackground, none, f.ImageFolder());
  EXPECT_EQ(TestEnvironment::ReadFile(enlarged), before) << "nothing to remove";

  std::string picture = (f.env.Root() / "photos" / "bg one.gif").string();
  // The bytes are JPEG under a .gif name. The test follows the name only, whose space becomes an
  // underscore in the copy.
  test::WriteBytes(picture, test::JpegBytes(test::SolidImage(8, 8, 1, 2, 3)));
  f.page->ApplyAreaAttribute(Caret(f.page->Doc().Body()), page::AreaAction::SetBackground, picture, f.ImageFolder());
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "bg_one.gif"));
  std::string color;
  std::string background;
  f.page->GetBodyColors(color, background);
  // Until the page is linked again its background is the full path of the copy. The enlarged page
  // already has a relative one, without the folder, because it lies next to the picture.
  EXPECT_EQ(background, (f.ImageFolder() / "bg_one.gif").string());
  EXPECT_NE(TestEnvironment::ReadFile(enlarged).find("<BODY background=./bg_one.gif  BFID=\"LT\">"), std::string::npos)
      << TestEnvironment::ReadFile(enlarged);
  f.page->Relink();
  f.page->GetBodyColors(color, background);
  EXPECT_EQ(background, "./page/bg_one.gif");
}

TEST(FormattingTest, ClipArtNeverReplacesAnImageSlot) {
  PageFixture f;
  f.OpenText(kPage);
  std::string clip = (f.env.Root() / "art" / "sun (big).png").string();
  fs::create_directories(f.env.Root() / "art");
  test::WriteBytes(clip, test::PngBytes(test::SolidImage(30, 20, 250, 200, 0)));
  Node* slot = ById(*f.page, "slot");
  // A slot holds one of the user's pictures, so the request is refused and its src stays as it
  // was.
  EXPECT_FALSE(f.page->ClipArt(Control({slot}), page::ClipArtAction::InsertOrReplace, clip, f.ImageFolder()));
  EXPECT_EQ(slot->GetAttribute("src"), "./page/a.jpg");
  EXPECT_TRUE(f.page->ClipArt(Control({slot}), page::ClipArtAction::IsImageSlotSelected, clip, f.ImageFolder()));
  EXPECT_FALSE(f.page->ClipArt(Control({slot}), page::ClipArtAction::IsClipArtSelected, clip, f.ImageFolder()));

  Node* art = ById(*f.page, "clip");
  EXPECT_TRUE(f.page->ClipArt(Control({art}), page::ClipArtAction::IsClipArtSelected, clip, f.ImageFolder()));
  EXPECT_TRUE(f.page->ClipArt(Control({art}), page::ClipArtAction::InsertOrReplace, clip, f.ImageFolder()));
  // The space and both brackets each become an underscore, so "sun (big)" turns into "sun__big_".
  std::string copy = (f.ImageFolder() / "sun__big_.png").string();
  EXPECT_EQ(art->GetAttribute("src"), copy);
  // A replaced image takes the new picture's own size, 30 by 20, with the width as an attribute
  // and the height in the style.
  EXPECT_EQ(art->GetAttribute("width"), "30");
  EXPECT_EQ(GetStyleValue(*art, "height"), "20px");
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(f.page->ClipArt(Control({art}), page::ClipArtAction::Remove, clip, f.ImageFolder()));
  EXPECT_FALSE(ById(*f.page, "clip"));

  // Nothing selected: inserted at the caret.
  Node* text = ById(*f.page, "text");
  // A caret selects no image, so there is nothing to remove and the answer is false.
  EXPECT_FALSE(f.page->ClipArt(Caret(text, 1), page::ClipArtAction::Remove, clip, f.ImageFolder()));
  EXPECT_TRUE(f.page->ClipArt(Caret(text, 1), page::ClipArtAction::InsertOrReplace, clip, f.ImageFolder()));
  // The paragraph had two children, the text "Hello " and the b. Index 1 puts the image between
  // them, and unlike a replacement it gets a src and no size.
  ASSERT_EQ(text->ChildCount(), 3u);
  EXPECT_EQ(text->Child(1)->GetAttribute("src"), copy);
  EXPECT_EQ(text->Child(1)->Attributes().size(), 1u);
}

// The caret inside a text: the clip art goes in between its characters, which the
// engine counts in UTF-16 units.
TEST(FormattingTest, ClipArtGoesInAtTheCaretInsideText) {
  // "Grüße" and the space after it take 6 units and the emoji 2, so offset 8 is right behind it
  // and 12 is the end. Counted in UTF-8 bytes, 8 would fall in front of the emoji and 3 in the
  // middle of the "ü".
  struct Case {
    const char* name;
    std::size_t offset;
    const char* expected;
  } cases[] = {
      {"middle of a word", 3, "<p id=\"p\">Grü<img>ße \U0001F600 end<b>x</b></p>"},
      {"start", 0, "<p id=\"p\"><img>Grüße \U0001F600 end<b>x</b></p>"},
      {"after a character outside the basic plane", 8, "<p id=\"p\">Grüße \U0001F600<img> end<b>x</b></p>"},
      {"end of the text", 12, "<p id=\"p\">Grüße \U0001F600 end<img><b>x</b></p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f;
    f.OpenText("<html><body><p id=\"p\">Grüße \U0001F600 end<b>x</b></p></body></html>");
    std::string clip = (f.env.Root() / "star.png").string();
    test::WriteBytes(clip, test::PngBytes(test::SolidImage(4, 4, 250, 200, 0)));
    Node* p = ById(*f.page, "p");
    PageSelection caret = Caret(p, 1);
    // The place inside the text wins over the child index, which alone would put the image between
    // the text and the b.
    caret.text = TextPlace{0, c.offset};
    ASSERT_TRUE(f.page->ClipArt(caret, page::ClipArtAction::InsertOrReplace, clip, f.ImageFolder()));
    std::string html = OuterHtml(*p);
    const std::size_t img = html.find("<img");
    ASSERT_NE(img, std::string::npos);
    // Cuts everything between "<img" and its closing bracket, since the src holds a path that
    // differs from run to run.
    html.erase(img + 4, html.find('>', img) - img - 4);
    EXPECT_EQ(html, c.expected);
  }
}

TEST(FormattingTest, BodyFontFromTheSelectedText) {
  // Size 7 becomes 36pt. Size 9 has no counterpart, so the font size is left out while the rest
  // still counts as done. A missing face, however, stops the whole change.
  struct Case {
    const char* html;
    PageSelection::Kind kind;
    const char* message;
    const char* style;
  } cases[] = {
      {"<font id=\"s\" color=\"#112233\" face=\"Tahoma\" size=\"7\"><b>x</b></font>", PageSelection::Kind::Text, "",
       "font-family: Tahoma; color: #112233; font-size: 36pt"},
      {"<font id=\"s\" color=\"red\" face=\"Arial\" size=\"9\">x</font>", PageSelection::Kind::Text, "",
       "font-family: Arial; color: red"},
      {"<font id=\"s\" color=\"red\" size=\"2\">x</font>", PageSelection::Kind::Text,
       "Warning: Some font attributes empty\nfontColor = red, fontName = , fontSize = 2 \n", ""},
      {"<p id=\"s\">x</p>", PageSelection::Kind::Text, "Error: Text is not encapsulated by expected font tag.", ""},
      {"<p id=\"s\">x</p>", PageSelection::Kind::Caret, "Error: No text was selected.", ""},
  };
  for (const Case& c : cases) {
    PageFixture f;
    f.OpenText(std::string("<html><body>") + c.html + "</body></html>");
    Node* parent = ById(*f.page, "s");
    // Steps into the b in the first case, so the font tag has to be found from an element inside
    // it. In the other cases the first child is a text and the parent stays.
    if (parent->FirstChild() && parent->FirstChild()->IsElement()) parent = parent->FirstChild();
    bool done = f.page->SetBodyFontFromSelection(PageSelection{c.kind, {}, parent, 0, {}});
    EXPECT_EQ(done, std::string(c.message).empty()) << c.html;
    EXPECT_EQ(f.prompter.shown.empty() ? "" : f.prompter.shown[0].text, c.message) << c.html;
    // A refused request leaves the body without a style, not with half of one.
    EXPECT_EQ(f.page->Doc().Body()->GetAttribute("style").value_or(""), c.style) << c.html;
  }
  PageFixture f;
  f.OpenText("<html><body>x</body></html>");
  // A text selection without a parent has a message of its own, apart from that for a wrong tag.
  EXPECT_FALSE(f.page->SetBodyFontFromSelection(PageSelection{PageSelection::Kind::Text, {}, nullptr, 0, {}}));
  EXPECT_EQ(f.prompter.shown[0].text, "Error: Unable to get text range's parent element.");
}

TEST(FormattingTest, DirtyFlagFollowsChanges) {
  PageFixture f;
  f.OpenText(kPage);
  EXPECT_FALSE(f.page->IsDirty());
  std::string value = "red";
  f.page->SetElementAttribute(*ById(*f.page, "t"), page::AreaAction::SetColor, value, {});
  EXPECT_TRUE(f.page->IsDirty());
  f.page->SetDirty(false);
  EXPECT_FALSE(f.page->IsDirty());
  // An action that changes nothing must not mark the page as changed.
  f.page->SetElementAttribute(*ById(*f.page, "t"), page::AreaAction::Nothing, value, {});
  EXPECT_FALSE(f.page->IsDirty());
  f.page->SetDirty(true);
  EXPECT_TRUE(f.page->IsDirty());
}

} // namespace
} // namespace brimfold::page
