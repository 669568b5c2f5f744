// The 2x copies for high-density screens: their sizes, how they follow every write of
// a copy, and how the page offers them (srcset) and lists them.
#include "PageFixture.h"
#include "TestPictures.h"
#include "images/ImageDecoder.h"
#include "page/DomWriter.h"
#include "page/DownloadEstimate.h"
#include "page/PageFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;
using test::TestEnvironment;
using Size = std::pair<std::uint32_t, std::uint32_t>;

// A missing or unreadable file gives {0, 0}, the same value as an empty Size in the case table, so
// one comparison checks either the size of a file or its absence.
Size FileSize(const fs::path& path) {
  std::optional<SourceInfo> info = ProbeImageFile(path.string());
  return info ? Size{info->width, info->height} : Size{0, 0};
}

TEST(HiDpiNamesTest, NamesAndBaseNames) {
  EXPECT_EQ(HiDpiName("lamp.jpg"), "lamp@2x.jpg");
  EXPECT_EQ(HiDpiName("bfth_My_Lamp.jpg"), "bfth_My_Lamp@2x.jpg");
  EXPECT_EQ(HiDpiName("lamp"), "lamp@2x");
  EXPECT_EQ(HiDpiBaseName("lamp@2x.jpg"), "lamp.jpg");
  EXPECT_EQ(HiDpiBaseName("bfth_lamp@2x.jpg"), "bfth_lamp.jpg");
  EXPECT_EQ(HiDpiBaseName("lamp.jpg"), std::nullopt);
  // With nothing before the mark there is no base name to return, so this is not taken for a 2x
  // copy.
  EXPECT_EQ(HiDpiBaseName("@2x.jpg"), std::nullopt);
  // No picture's own copy can carry the mark.
  EXPECT_EQ(NormalizeImageName("lamp@2x.JPG"), "lamp_2x.jpg");
  // The check ignores case and looks behind the thumbnail prefix.
  EXPECT_TRUE(IsPlaceholderPictureName("bfth_PlaceHolder.jpg"));
  EXPECT_TRUE(IsPlaceholderPictureName("AdditionalImages.jpg"));
  EXPECT_FALSE(IsPlaceholderPictureName("lamp.jpg"));
}

class HiDpiManagerTest : public ::testing::Test {
protected:
  // The setting is turned on after the manager has begun to follow it, so every test here also
  // depends on later changes of the settings reaching the manager.
  HiDpiManagerTest() {
    fs::create_directories(Folder());
    fs::create_directories(env.Root() / "photos");
    manager.FollowSettings(settings);
    settings.SetHiDpiCopies(true);
  }
  fs::path Folder() const { return env.Root() / "page_files"; }
  // Sources are written to "photos", apart from the page folder, so a file found in the page
  // folder can only be one the manager made.
  std::string Photo(const std::string& name, std::uint32_t w, std::uint32_t h) const {
    fs::path path = env.Root() / "photos" / name;
    test::WriteBytes(path, test::JpegBytes(test::PatternImage(w, h)));
    return path.string();
  }

  // Members are destroyed in reverse order: the manager goes before the settings it follows, and
  // the temporary folder goes last.
  test::TestEnvironment env;
  JSettings settings;
  JImageManager manager;
};

// One source picture and the four files it may lead to. A size left as {} stands for a file that
// must not exist.
struct TwiceCase {
  const char* name;
  std::uint32_t w, h;
  bool thumbnails;
  Size copy, twice;           // twice {0, 0}: no 2x copy
  Size thumbnail, thumbTwice; // thumbnail {0, 0}: no thumbnail
};

class HiDpiSizeTest : public HiDpiManagerTest, public ::testing::WithParamInterface<TwiceCase> {};

TEST_P(HiDpiSizeTest, TwiceTheCopyButNeverMoreThanTheSource) {
  const TwiceCase& c = GetParam();
  std::string path = Photo("pic.jpg", c.w, c.h);
  // The result of AddImage is true when something went wrong, so ASSERT_FALSE demands success.
  ASSERT_FALSE(manager.AddImage(path, Folder().string(), c.thumbnails));
  EXPECT_EQ(FileSize(Folder() / "pic.jpg"), c.copy);
  EXPECT_EQ(FileSize(Folder() / "pic@2x.jpg"), c.twice);
  EXPECT_EQ(FileSize(Folder() / "bfth_pic.jpg"), c.thumbnail);
  EXPECT_EQ(FileSize(Folder() / "bfth_pic@2x.jpg"), c.thumbTwice);
  // The record keeps describing the copy the page shows.
  EXPECT_EQ((Size{manager.Find("pic.jpg")->outWidth, manager.Find("pic.jpg")->outHeight}), c.copy);
}

// In "large", 2048 x 1536 becomes 234 x 175, and its 2x copy is 468 x 350, exactly double the
// rounded copy; working from the source again would give 351. In "less_than_twice", double would
// be 468 x 348, more than the source has, so the copy stops at 312 x 232. In "thumbnails_small"
// only the large copy meets that limit: 1152 is cut to 768, while the thumbnail still gets its
// full 340 x 254.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiDpiSizeTest,
    ::testing::Values(TwiceCase{"large", 2048, 1536, false, {234, 175}, {468, 350}, {}, {}},
                      TwiceCase{"portrait", 600, 800, false, {168, 224}, {336, 448}, {}, {}},
                      TwiceCase{"square", 1000, 1000, false, {234, 234}, {468, 468}, {}, {}},
                      // The source has less than twice: the 2x copy is the source's size (in the copy's shape).
                      TwiceCase{"less_than_twice", 312, 232, false, {234, 174}, {312, 232}, {}, {}},
                      // Nothing sharper to offer than the copy itself.
                      TwiceCase{"no_larger_than_copy", 200, 150, false, {200, 150}, {}, {}, {}},
                      TwiceCase{"thumbnails", 2048, 1536, true, {576, 432}, {1152, 864}, {170, 127}, {340, 254}},
                      TwiceCase{"thumbnails_small", 768, 576, true, {576, 432}, {768, 576}, {170, 127}, {340, 254}}),
    [](const auto& param) { return std::string(param.param.name); });

// The steps build on each other: rotation, size and brightness stay in the record, so each later
// size is that of an already turned picture.
TEST_F(HiDpiManagerTest, FollowsEveryRewriteAndTheSetting) {
  std::string path = Photo("pic.jpg", 2048, 1536);
  ASSERT_FALSE(manager.AddImage(path, Folder().string(), false));
  const fs::path twice = Folder() / "pic@2x.jpg";

  // Changing the record and writing the files are two calls; the sizes on disk are checked after
  // Regenerate. The quarter turn swaps 234 x 175 to 175 x 234, and the 2x copy turns with it.
  ASSERT_TRUE(manager.SetRotation("pic.jpg", 90));
  ASSERT_TRUE(manager.Regenerate("pic.jpg", Folder().string()));
  EXPECT_EQ(FileSize(Folder() / "pic.jpg"), (Size{175, 234}));
  EXPECT_EQ(FileSize(twice), (Size{350, 468}));

  // The factor replaces the fit to 234 and applies to the capped size: 2048 x 1536 is capped to
  // 768 x 576, half of that is 384 x 288, and the turn makes it 288 x 384.
  ASSERT_TRUE(manager.SetSizeFactor("pic.jpg", 0.5f));
  ASSERT_TRUE(manager.Regenerate("pic.jpg", Folder().string()));
  EXPECT_EQ(FileSize(Folder() / "pic.jpg"), (Size{288, 384}));
  EXPECT_EQ(FileSize(twice), (Size{576, 768}));

  // Brightness leaves the size alone, so only the bytes can show that the 2x copy was written
  // again.
  std::string before = test::ReadBytes(twice);
  ASSERT_TRUE(manager.SetBrightness("pic.jpg", 60));
  ASSERT_TRUE(manager.Regenerate("pic.jpg", Folder().string()));
  EXPECT_NE(test::ReadBytes(twice), before);

  // ResampleTo writes the files itself, without Regenerate. The 2x copy doubles the size asked
  // for, even though 100 x 80 is not the shape of the turned source.
  ASSERT_TRUE(manager.ResampleTo("pic.jpg", Folder().string(), 100, 80));
  EXPECT_EQ(FileSize(twice), (Size{200, 160}));

  // The 2x copy has to move along with its picture; one left under the old name would belong to no
  // picture.
  ASSERT_TRUE(manager.RenameImage("pic.jpg", "lamp.jpg", Folder().string()));
  EXPECT_FALSE(fs::exists(twice));
  EXPECT_EQ(FileSize(Folder() / "lamp@2x.jpg"), (Size{200, 160}));

  // Off: the next write of the copy takes its 2x copy away.
  settings.SetHiDpiCopies(false);
  // Changing the setting touches no file by itself, so the 2x copy is still there until the
  // picture is next written.
  EXPECT_TRUE(fs::exists(Folder() / "lamp@2x.jpg"));
  ASSERT_TRUE(manager.Regenerate("lamp.jpg", Folder().string()));
  EXPECT_FALSE(fs::exists(Folder() / "lamp@2x.jpg"));
  EXPECT_TRUE(fs::exists(Folder() / "lamp.jpg"));
}

TEST_F(HiDpiManagerTest, PlaceholdersAndUnfollowedManagersMakeNone) {
  // At 1000 x 800 the source is large enough for 2x copies, so their absence comes from the name
  // and not from the size.
  std::string placeholder = Photo("placeholder.jpg", 1000, 800);
  ASSERT_FALSE(manager.AddImage(placeholder, Folder().string(), true));
  EXPECT_TRUE(fs::exists(Folder() / "bfth_placeholder.jpg"));
  EXPECT_FALSE(fs::exists(Folder() / "placeholder@2x.jpg"));
  EXPECT_FALSE(fs::exists(Folder() / "bfth_placeholder@2x.jpg"));

  // The fixture's settings have the copies turned on, but this manager was never told to follow
  // them; a source of 2048 x 1536 would otherwise get one.
  JImageManager plain; // follows no settings
  std::string path = Photo("other.jpg", 2048, 1536);
  ASSERT_FALSE(plain.AddImage(path, Folder().string(), false));
  EXPECT_FALSE(fs::exists(Folder() / "other@2x.jpg"));
}

// Preparing the pictures in advance must lead to the same files as adding them directly, 2x copies
// and thumbnails included.
TEST_F(HiDpiManagerTest, RendersAheadWithTheTwiceCopies) {
  std::vector<std::string> paths{Photo("a.jpg", 2048, 1536), Photo("b.jpg", 900, 1200)};
  manager.PrepareImages(paths, Folder().string(), true);
  for (std::string path : paths)
    ASSERT_FALSE(manager.AddImage(path, Folder().string(), true));
  EXPECT_EQ(FileSize(Folder() / "a@2x.jpg"), (Size{1152, 864}));
  // The thumbnail has a record of its own, and its size there is what the 2x file is measured
  // against.
  const ImageRecord* thumb = manager.Find("bfth_b.jpg");
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(FileSize(Folder() / "bfth_b@2x.jpg"), (Size{2 * thumb->outWidth, 2 * thumb->outHeight}));
  // The same copies as a write without rendering ahead.
  std::string ahead = test::ReadBytes(Folder() / "b@2x.jpg");
  std::string path = paths[1];
  ASSERT_FALSE(manager.AddImage(path, Folder().string(), true));
  EXPECT_EQ(test::ReadBytes(Folder() / "b@2x.jpg"), ahead);
}

// The page offers each user picture's 2x copy by srcset and lists it with the page's files.
class HiDpiPageTest : public ::testing::Test {
protected:
  HiDpiPageTest() {
    f.images.FollowSettings(f.settings);
    f.settings.SetHiDpiCopies(true);
  }
  // "src | srcset" of every image slot, in document order.
  std::vector<std::string> Sources() const {
    std::vector<std::string> out;
    // An absent attribute reads as an empty string, so a slot without srcset ends in "| ". Source
    // and srcset share one string, so a test fails if just one of them is updated.
    for (page::Node* img : f.page->Doc().ElementsByTag("img"))
      if (page::HasBFIDContaining(*img, "UI") || page::HasBFIDContaining(*img, "PH"))
        out.push_back(img->GetAttribute("src").value_or("") + " | " + img->GetAttribute("srcset").value_or(""));
    return out;
  }
  PageFixture f;
};

TEST_F(HiDpiPageTest, SrcsetFollowsPlacementRemovalAndRelinking) {
  f.OpenTemplate(3, 3);
  // The three widths cover the three outcomes: 1024 has enough for a full 2x, 312 gives 312 / 234
  // = 1.333x, and 100 is no larger than its copy, so no srcset is written. The space in "b b.jpg"
  // becomes an underscore in both addresses.
  f.AddPictures({f.Picture("a.jpg", 1024, 768), f.Picture("b b.jpg", 312, 232), f.Picture("c.jpg", 100, 75)});
  EXPECT_EQ(Sources(), (std::vector<std::string>{"./page/a.jpg | ./page/a@2x.jpg 2x",
                                                 "./page/b_b.jpg | ./page/b_b@2x.jpg 1.333x",
                                                 "./page/c.jpg | "}));

  // Moving to the server and back has to rewrite both addresses of a picture; a server address
  // left in srcset would make a local page load the wrong file.
  f.page->RelinkToServer("http://example.com/shop");
  EXPECT_EQ(Sources()[0], "http://example.com/shop/page/a.jpg | http://example.com/shop/page/a@2x.jpg 2x");
  f.page->SetServerBase("http://example.com/shop");
  f.page->Relink();
  f.page->SetServerBase("");
  EXPECT_EQ(Sources()[0], "./page/a.jpg | ./page/a@2x.jpg 2x");
  f.page->Relink("./saved");
  EXPECT_EQ(Sources()[1], "./saved/b_b.jpg | ./saved/b_b@2x.jpg 1.333x");
  f.page->Relink();

  // A slot that shows the placeholder again offers nothing.
  f.page->RemoveImages(nullptr, {"a.jpg"});
  // The pictures behind the removed one move up, each with its own srcset, and the placeholder
  // takes the last slot.
  std::vector<std::string> shown = Sources();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "./page/b_b.jpg | ./page/b_b@2x.jpg 1.333x");
  EXPECT_EQ(shown[1], "./page/c.jpg | ");
  // Which placeholder is shown is left open; what counts is that nothing follows the separator.
  EXPECT_TRUE(shown[2].ends_with(".jpg | ")) << shown[2];
  // A replacement offers the new picture's.
  ASSERT_TRUE(f.page->ReplaceImageByName("c.jpg", f.Picture("d.jpg", 1024, 768), false, f.ImageFolder(), false));
  EXPECT_EQ(Sources()[1], "./page/d.jpg | ./page/d@2x.jpg 2x");
  ASSERT_TRUE(f.page->RenamePicture("d.jpg", "e.jpg", f.ImageFolder()));
  EXPECT_EQ(Sources()[1], "./page/e.jpg | ./page/e@2x.jpg 2x");
  EXPECT_TRUE(fs::exists(f.ImageFolder() / "e@2x.jpg"));

  // Off, a picture written again loses its 2x copy and its srcset.
  f.settings.SetHiDpiCopies(false);
  // Regenerate removes the 2x file, and Relink then brings the markup in line with what is on
  // disk.
  ASSERT_TRUE(f.images.Regenerate("e.jpg", f.ImageFolder().string()));
  f.page->Relink();
  EXPECT_EQ(Sources()[1], "./page/e.jpg | ");
  EXPECT_EQ(Sources()[0], "./page/b_b.jpg | ./page/b_b@2x.jpg 1.333x") << "untouched pictures keep theirs";
  // The search covers the whole serialized page, so a mention outside the image slots would be
  // found too.
  EXPECT_EQ(page::Serialize(f.page->Doc()).find("e@2x"), std::string::npos);
}

TEST_F(HiDpiPageTest, ThumbnailsAndEnlargedPagesOfferTheirTwiceCopies) {
  f.OpenTemplate(2);
  f.AddPictures({f.Picture("a.jpg", 2048, 1536)});
  f.page->ThumbnailsOn(f.ImageFolder());
  EXPECT_EQ(Sources(), (std::vector<std::string>{"./page/bfth_a.jpg | ./page/bfth_a@2x.jpg 2x",
                                                 "./page/bfth_placeholder.jpg | "}));
  // With thumbnails on, the large copy is for the enlarged page and therefore 576 x 432, which
  // makes its 2x copy 1152 x 864 instead of 468 x 350.
  EXPECT_EQ(FileSize(f.ImageFolder() / "a@2x.jpg"), (Size{1152, 864}));
  // The enlarged page lies in the same folder as its picture, so its addresses start with "./" and
  // not with "./page/".
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "a.htm")
                .find("<img BFID=\"UI\" src=\"./a.jpg\" srcset=\"./a@2x.jpg 2x\" width=\"576\" height=\"432\""),
            std::string::npos);
  // In the searched text width follows src directly, which proves that no srcset stands between
  // them.
  EXPECT_NE(TestEnvironment::ReadFile(f.ImageFolder() / "placeholder.htm")
                .find("<img BFID=\"PH\" src=\"./placeholder.jpg\" width="),
            std::string::npos);

  std::vector<std::string> files;
  f.page->CollectImageFiles(page::ImageSelection::EveryWithEnlarged, files);
  for (const char* name : {"./page/bfth_a@2x.jpg", "./page/a@2x.jpg", "./page/a.jpg", "./page/a.htm"})
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  // Exactly two: the thumbnail's and the large copy's, each listed once, and none for the
  // placeholder in the second slot.
  EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& file) { return file.find("@2x") != std::string::npos; }), 2);

  f.page->ThumbnailsOff();
  EXPECT_EQ(Sources(), (std::vector<std::string>{"./page/a.jpg | ./page/a@2x.jpg 2x", "./page/placeholder.jpg | "}));
}

TEST_F(HiDpiPageTest, AllFilesListTheTwiceCopiesButTheEstimateCountsWhatOrdinaryScreensLoad) {
  // Two pictures fill both slots, so no placeholder is left and the two selections in the loop
  // below must give the same list.
  f.OpenTemplate(2);
  f.AddPictures({f.Picture("a.jpg", 1600, 1200), f.Picture("b.jpg", 1200, 1600)});
  std::vector<std::string> every;
  f.page->CollectImageFiles(page::ImageSelection::Every, every);
  EXPECT_NE(std::find(every.begin(), every.end(), "./page/a@2x.jpg"), every.end());
  EXPECT_NE(std::find(every.begin(), every.end(), "./page/b@2x.jpg"), every.end());
  for (page::ImageSelection which : {page::ImageSelection::UserOnly, page::ImageSelection::UserAndPlaceholders}) {
    std::vector<std::string> pictures;
    f.page->CollectImageFiles(which, pictures);
    EXPECT_EQ(pictures, (std::vector<std::string>{"./page/a.jpg", "./page/b.jpg"}));
  }

  std::vector<std::string> single;
  std::copy_if(every.begin(), every.end(), std::back_inserter(single),
               [](const std::string& file) { return file.find("@2x") == std::string::npos; });
  const fs::path pagePath = f.env.Root() / "page.htm";
  // The 2x copies are several times the size of the copies: counted, they would change the figures.
  std::vector<std::string> twiceOnly{"./page/a@2x.jpg", "./page/b@2x.jpg"};
  // This guards the comparison that follows: if the 2x files were too small to change the
  // estimate, that comparison would pass even with them counted.
  ASSERT_NE(page::EstimateDownloadTime(twiceOnly, pagePath), page::EstimateDownloadTime({}, pagePath));
  EXPECT_EQ(page::EstimateDownloadTime(every, pagePath), page::EstimateDownloadTime(single, pagePath));
}

} // namespace
} // namespace brimfold
