/*
 * Checks how a page moves in and out of thumbnail mode, working through a page fixture that holds
 * an open document, an image store, an image folder and a prompter. The tests place pictures,
 * switch the mode, then read the result from three sides: the slots and links in the document, the
 * records in the store and the files on disk. The parameterised round trip builds two pages from
 * the same template and photos, one of which goes through thumbnail mode, and expects them to end
 * the same. The last tests cover slots without a link and the body tag of the enlarged pages.
 */
#include "PageFixture.h"
#include "base/Paths.h"
#include "page/DomWriter.h"
#include "page/MarkupText.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"
#include "page/PageStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;
using test::TestEnvironment;

using Strings = std::vector<std::string>;

// Gathers the targets of the anchors whose BFID contains TL. An anchor without an href adds an
// empty string, so it still counts against the expected list.
Strings Links(const PageFixture& f) {
  Strings out;
  for (Node* a : f.page->Doc().ElementsByTag("a"))
    if (HasBFIDContaining(*a, "TL")) out.push_back(a->GetAttribute("href").value_or(""));
  return out;
}

// Two slots get one picture, so a filled slot and a placeholder are both seen going through the
// switch. The AdditionalImages files are expected although neither slot shows that picture yet.
TEST(ThumbnailsTest, OnWithEmptyPlaceholdersLinksEverySlot) {
  PageFixture f;
  f.OpenTemplate(2);
  f.AddPictures({f.Picture("a.jpg", 900, 600)});
  EXPECT_FALSE(f.page->IsThumbnailMode());
  f.page->ThumbnailsOn(f.ImageFolder());
  EXPECT_TRUE(f.page->IsThumbnailMode());
  // The role in front of each source is unchanged by the switch: the second slot is still PH
  // although it now shows a thumbnail and has a link.
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "PH ./page/bfth_placeholder.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/a.htm", "./page/placeholder.htm"}));
  for (const char* file : {"a.htm", "bfth_a.jpg", "placeholder.htm", "bfth_placeholder.jpg", "AdditionalImages.htm",
                           "bfth_AdditionalImages.jpg"})
    EXPECT_TRUE(fs::exists(f.ImageFolder() / file)) << file;
  // Each enlarged page names its picture's size, so a phone lays it out before the picture comes.
  const ImageRecord* large = f.images.Find("a.jpg");
  // Asserted rather than expected, because the next line reads through the pointer.
  ASSERT_TRUE(large);
  const std::string size = "width=\"" + std::to_string(large->outWidth) + "\" height=\"" + std::to_string(large->outHeight) + "\"";
  // Only the start of the width attribute is looked for here; the full size is compared for a.jpg,
  // whose record was fetched above.
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "placeholder.htm").find("<img BFID=\"PH\" src=\"./placeholder.jpg\" width="),
            std::string::npos);
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "a.htm").find("<img BFID=\"UI\" src=\"./a.jpg\" " + size + " alt=\"Caption 1\">"),
            std::string::npos) << TestEnvironment::ReadFile(f.ImageFolder() / "a.htm");
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "a.htm").find(PhoneStyleMarkup()), std::string::npos);
  // The thumbnail captions need the phone rules of the page they are in.
  ASSERT_EQ(f.page->Doc().ElementsByTag("style").size(), 1u);
  EXPECT_EQ(OuterHtml(*f.page->Doc().ElementsByTag("style")[0]), PhoneStyleMarkup());
  ASSERT_TRUE(f.images.Find("bfth_a.jpg"));
  // The page gives the size of the small picture it shows, while a.htm gives the size of the
  // enlarged copy.
  EXPECT_EQ(f.page->Doc().ElementsByTag("img")[0]->GetAttribute("width"),
            std::to_string(f.images.Find("bfth_a.jpg")->outWidth));
  EXPECT_EQ(f.images.Find("a.jpg")->outWidth, 576u) << "the copy at the enlarged size";

  // Placements go on making thumbnails: into the linked placeholder, then a new block.
  f.AddPictures({f.Picture("b.jpg"), f.Picture("c.jpg")}, true);
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "UI ./page/bfth_b.jpg", "UI ./page/bfth_c.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/a.htm", "./page/b.htm", "./page/c.htm"}));
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "c.htm"));
  EXPECT_TRUE(f.prompter.shown.empty());
}

// Store and page have to change together: a picture that leaves its slot must lose both its
// enlarged and its thumbnail record, and the links must follow the pictures that stay.
TEST(ThumbnailsTest, RemovalAndReplacementKeepThumbnailLinks) {
  PageFixture f;
  f.OpenTemplate(2, 2);
  f.AddPictures({f.Picture("a.jpg"), f.Picture("b.jpg")});
  f.page->ThumbnailsOn(f.ImageFolder());
  // The slot is named by its thumbnail file, bfth_b.jpg, because that is the source the page holds
  // in this mode; the new picture is given by its plain path.
  ASSERT_TRUE(f.page->ReplaceImageByName("bfth_b.jpg", f.Picture("c.jpg"), true, f.ImageFolder(), false));
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "UI ./page/bfth_c.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/a.htm", "./page/c.htm"}));
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "bfth_c.jpg"));
  EXPECT_FALSE(f.images.Find("b.jpg"));
  EXPECT_FALSE(f.images.Find("bfth_b.jpg"));
  f.page->RemoveImages(nullptr, {"bfth_a.jpg"});
  // Removing the first picture moves c up into its slot, link included, and the slot freed at the
  // end shows AdditionalImages.
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_c.jpg", "PH ./page/bfth_AdditionalImages.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/c.htm", "./page/AdditionalImages.htm"}));
  EXPECT_TRUE(f.images.Find("AdditionalImages.jpg")) << "placeholders are registered in thumbnail mode";
  f.page->RemoveImages(nullptr, {"bfth_c.jpg", "bfth_AdditionalImages.jpg"});
  EXPECT_EQ(f.Slots(), (Strings{"PH ./page/bfth_placeholder.jpg", "PH ./page/bfth_AdditionalImages.jpg"}));
  for (const char* name : {"a.jpg", "bfth_a.jpg", "c.jpg", "bfth_c.jpg"}) EXPECT_FALSE(f.images.Find(name)) << name;
}

// Three slots with two pictures leave one placeholder, so both roles and their plain sources have
// to come back.
TEST(ThumbnailsTest, OnThenOffRestoresRoles) {
  PageFixture f;
  f.OpenTemplate(3);
  f.AddPictures({f.Picture("a.jpg"), f.Picture("b.jpg")});
  Strings before = f.Slots();
  f.page->ThumbnailsOn(f.ImageFolder());
  f.page->ThumbnailsOff();
  EXPECT_FALSE(f.page->IsThumbnailMode());
  EXPECT_EQ(f.Slots(), before);
  EXPECT_TRUE(Links(f).empty());
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "bfth_a.jpg")) << "the thumbnail files stay";
}

// A page switched to thumbnails and back is the page made without them: every
// picture with its size in its attributes and its style (a phone lays the page out
// before the pictures come), and what the template said of its pictures.
struct RoundTripCase {
  const char* name;
  // Slots the template has by itself; pictures beyond this number need grown blocks.
  int slots;
  int placedBefore;  // pictures placed before thumbnails go on
  int placedWhileOn; // and while they are on, into their links and grown blocks
  bool reloaded;     // the page written and read again between the steps, as the command-line tool does
};

class ThumbnailsRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Photos of several shapes, one smaller than its slot.
std::vector<std::string> Photos(PageFixture& f, int count) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{900, 600}, {480, 640}, {64, 48}, {1200, 300}, {700, 700}};
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i)
    paths.push_back(f.Picture(std::string(1, static_cast<char>('a' + i)) + ".jpg", sizes[i % 5].first,
                              sizes[i % 5].second));
  return paths;
}

// The fixture's markup with pictures that say more of themselves than its plain ones.
std::string WithRichPictures(std::string html) {
  // The search text must match the fixture's placeholder tag exactly, or the pictures stay plain
  // and the round trip no longer covers class, border and style.
  ReplaceAll(html, "<img BFID=\"PH\" src=\"../placeholder.jpg\">",
             "<img BFID=\"PH\" border=\"0\" class=\"shot\" style=\"border-radius: 4px\" "
             "src=\"../placeholder.jpg\" width=\"234\" height=\"224\">");
  return html;
}

// A template of such pictures that grows by two alternating blocks: the second
// comes from its block file, later ones are copies of the page's own blocks.
void OpenRichTemplate(PageFixture& f, int slots) {
  // The store is tied to the settings before 2x copies are switched on; the round trip later looks
  // for the srcset this brings.
  f.images.FollowSettings(f.settings);
  ASSERT_TRUE(f.settings.SetHiDpiCopies(true));
  for (int key : {1, 2}) {
    std::string block = test::RowBlock("New caption");
    ReplaceAll(block, "ROW_1", "ROW_" + std::to_string(key));
    // Each block file names the other as its follower: key 1 gives 3 - 1 = 2 and key 2 gives 3 - 2
    // = 1, which makes the blocks alternate.
    TestEnvironment::WriteFile(f.env.Install() / "placeholders" / ("ROW_" + std::to_string(key) + ".HTM"),
                               "<!--***BK_BEGIN_BLOCK***-->\n" + WithRichPictures(block) + "\n<!-- BFLD_ROW_" +
                                   std::to_string(3 - key) + " -->\n<!--***BK_END_BLOCK***-->\n");
  }
  std::string html = WithRichPictures(test::TemplateHtml(slots));
  ReplaceAll(html, "BFLD_ROW_1,1,1", "BFLD_ROW_1,2,1");
  // As the shipped templates, it reads on phones already.
  html.insert(html.find("</head>"), ViewportMetaMarkup() + "\n" + PhoneStyleMarkup() + "\n");
  // Opened once the head holds the phone rules, so both pages of a round trip start with them,
  // whether or not they ever go through thumbnail mode.
  f.OpenText(html);
  // A working page's folder holds a copy of every picture the template shows.
  fs::copy_file(f.env.Install() / "content" / "placeholder.jpg", f.ImageFolder() / "placeholder.jpg");
}

// Only the text is opened again. Going through OpenRichTemplate would copy placeholder.jpg a
// second time, and copy_file throws when the target exists.
void Reload(PageFixture& f) { f.OpenText(Serialize(f.page->Doc())); }

// The page's text with its pictures' attributes in one order, which the markup of a
// slot does not keep.
std::string WithSortedPictureAttributes(const Document& doc) {
  // Works on a reparsed copy, so the page under test is not reordered.
  Document copy = Document::Parse(Serialize(doc));
  for (Node* img : copy.ElementsByTag("img")) {
    // A copy of the list, since the element's own attributes are removed while this one is walked.
    // All of them go before the first is set again, so the sorted order can become the written
    // order.
    std::vector<Attribute> attributes = img->Attributes();
    std::ranges::sort(attributes, {}, [](const Attribute& a) { return ToLowerAscii(a.name); });
    for (const Attribute& a : attributes) img->RemoveAttribute(a.name);
    for (const Attribute& a : attributes) img->SetAttribute(a.name, a.value);
  }
  return Serialize(copy);
}

// The direct page takes all its photos in one call and never enters thumbnail mode, while the
// other takes them in up to two calls around the switch.
TEST_P(ThumbnailsRoundTripTest, OffGivesThePageMadeWithoutThumbnails) {
  const RoundTripCase& c = GetParam();
  PageFixture direct;
  OpenRichTemplate(direct, c.slots);
  direct.AddPictures(Photos(direct, c.placedBefore + c.placedWhileOn));

  PageFixture f;
  OpenRichTemplate(f, c.slots);
  const std::vector<std::string> photos = Photos(f, c.placedBefore + c.placedWhileOn);
  if (c.placedBefore > 0) f.AddPictures({photos.begin(), photos.begin() + c.placedBefore});
  if (c.reloaded) Reload(f);
  f.page->ThumbnailsOn(f.ImageFolder());
  ASSERT_TRUE(f.page->IsThumbnailMode());
  if (c.reloaded) Reload(f);
  if (c.placedWhileOn > 0) {
    // For PlacedWhileOn, 2 slots with 1 picture before and 3 here: b takes the linked placeholder,
    // and c and d need grown blocks.
    f.AddPictures({photos.begin() + c.placedBefore, photos.end()}, true);
    if (c.reloaded) Reload(f);
  }
  f.page->ThumbnailsOff();
  ASSERT_FALSE(f.page->IsThumbnailMode());
  EXPECT_TRUE(f.prompter.shown.empty());

  for (Node* img : f.page->Doc().ElementsByTag("img")) {
    SCOPED_TRACE(OuterHtml(*img));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Both numbers start at 0, so a picture whose size was not read stops at the assertion instead
    // of being compared.
    f.images.GetImageSize((f.ImageFolder() / FileNameOf(img->GetAttribute("src").value_or(""))).string(), width,
                          height);
    ASSERT_GT(width, 0u);
    EXPECT_EQ(img->GetAttribute("width"), std::to_string(width));
    EXPECT_EQ(img->GetAttribute("height"), std::to_string(height));
    EXPECT_EQ(GetStyleValue(*img, "width"), std::to_string(width) + "px");
    EXPECT_EQ(GetStyleValue(*img, "height"), std::to_string(height) + "px");
  }
  // Without this, the comparison below would also pass if both pages had lost their 2x copies.
  if (c.placedBefore + c.placedWhileOn > 0) {
    EXPECT_NE(Serialize(direct.page->Doc()).find(" srcset="), std::string::npos) << "2x copies are offered";
  }
  EXPECT_EQ(WithSortedPictureAttributes(f.page->Doc()), WithSortedPictureAttributes(direct.page->Doc()));
  // Walks the direct page's folder, so thumbnail files that exist only in the other folder do not
  // count as a difference.
  for (const auto& entry : fs::directory_iterator(direct.ImageFolder())) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(TestEnvironment::ReadFile(f.ImageFolder() / entry.path().filename()),
              TestEnvironment::ReadFile(entry.path()))
        << "the copies are at their page sizes again";
  }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailsRoundTripTest,
    ::testing::Values(RoundTripCase{"EverySlotFilled", 3, 3, 0, false},
                      RoundTripCase{"PlaceholdersLeft", 3, 1, 0, false},
                      RoundTripCase{"GrownBlocks", 1, 4, 0, false},
                      RoundTripCase{"PlacedWhileOn", 2, 1, 3, false},
                      RoundTripCase{"ReloadedBetweenSteps", 2, 2, 0, true},
                      RoundTripCase{"PlacedWhileOnAndReloaded", 1, 1, 3, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& row) { return std::string(row.param.name); });

// The first picture sits in a table but has no TL link, so it keeps its thumbnail and one message
// is shown. The pass still goes on to the second, which has a link and gets b.jpg back.
TEST(ThumbnailsTest, OffWithoutLinkKeepsTheSlot) {
  PageFixture f;
  f.OpenText("<html><body><table BFID=\"FX\"><tr><td><img BFID=\"UI\" src=\"./page/bfth_a.jpg\"></td></tr></table>"
             "<a BFID=\"TL\" href=\"./page/b.htm\"><img BFID=\"UI\" src=\"./page/bfth_b.jpg\"></a></body></html>");
  f.page->ThumbnailsOff();
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "UI ./page/b.jpg"}));
  ASSERT_EQ(f.prompter.shown.size(), 1u);
  EXPECT_EQ(f.prompter.shown[0].text,
            "Error: Encountered an invalid HTML template. Replaceable tags MUST be contained within a table.");
}

TEST(ThumbnailsTest, EnlargedPagesCarryTheBodyColourAndBackground) {
  PageFixture f;
  // The background is given relative to the page, but the enlarged pages lie in the image folder
  // themselves, so ./page/bg.gif becomes ./bg.gif there.
  f.OpenTemplate(1, 1, "page", " bgcolor=\"#FFFFCC\" background=\"./page/bg.gif\"");
  f.AddPictures({f.Picture("a.jpg")});
  f.page->ThumbnailsOn(f.ImageFolder());
  for (const char* file : {"a.htm", "AdditionalImages.htm"})
    EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / file)
                  .find("<BODY bgColor=#FFFFCC background=./bg.gif  BFID=\"LT\">"),
              std::string::npos)
        << file;
}

TEST(ThumbnailsTest, UpdateEnlargedPagesActions) {
  PageFixture f;
  f.OpenTemplate(1);
  f.AddPictures({f.Picture("a.jpg")});
  f.page->ThumbnailsOn(f.ImageFolder());
  fs::path page = f.ImageFolder() / "a.htm";
  std::string original = TestEnvironment::ReadFile(page);
  // Reads the file afresh on each call and cuts from the opening of the body tag through its
  // closing bracket, so every check sees what is on disk.
  auto body = [&] {
    std::string text = TestEnvironment::ReadFile(page);
    std::size_t at = text.find("<BODY ");
    return text.substr(at, text.find('>', at) + 1 - at);
  };
  fs::remove(page);
  TestEnvironment::WriteFile(page, original);
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveBackground, "", f.ImageFolder());
  EXPECT_EQ(TestEnvironment::ReadFile(page), original) << "no background: nothing changes";
  // Only the file name of the given path is kept, and setting the colour next leaves the
  // background in place.
  f.page->UpdateEnlargedPages(page::AreaAction::SetBackground, "/pics/My_bg.gif", f.ImageFolder());
  f.page->UpdateEnlargedPages(page::AreaAction::SetColor, "#00FF00", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY bgColor=#00FF00 background=./My_bg.gif  BFID=\"LT\">");
  f.page->UpdateEnlargedPages(page::AreaAction::SetColor, "red", f.ImageFolder());
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveBackground, "", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY bgColor=red  BFID=\"LT\">");
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveColor, "", f.ImageFolder());
  // The Nothing action is given a value to show that it is ignored.
  f.page->UpdateEnlargedPages(page::AreaAction::Nothing, "x", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY  BFID=\"LT\">");
}

} // namespace
} // namespace brimfold::page
