#include "PageFixture.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;
using test::TestEnvironment;

using Strings = std::vector<std::string>;

Strings Links(const PageFixture& f) {
  Strings out;
  for (Node* a : f.page->Doc().ElementsByTag("a"))
    if (HasBFIDContaining(*a, "TL")) out.push_back(a->GetAttribute("href").value_or(""));
  return out;
}

TEST(ThumbnailsTest, OnWithEmptyPlaceholdersLinksEverySlot) {
  PageFixture f;
  f.OpenTemplate(2);
  f.AddPictures({f.Picture("a.jpg", 900, 600)});
  EXPECT_FALSE(f.page->IsThumbnailMode());
  f.page->ThumbnailsOn(f.ImageFolder());
  EXPECT_TRUE(f.page->IsThumbnailMode());
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "PH ./page/bfth_placeholder.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/a.htm", "./page/placeholder.htm"}));
  for (const char* file : {"a.htm", "bfth_a.jpg", "placeholder.htm", "bfth_placeholder.jpg", "AdditionalImages.htm",
                           "bfth_AdditionalImages.jpg"})
    EXPECT_TRUE(fs::exists(f.ImageFolder() / file)) << file;
  // Each enlarged page names its picture's size, so a phone lays it out before the picture comes.
  const ImageRecord* large = f.images.Find("a.jpg");
  ASSERT_TRUE(large);
  const std::string size = "width=\"" + std::to_string(large->outWidth) + "\" height=\"" + std::to_string(large->outHeight) + "\"";
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "placeholder.htm").find("<img BFID=\"PH\" src=\"./placeholder.jpg\" width="),
            std::string::npos);
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "a.htm").find("<img BFID=\"UI\" src=\"./a.jpg\" " + size + " alt=\"Caption 1\">"),
            std::string::npos) << TestEnvironment::ReadFile(f.ImageFolder() / "a.htm");
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "a.htm").find(PhoneStyleMarkup()), std::string::npos);
  // The thumbnail captions need the phone rules of the page they are in.
  ASSERT_EQ(f.page->Doc().ElementsByTag("style").size(), 1u);
  EXPECT_EQ(OuterHtml(*f.page->Doc().ElementsByTag("style")[0]), PhoneStyleMarkup());
  ASSERT_TRUE(f.images.Find("bfth_a.jpg"));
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

TEST(ThumbnailsTest, RemovalAndReplacementKeepThumbnailLinks) {
  PageFixture f;
  f.OpenTemplate(2, 2);
  f.AddPictures({f.Picture("a.jpg"), f.Picture("b.jpg")});
  f.page->ThumbnailsOn(f.ImageFolder());
  ASSERT_TRUE(f.page->ReplaceImageByName("bfth_b.jpg", f.Picture("c.jpg"), true, f.ImageFolder(), false));
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_a.jpg", "UI ./page/bfth_c.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/a.htm", "./page/c.htm"}));
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "bfth_c.jpg"));
  EXPECT_FALSE(f.images.Find("b.jpg"));
  EXPECT_FALSE(f.images.Find("bfth_b.jpg"));
  f.page->RemoveImages(nullptr, {"bfth_a.jpg"});
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_c.jpg", "PH ./page/bfth_AdditionalImages.jpg"}));
  EXPECT_EQ(Links(f), (Strings{"./page/c.htm", "./page/AdditionalImages.htm"}));
  EXPECT_TRUE(f.images.Find("AdditionalImages.jpg")) << "placeholders are registered in thumbnail mode";
  f.page->RemoveImages(nullptr, {"bfth_c.jpg", "bfth_AdditionalImages.jpg"});
  EXPECT_EQ(f.Slots(), (Strings{"PH ./page/bfth_placeholder.jpg", "PH ./page/bfth_AdditionalImages.jpg"}));
  for (const char* name : {"a.jpg", "bfth_a.jpg", "c.jpg", "bfth_c.jpg"}) EXPECT_FALSE(f.images.Find(name)) << name;
}

TEST(ThumbnailsTest, OnThenOffRestoresRolesWithoutSizes) {
  PageFixture f;
  f.OpenTemplate(3);
  f.AddPictures({f.Picture("a.jpg"), f.Picture("b.jpg")});
  Strings before = f.Slots();
  f.page->ThumbnailsOn(f.ImageFolder());
  f.page->ThumbnailsOff();
  EXPECT_FALSE(f.page->IsThumbnailMode());
  EXPECT_EQ(f.Slots(), before);
  for (Node* img : f.page->Doc().ElementsByTag("img")) {
    EXPECT_FALSE(img->HasAttribute("width"));
    EXPECT_FALSE(img->HasAttribute("height"));
  }
  EXPECT_TRUE(Links(f).empty());
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "bfth_a.jpg")) << "the thumbnail files stay";
}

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
  auto body = [&] {
    std::string text = TestEnvironment::ReadFile(page);
    std::size_t at = text.find("<BODY ");
    return text.substr(at, text.find('>', at) + 1 - at);
  };
  fs::remove(page);
  TestEnvironment::WriteFile(page, original);
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveBackground, "", f.ImageFolder());
  EXPECT_EQ(TestEnvironment::ReadFile(page), original) << "no background: nothing changes";
  f.page->UpdateEnlargedPages(page::AreaAction::SetBackground, "/pics/My_bg.gif", f.ImageFolder());
  f.page->UpdateEnlargedPages(page::AreaAction::SetColor, "#00FF00", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY bgColor=#00FF00 background=./My_bg.gif  BFID=\"LT\">");
  f.page->UpdateEnlargedPages(page::AreaAction::SetColor, "red", f.ImageFolder());
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveBackground, "", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY bgColor=red  BFID=\"LT\">");
  f.page->UpdateEnlargedPages(page::AreaAction::RemoveColor, "", f.ImageFolder());
  f.page->UpdateEnlargedPages(page::AreaAction::Nothing, "x", f.ImageFolder());
  EXPECT_EQ(body(), "<BODY  BFID=\"LT\">");
}

} // namespace
} // namespace brimfold::page
