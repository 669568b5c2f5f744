/*
 * Checks how pictures on a page get their alt text and who may overwrite it. The first tests cover
 * the text helpers alone: file names, descriptions and block captions. The page tests then place
 * real JPEG pictures and compare each slot's role, alt text and mark. They expect the seller's
 * text to win over the photo's description, then the block's caption, then the file name. The last
 * test covers the page language and lazy loading.
 */
#include "PageFixture.h"
#include "TestPictures.h"
#include "page/AltText.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
using test::PageFixture;
using test::TestEnvironment;
using Strings = std::vector<std::string>;

// Underscores and hyphens become blanks, runs of them collapse, the ends are trimmed and the
// extension goes. A name made only of underscores leaves an empty text.
TEST(AltTextTest, FileNamesBecomeWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"Beach_Day_.jpg", "Beach Day"}, {"My_Photo__1_.jpg", "My Photo 1"}, {"lamp.jpg", "lamp"},
      {"old-brass_knob.jpeg", "old brass knob"}, {"no extension", "no extension"}, {"___.jpg", ""}};
  for (const auto& [name, text] : cases) EXPECT_EQ(FileNameAltText(name), text) << name;
}

// A lone 0xE9 byte is not valid UTF-8, so it is expected to be read as Latin-1 and converted. The
// last case guards against converting valid UTF-8 a second time.
TEST(AltTextTest, DescriptionsAreOneLineOfUtf8) {
  EXPECT_EQ(DescriptionAltText("  Red lamp\n\nwith\tshade "), "Red lamp with shade");
  EXPECT_EQ(DescriptionAltText("Caf\xE9 chair"), "Caf\xC3\xA9 chair") << "Latin-1 IPTC text";
  EXPECT_EQ(DescriptionAltText("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

// A heading wins even when other text such as LABEL comes before it, and its nested markup is
// flattened. Without a heading the innermost cell with text counts, so "Item name" is chosen and
// not the surrounding cell's "More". Non-breaking spaces count as blanks.
TEST(AltTextTest, CaptionIsTheBlocksHeadingElseItsTextCell) {
  struct Case {
    const char* name;
    const char* block;
    std::optional<std::string> caption;
  };
  const Case cases[] = {
      {"heading beside the picture",
       "<table BFID=\"FX\"><tr><td><img BFID=\"UI\" src=\"a.jpg\"></td><td BFL=\"1\"><div>LABEL</div>"
       "<h3>Oak <b>desk</b></h3><p>Long text.</p></td></tr></table>",
       "Oak desk"},
      {"caption cell below",
       "<table BFID=\"FX\"><tr><td><img BFID=\"UI\" src=\"a.jpg\"></td></tr><tr><td> Front&nbsp;view </td></tr></table>",
       "Front view"},
      {"the innermost cell with text",
       "<table BFID=\"FX\"><tr><td><img BFID=\"UI\" src=\"a.jpg\"></td><td><table><tr><td>Item name</td>"
       "<td>$5</td></tr></table>More</td></tr></table>",
       "Item name"},
      {"a thumbnail's own line is no caption",
       "<table BFID=\"FX\"><tr><td><a BFID=\"TL\" href=\"a.htm\"><img BFID=\"UI\" src=\"bfth_a.jpg\"><font size=\"1\">"
       "<br>Click image to view larger version</font></a></td></tr></table>",
       std::nullopt},
      {"nothing but blanks", "<table BFID=\"FX\"><tr><td><img BFID=\"PH\" src=\"a.jpg\">&nbsp;</td></tr></table>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    Document doc = Document::Parse(std::string("<body>") + c.block + "</body>");
    EXPECT_EQ(BlockCaption(*doc.ElementsByTag("table").front()), c.caption) << c.name;
  }
}

// What one img element says about its alt text. The optionals keep a missing attribute apart from
// an empty one, which matters because placeholders carry an empty alt and no mark. The stream
// operator makes failed comparisons readable.
struct SlotAlt {
  std::string role;
  std::optional<std::string> alt;
  std::optional<std::string> mark;
  friend bool operator==(const SlotAlt&, const SlotAlt&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SlotAlt& s) {
    return out << s.role << " alt=" << s.alt.value_or("(none)") << " mark=" << s.mark.value_or("(none)");
  }
};

// Collects every img element of the page, placeholders included; an image without a role gets an
// empty one.
std::vector<SlotAlt> Alts(const PageFixture& f) {
  std::vector<SlotAlt> out;
  for (Node* img : f.page->Doc().ElementsByTag("img"))
    out.push_back({GetBFID(*img).value_or(""), img->GetAttribute("alt"), img->GetAttribute(kAltMarkAttribute)});
  return out;
}

// Every test starts with three open slots and one photo, lamp.jpg, that carries its own
// description. Setting that description needs the exiv2 command on the machine.
class PageAltTextTest : public ::testing::Test {
protected:
  // Three slots captioned "Caption 1" to "Caption 3"; the block file's own caption is "New caption".
  void SetUp() override {
    f.OpenTemplate(3);
    described = f.Picture("lamp.jpg");
    test::SetMetadata(described, {"set Xmp.dc.description lang=x-default Brass lamp, lit"});
  }
  PageFixture f;
  std::string described;
};

// Each slot takes its text from a different source, and the mark records it: "photo" for the
// picture's own description, "auto" for a text made from the caption or file name.
TEST_F(PageAltTextTest, EveryPictureGetsItsDescriptionCaptionOrName) {
  // Gives the block file the same caption as the page's second block. That caption then counts as
  // layout text, so the second slot has to fall back to its file name.
  TestEnvironment::WriteFile(f.env.Install() / "placeholders" / "ROW_1.HTM",
                             "<!--***BK_BEGIN_BLOCK***-->\n" + test::RowBlock("Caption 2") +
                                 "\n<!-- BFLD_ROW_1 -->\n<!--***BK_END_BLOCK***-->\n");
  f.AddPictures({described, f.Picture("Beach Day!.png"), f.Picture("chair.jpg")});
  // The second block's caption is the layout block's own text, which says nothing of the picture.
  EXPECT_EQ(Alts(f), (std::vector<SlotAlt>{{"UI", "Brass lamp, lit", "photo"},
                                           {"UI", "Beach Day", "auto"},
                                           {"UI", "Caption 3", "auto"}}));
  // Made texts follow the page; the photo's description stays.
  for (Node* cell : f.page->Doc().ElementsByTag("td"))
    if (cell->GetAttribute("class") == "caption") {
      while (cell->ChildCount()) cell->Child(0)->Remove();
      // The new text matches no layout caption, so the second slot, named after its file until
      // now, should take the caption too.
      cell->AppendChild(Node::MakeText("Seller's caption"));
    }
  f.page->UpdateAltTexts(f.ImageFolder());
  EXPECT_EQ(Alts(f), (std::vector<SlotAlt>{{"UI", "Brass lamp, lit", "photo"},
                                           {"UI", "Seller's caption", "auto"},
                                           {"UI", "Seller's caption", "auto"}}));
}

// One picture in three slots leaves two placeholders, which must have an empty alt and no mark.
TEST_F(PageAltTextTest, PlaceholdersHaveAnEmptyOneAndGrownBlocksStartAfresh) {
  f.AddPictures({described});
  EXPECT_EQ(Alts(f), (std::vector<SlotAlt>{{"UI", "Brass lamp, lit", "photo"},
                                           {"PH", "", std::nullopt},
                                           {"PH", "", std::nullopt}}));
  // Gives the first block a seller's text, so that a copy leaking into a grown block would show up
  // below.
  ASSERT_TRUE(f.page->SetAltText("lamp.jpg", "My own words", f.ImageFolder()));
  // Growing copies the first block; its picture's texts are not copied with it.
  f.AddPictures({f.Picture("b.jpg"), f.Picture("c.jpg"), f.Picture("d.jpg")});
  // Four pictures in three slots force a fourth block. It carries the first block's caption, so
  // "Caption 1" is right here, while "My own words" would mean the alt text was copied along.
  EXPECT_EQ(Alts(f).back(), (SlotAlt{"UI", "Caption 1", "auto"})) << Serialize(f.page->Doc());
  EXPECT_EQ(Alts(f).front(), (SlotAlt{"UI", "My own words", std::nullopt}));
}

// The seller's text is kept in the page through every change of the picture and its slot.
TEST_F(PageAltTextTest, TheSellersTextSurvivesEveryChange) {
  f.AddPictures({described, f.Picture("b.jpg")});
  // Outer blanks are trimmed, while the inner quotes stay and must be escaped once they reach
  // HTML.
  ASSERT_TRUE(f.page->SetAltText("lamp.jpg", "  Lamp, \"front\"  ", f.ImageFolder()));
  // A name that is not on the page is refused.
  EXPECT_FALSE(f.page->SetAltText("missing.jpg", "x", f.ImageFolder()));
  EXPECT_TRUE(f.page->IsSellersAltText("lamp.jpg"));
  EXPECT_FALSE(f.page->IsSellersAltText("b.jpg"));

  // With thumbnails on, the lamp is looked up by its thumbnail's name, and its text must also
  // appear, with quotes escaped, in the separate page lamp.htm. The other picture is still found
  // under its own name.
  f.page->ThumbnailsOn(f.ImageFolder());
  EXPECT_EQ(f.page->AltText("bfth_lamp.jpg"), "Lamp, \"front\"");
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "lamp.htm").find("alt=\"Lamp, &quot;front&quot;\""),
            std::string::npos);
  EXPECT_EQ(f.page->AltText("b.jpg"), "Caption 2");
  f.page->ThumbnailsOff();
  EXPECT_EQ(f.page->AltText("lamp.jpg"), "Lamp, \"front\"");

  // Captions move with their blocks, and the texts with their pictures.
  ASSERT_TRUE(f.page->SwapImages("lamp.jpg", "b.jpg", false));
  // After the swap each picture sits in the other's block. The seller's text follows the lamp, and
  // b.jpg still reads "Caption 2" because that caption moved as well.
  f.page->UpdateAltTexts(f.ImageFolder());
  EXPECT_EQ(f.page->AltText("lamp.jpg"), "Lamp, \"front\"");
  EXPECT_EQ(f.page->AltText("b.jpg"), "Caption 2");

  // Another photo in the slot: the seller's text stays with the slot, a made one is made anew.
  ASSERT_TRUE(f.page->ReplaceImageByName("lamp.jpg", f.Picture("new lamp.jpg"), false, f.ImageFolder(), false));
  // The blank in the new file name has become an underscore, so the picture is looked up as
  // new_lamp.jpg.
  EXPECT_EQ(f.page->AltText("new_lamp.jpg"), "Lamp, \"front\"");
  // The name lamp.jpg is free again after the replacement above. The slot had only a made text, so
  // the incoming photo's description takes over.
  ASSERT_TRUE(f.page->ReplaceImageByName("b.jpg", described, false, f.ImageFolder(), false));
  EXPECT_EQ(f.page->AltText("lamp.jpg"), "Brass lamp, lit");
  // The seller's text given and taken back: the photo's description again.
  ASSERT_TRUE(f.page->SetAltText("lamp.jpg", "Mine", f.ImageFolder()));
  // Clearing the seller's text must bring back the photo's description and not the caption,
  // although the description was overwritten in between.
  ASSERT_TRUE(f.page->SetAltText("lamp.jpg", "", f.ImageFolder()));
  EXPECT_EQ(f.page->AltText("lamp.jpg"), "Brass lamp, lit");

  // An empty text gives the picture its made one again.
  ASSERT_TRUE(f.page->SetAltText("new_lamp.jpg", " ", f.ImageFolder()));
  EXPECT_EQ(f.page->AltText("new_lamp.jpg"), "Caption 1");
  EXPECT_FALSE(f.page->IsSellersAltText("new_lamp.jpg"));
}

// Four pictures grow the page to four blocks, enough to have some on the first screen and some
// below it.
TEST_F(PageAltTextTest, LanguageAndLazyPictures) {
  ASSERT_TRUE(f.settings.Set("PageLanguage", "de-DE"));
  f.AddPictures({f.Picture("a.jpg"), f.Picture("b.jpg"), f.Picture("c.jpg"), f.Picture("d.jpg")});
  f.page->DeclareLanguage();
  EXPECT_EQ(f.page->Doc().DocumentElement()->GetAttribute("lang"), "de-DE");
  // A page's own language stays.
  f.page->Doc().DocumentElement()->SetAttribute("lang", "fr");
  // The setting still says de-DE, so this call would overwrite "fr" if an existing language were
  // not respected.
  f.page->DeclareLanguage();
  EXPECT_EQ(f.page->Language(), "fr");

  f.page->MarkLazyPictures();
  Strings loading;
  for (Node* img : f.page->Doc().ElementsByTag("img")) {
    // A dash stands for a missing attribute: the first two pictures must have none, and the rest
    // must be lazy.
    loading.push_back(img->GetAttribute("loading").value_or("-"));
    // Known dimensions let a browser reserve the space, so the page does not jump when a lazy
    // picture arrives.
    EXPECT_TRUE(img->HasAttribute("width") && img->HasAttribute("height"));
  }
  EXPECT_EQ(loading, (Strings{"-", "-", "lazy", "lazy"}));
  // A picture swapped onto the first screen loads at once.
  ASSERT_TRUE(f.page->SwapImages("a.jpg", "d.jpg", false));
  // Marking again has to work both ways: clear the attribute from the picture now in front and set
  // it on the one now at the end.
  f.page->MarkLazyPictures();
  EXPECT_EQ(f.page->Doc().ElementsByTag("img").front()->GetAttribute("loading"), std::nullopt);
  EXPECT_EQ(f.page->Doc().ElementsByTag("img").back()->GetAttribute("loading"), "lazy");
}

} // namespace
} // namespace brimfold::page
