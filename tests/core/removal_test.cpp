/*
 * Checks how a page changes when its pictures are removed, swapped or replaced, and which picture
 * the view is then asked to show. Each test opens a template in a fixture, adds pictures and calls
 * the page, then compares the slots, and where it matters the captions, the image list and the
 * files on disk. Requests to the view are taken from the page with TakeViewRequest, which empties
 * the pending request, so the order of those calls matters.
 */
#include "PageFixture.h"
#include "page/PageFormat.h"

#include <gtest/gtest.h>

#include <set>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;

using Strings = std::vector<std::string>;

// Has the fixture supply a picture for each name and keeps the order, which decides the block each
// picture lands in.
Strings Paths(PageFixture& f, const Strings& names) {
  Strings out;
  for (const std::string& n : names) out.push_back(f.Picture(n));
  return out;
}

TEST(RemovalTest, RemovingAllOfSixBlocksKeepsTheMinimumAsPlaceholders) {
  PageFixture f;
  f.OpenTemplate(2, 4);
  f.AddPictures(Paths(f, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
  // Stops here if the page did not grow to six blocks, since the checks below depend on that
  // start.
  ASSERT_EQ(f.Slots().size(), 6u);
  // "A.JPG" must find "a.jpg", as names are matched without regard to case.
  f.page->RemoveImages(nullptr, {"A.JPG", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
  // Four blocks stay as the minimum. The last one shows AdditionalImages.jpg and the others the
  // ordinary placeholder, and neither counts as a user picture in the image list.
  EXPECT_EQ(f.Slots(), (Strings{"PH ./page/placeholder.jpg", "PH ./page/placeholder.jpg", "PH ./page/placeholder.jpg",
                                "PH ./page/AdditionalImages.jpg"}));
  EXPECT_EQ(f.page->Doc().ElementsByTag("table").size(), 5u) << "the outer table and four blocks";
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "placeholder.jpg"})
    EXPECT_FALSE(f.images.Find(name)) << name;
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "AdditionalImages.jpg"));
  auto request = f.page->TakeViewRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->imageName, "placeholder.jpg");
  EXPECT_TRUE(request->select);
}

TEST(RemovalTest, RemovingTheFirstOfFourAtTheMinimumMovesTheBlocksUp) {
  PageFixture f;
  f.OpenTemplate(4, 4);
  f.AddPictures(Paths(f, {"a.jpg", "b.jpg", "c.jpg"}));
  // Gives the fourth block the picture that belongs at the end. When that block moves up it must
  // switch to the ordinary placeholder, and the emptied first block takes over
  // AdditionalImages.jpg.
  f.page->Doc().ElementsByTag("img")[3]->SetAttribute("src", "./page/AdditionalImages.jpg");
  f.page->RemoveImages(nullptr, {"a.jpg"});
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/b.jpg", "UI ./page/c.jpg", "PH ./page/placeholder.jpg",
                                "PH ./page/AdditionalImages.jpg"}));
  // Captions travel with their blocks, so "Caption 1" at the end shows that the removed block was
  // moved there and not just emptied.
  EXPECT_EQ(f.Captions(), (Strings{"Caption 2", "Caption 3", "Caption 4", "Caption 1"}));
  EXPECT_FALSE(f.images.Find("a.jpg"));
  EXPECT_TRUE(f.images.Find("b.jpg"));
  // The view goes to the picture that followed the removed one.
  EXPECT_EQ(f.page->TakeViewRequest()->imageName, "b.jpg");
}

TEST(RemovalTest, MarkedBlocksGoToTheEndInOrderAndOnlyBlocksAfterOneMoveUp) {
  struct Case {
    const char* name;
    std::set<std::string> removed;
    Strings blocks;
    Strings slots;
  };
  // With a minimum of four, removing two of six deletes both blocks. Removing three would leave
  // only three, so one marked block is kept: block 5, the last marked, goes to the end as a
  // placeholder.
  const Case cases[] = {
      {"two of six", {"b.jpg", "e.jpg"}, {"1", "3", "4", "6"},
       {"UI ./page/AdditionalImages.jpg", "UI ./page/c.jpg", "PH ./page/placeholder.jpg", "UI ./page/f.jpg"}},
      {"three of six, one kept for the minimum", {"b.jpg", "c.jpg", "e.jpg"}, {"1", "4", "6", "5"},
       {"UI ./page/AdditionalImages.jpg", "PH ./page/placeholder.jpg", "UI ./page/f.jpg",
        "PH ./page/AdditionalImages.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f;
    f.OpenTemplate(2, 4);
    f.AddPictures(Paths(f, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
    // These pointers are used only before the removal. Blocks may be deleted by it, so the images
    // are looked up again afterwards.
    std::vector<Node*> images = f.page->Doc().ElementsByTag("img");
    // The title numbers each block by its starting position, so the order can be followed after
    // pictures and blocks have moved.
    for (std::size_t i = 0; i < images.size(); ++i)
      FindAncestorWithBFID("FX", *images[i])->SetAttribute("title", std::to_string(i + 1));
    // The first block stands before every removed one and keeps its picture; the
    // fourth moves up past a removed one and gets the placeholder.
    for (std::size_t i : {0u, 3u})
      images[i]->SetAttribute("src", "./page/AdditionalImages.jpg");
    f.page->RemoveImages(nullptr, c.removed);
    Strings blocks;
    for (Node* img : f.page->Doc().ElementsByTag("img"))
      blocks.push_back(FindAncestorWithBFID("FX", *img)->GetAttribute("title").value_or(""));
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_EQ(f.Slots(), c.slots);
  }
}

TEST(RemovalTest, RemovingUnderAnElementDeletesItsBlock) {
  PageFixture f;
  f.OpenTemplate(1);
  f.AddPictures(Paths(f, {"a.jpg", "b.jpg", "c.jpg"}));
  Node* second = FindAncestorWithBFID("FX", *f.page->Doc().ElementsByTag("img")[1]);
  // Drops the calls recorded while adding pictures, so that front() is the start of the removal.
  f.progress.calls.clear();
  // Only the picture inside the given block, b.jpg, is removed, which is why the progress starts
  // with a count of 1.
  f.page->RemoveImagesUnder(*second);
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/a.jpg", "UI ./page/c.jpg"}));
  EXPECT_EQ(f.progress.calls.front(), "Start 1 Removing");
  EXPECT_EQ(f.progress.calls.back(), "End");
  EXPECT_EQ(f.page->TakeViewRequest()->imageName, "c.jpg");
  f.page->RemoveImages(nullptr, {"c.jpg"});
  EXPECT_EQ(f.page->TakeViewRequest()->imageName, "a.jpg") << "the one before when the last went";
  f.page->RemoveImages(nullptr, {"a.jpg"});
  EXPECT_EQ(f.Slots(), (Strings{"PH ./page/AdditionalImages.jpg"})) << "the last kept block of the minimum";
}

TEST(RemovalTest, ScrollAndSelectRequests) {
  PageFixture f;
  f.OpenTemplate(2);
  f.AddPictures(Paths(f, {"a.jpg"}));
  // Discards any request left by adding the picture; otherwise the check after the missing name
  // could see it.
  f.page->TakeViewRequest();
  f.page->ScrollToImage("MISSING.jpg", true);
  EXPECT_FALSE(f.page->TakeViewRequest());
  f.page->ScrollToImage("A.JPG", false);
  auto request = f.page->TakeViewRequest();
  ASSERT_TRUE(request);
  // The request carries the name as the page stores it, not the spelling passed in.
  EXPECT_EQ(request->imageName, "a.jpg");
  EXPECT_TRUE(request->scroll);
  EXPECT_FALSE(request->select);
  EXPECT_FALSE(f.page->TakeViewRequest()) << "handed over once";
  f.page->SelectImageByName("placeholder.jpg");
  request = f.page->TakeViewRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->imageName, "placeholder.jpg");
  EXPECT_TRUE(request->select);
}

TEST(RemovalTest, SwappingMovesCaptions) {
  PageFixture f;
  f.OpenTemplate(3);
  f.AddPictures(Paths(f, {"a.jpg", "b.jpg", "c.jpg"}));
  // Pictures and captions change places together, and the view is asked for c.jpg, which now
  // stands where a.jpg was.
  ASSERT_TRUE(f.page->SwapImages("A.jpg", "c.jpg", true));
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/c.jpg", "UI ./page/b.jpg", "UI ./page/a.jpg"}));
  EXPECT_EQ(f.Captions(), (Strings{"Caption 3", "Caption 2", "Caption 1"}));
  EXPECT_EQ(f.page->TakeViewRequest()->imageName, "c.jpg");
  // An unknown name makes the swap fail.
  EXPECT_FALSE(f.page->SwapImages("a.jpg", "missing.jpg", false));
}

TEST(RemovalTest, ReplacingByName) {
  PageFixture f;
  f.OpenTemplate(2);
  f.AddPictures(Paths(f, {"a.jpg"}));
  // The new file is stored as "new_one.jpg": the space becomes an underscore and the extension
  // changes from png to jpg. The entry for the old picture leaves the image list.
  ASSERT_TRUE(f.page->ReplaceImageByName("A.JPG", f.Picture("new one.png"), false, f.ImageFolder(), false));
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/new_one.jpg", "PH ./page/placeholder.jpg"}));
  EXPECT_FALSE(f.images.Find("a.jpg"));
  EXPECT_TRUE(f.images.Find("new_one.jpg"));
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "new_one.jpg"));
  EXPECT_FALSE(f.page->ReplaceImageByName("placeholder.jpg", f.Picture("x.jpg"), false, f.ImageFolder(), false))
      << "only user images are replaced";
  // Replacing a picture with the placeholder file turns its slot back into a placeholder, and no
  // user picture is listed for it.
  ASSERT_TRUE(f.page->ReplaceImageByName("new_one.jpg", f.settings.GetImagePlaceHolder(), false, f.ImageFolder(), true));
  EXPECT_EQ(f.Slots(), (Strings{"PH ./page/placeholder.jpg", "PH ./page/placeholder.jpg"}));
  EXPECT_FALSE(f.images.Find("placeholder.jpg"));
}

} // namespace
} // namespace brimfold::page
