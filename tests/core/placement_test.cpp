/*
 * Tests how pictures get onto a page and how the page then refers to them. PageFixture opens a
 * page from a template or from literal HTML; the tests prepare it, insert pictures, and compare
 * the slots, captions, copied files and image records that result. Further tests take the page
 * through relinking, collecting its files, applying picture sizes and the layout pass. The last
 * two need no page object: they estimate download times from file sizes on disk.
 */
#include "PageFixture.h"
#include "TestPictures.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/DownloadEstimate.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"
#include "page/PageStyle.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::PageFixture;

using Strings = std::vector<std::string>;

// Placeholders are filled first, in page order. The fourth and fifth picture find none left, so
// each gets a new block at the marker.
TEST(PlacementTest, ThreePlaceholdersAndFivePictures) {
  PageFixture f;
  f.OpenTemplate(3);
  ASSERT_TRUE(f.page->PrepareForImages());
  Strings paths;
  for (int i = 1; i <= 5; ++i) paths.push_back(f.Picture("p" + std::to_string(i) + ".jpg"));

  Strings usedMarkers;
  for (int i = 0; i < 4; ++i) {
    // InsertImage takes the path by reference and rewrites it to "./p1.jpg", without the folder
    // that the slot's own address has, so it gets a copy and not the list's entry.
    std::string path = paths[static_cast<std::size_t>(i)];
    // Starts as true, so the three placeholder rounds pass only if the call itself clears it.
    bool usedMarker = true;
    ASSERT_TRUE(f.page->InsertImage(path, false, f.ImageFolder(), usedMarker)) << i;
    EXPECT_EQ(path, "./p" + std::to_string(i + 1) + ".jpg");
    usedMarkers.push_back(usedMarker ? "marker" : "placeholder");
  }
  EXPECT_EQ(usedMarkers, (Strings{"placeholder", "placeholder", "placeholder", "marker"}));
  ASSERT_TRUE(f.page->InsertImagesAtMarker({paths[4]}, false, f.ImageFolder()));

  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/p1.jpg", "UI ./page/p2.jpg", "UI ./page/p3.jpg", "UI ./page/p4.jpg",
                                "UI ./page/p5.jpg"}));
  EXPECT_EQ(f.Captions(), (Strings{"Caption 1", "Caption 2", "Caption 3", "Caption 1", "Caption 1"}))
      << "new blocks are copies of the first block of the sequence";
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(fs::exists(f.ImageFolder() / ("p" + std::to_string(i) + ".jpg"))) << i;
    EXPECT_TRUE(f.images.Find("p" + std::to_string(i) + ".jpg")) << i;
  }
  // Four single inserts and one list of a single picture leave one progress call between them.
  EXPECT_EQ(f.progress.calls.size(), 1u);
  EXPECT_TRUE(f.prompter.shown.empty());
  EXPECT_TRUE(f.page->IsDirty());
}

// A picture no decoder reads takes no slot and no block; the next picture takes its
// place, and the caller learns which file was refused and why.
TEST(PlacementTest, UnreadablePicturesTakeNoSlot) {
  PageFixture f;
  f.OpenTemplate(2);
  ASSERT_TRUE(f.page->PrepareForImages());
  fs::path broken = f.env.Root() / "broken.jpg";
  test::WriteBytes(broken, "not a picture");
  std::string path = broken.string();
  // Preset to true again: a refused picture has to clear it, as it used neither marker nor
  // placeholder.
  bool usedMarker = true;
  EXPECT_FALSE(f.page->InsertImage(path, false, f.ImageFolder(), usedMarker));
  EXPECT_FALSE(usedMarker);
  EXPECT_EQ(f.page->TakeRefusedPictures(),
            (std::vector<RefusedPicture>{{broken.string(), PictureProblem::NoDecoder}}));
  EXPECT_TRUE(f.page->TakeRefusedPictures().empty()) << "taken once";
  // Five entries, the broken file twice. The three readable ones take the two template slots and
  // one new block without a gap, and each refusal counts by itself, so the same file is reported
  // two times.
  f.AddPictures({f.Picture("a.jpg"), broken.string(), f.Picture("b.jpg"), broken.string(), f.Picture("c.jpg")});
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/a.jpg", "UI ./page/b.jpg", "UI ./page/c.jpg"}));
  EXPECT_EQ(f.page->TakeRefusedPictures().size(), 2u);
  EXPECT_FALSE(f.images.Find("broken.jpg"));
  EXPECT_FALSE(fs::exists(f.ImageFolder() / "broken.jpg"));

  // A replacement by such a file leaves the slot and its record as they were.
  EXPECT_FALSE(f.page->ReplaceImageByName("a.jpg", broken.string(), false, f.ImageFolder(), false));
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/a.jpg", "UI ./page/b.jpg", "UI ./page/c.jpg"}));
  EXPECT_TRUE(f.images.Find("a.jpg"));
  EXPECT_EQ(f.page->TakeRefusedPictures().size(), 1u);
}

// The page has a placeholder and a row marker, so it looks ready for pictures; the missing BFIM
// meta tag alone makes it invalid. The user is told once, and the marker comments do not come back
// into the page after the refusal.
TEST(PlacementTest, PageWithoutMetaTagTakesNothing) {
  PageFixture f;
  f.OpenText("<html><body><table><tr><td><img BFID=\"PH\" src=\"a.jpg\"><!-- BFLD_ROW_1 --></td></tr></table>"
             "</body></html>");
  EXPECT_FALSE(f.page->PrepareForImages());
  ASSERT_EQ(f.prompter.shown.size(), 1u);
  EXPECT_EQ(f.prompter.shown[0].text,
            "Error: Current HTML page is not a valid Brimfold file, unable to insert images.");
  EXPECT_EQ(Serialize(f.page->Doc()).find("BFLD_"), std::string::npos) << "markers stay removed";
}

// The meta tag names a sequence, but the body has no block or marker of it. Preparing the page
// puts in the generic block and rewrites the meta tag to match, here from BFLD_X_1 to
// BFLD_generic_1.
TEST(PlacementTest, PageWithoutSequenceGetsTheGenericBlock) {
  PageFixture f;
  f.OpenText("<html><head><meta name=\"BFIM\" content=\"BFLD_X_1,1,1\"></head><body><p>Hi</p></body></html>");
  ASSERT_TRUE(f.page->PrepareForImages());
  EXPECT_EQ(ReadMetaContent(f.page->Doc()), "BFLD_generic_1,1,1");
  // The grown page reads on a phone: the rules go into the head, where the block cannot put them.
  std::vector<Node*> styles = f.page->Doc().ElementsByTag("style");
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(OuterHtml(*styles[0]), PhoneStyleMarkup());
  EXPECT_EQ(styles[0]->Parent(), f.page->Doc().Head());
  // The last meta tag is looked at because the page already has its BFIM tag in front of the added
  // one.
  EXPECT_EQ(f.page->Doc().ElementsByTag("meta").back()->GetAttribute("name"), "viewport");
  f.AddPictures({f.Picture("a.jpg")});
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/a.jpg"}));
}

// Adds the same six pictures to two equal pages, as one list and one at a time, and expects the
// same slots, the same bytes in the copies and the same recorded widths.
TEST(PlacementTest, ManyPicturesEndAsOneByOne) {
  PageFixture batch;
  PageFixture single;
  batch.OpenTemplate(1);
  single.OpenTemplate(1);
  Strings batchPaths;
  Strings singlePaths;
  for (int i = 1; i <= 6; ++i) {
    // Widths run from 61 to 66, so no two pictures have the same size and a mix-up between them
    // would show.
    batchPaths.push_back(batch.Picture("p" + std::to_string(i) + ".jpg", 60 + static_cast<std::uint32_t>(i), 40));
    singlePaths.push_back(single.Picture("p" + std::to_string(i) + ".jpg", 60 + static_cast<std::uint32_t>(i), 40));
  }
  batch.AddPictures(batchPaths);
  single.page->PrepareForImages();
  // The path is taken by value because InsertImage overwrites it.
  for (std::string path : singlePaths) {
    bool usedMarker = false;
    single.page->InsertImage(path, false, single.ImageFolder(), usedMarker);
    single.page->PrepareForImages();
  }
  // Closing steps that the one-by-one route takes by hand; the batch page gets nothing but
  // AddPictures.
  single.page->ApplyImageSizes();
  single.page->LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
  EXPECT_EQ(batch.Slots(), single.Slots());
  for (int i = 1; i <= 6; ++i) {
    std::string name = "p" + std::to_string(i) + ".jpg";
    EXPECT_EQ(test::ReadBytes(batch.ImageFolder() / name), test::ReadBytes(single.ImageFolder() / name)) << name;
    ASSERT_TRUE(batch.images.Find(name));
    EXPECT_EQ(batch.images.Find(name)->outWidth, single.images.Find(name)->outWidth);
  }
}

TEST(PlacementTest, AccentedNameWithPercentWorksEndToEnd) {
  PageFixture f;
  f.OpenTemplate(1, 1, "Été 50%");
  f.AddPictures({f.Picture("Été 50%.jpg")});
  std::string name = NormalizeImageName("Été 50%.jpg");
  // In the address each byte of the UTF-8 name is escaped: "É" is the two bytes C3 89 and becomes
  // %C3%89, the space %20, and the percent sign itself %25, so that decoding gives back the name
  // and not a broken escape.
  EXPECT_EQ(f.Slots(), (Strings{"UI ./%C3%89t%C3%A9%2050%25/" + EncodeAddress(name)}));
  Strings files;
  ASSERT_TRUE(f.page->CollectImageFiles(ImageSelection::UserOnly, files));
  // Collected names are decoded again, since they have to work as paths on disk, which the next
  // check does with the first of them.
  ASSERT_EQ(files, (Strings{"./Été 50%/" + name}));
  EXPECT_TRUE(fs::exists(f.page->PagePath().parent_path() / files[0]));
}

// Addresses with http in either case, those starting with "//" and data addresses stay untouched.
// File addresses and Windows paths lose their folders and point into the page's folder:
// "C:\pics\e.jpg" becomes "./page/e.jpg". The body background and the link around a picture follow
// the same rule.
TEST(PlacementTest, RelinkKeepsWebAddressesAndNeverDoublesSlashes) {
  PageFixture f;
  f.OpenText("<html><body background=\"old/bg.gif\"><img src=\"http://example.com/pics/a.jpg\">"
             "<img src=\"HTTP://EXAMPLE.COM/B.JPG\"><img src=\"file:///home/u/old%20dir/c.jpg\">"
             "<img src=\"//cdn.example.com/z.png\"><img src=\"data:image/gif;base64,R0lGOD\">"
             "<img src=\"C:\\pics\\e.jpg\">"
             "<a BFID=\"TL\" href=\"x\\d.htm\"><img BFID=\"UI\" src=\".\\bfth_d.jpg\"></a></body></html>");
  f.page->Relink();
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_d.jpg"}));
  Strings srcs;
  for (Node* img : f.page->Doc().ElementsByTag("img")) srcs.push_back(img->GetAttribute("src").value_or(""));
  EXPECT_EQ(srcs, (Strings{"http://example.com/pics/a.jpg", "HTTP://EXAMPLE.COM/B.JPG", "./page/c.jpg",
                           "//cdn.example.com/z.png", "data:image/gif;base64,R0lGOD", "./page/e.jpg",
                           "./page/bfth_d.jpg"}));
  EXPECT_EQ(f.page->Doc().Body()->GetAttribute("background"), "./page/bg.gif");
  EXPECT_EQ(f.page->Doc().ElementsByTag("a")[0]->GetAttribute("href"), "./page/d.htm");

  // The base ends in a slash, yet the joined address has one slash between "shop" and "page".
  f.page->RelinkToServer("ftp.example.com/shop/");
  EXPECT_EQ(f.Slots(), (Strings{"UI ftp.example.com/shop/page/bfth_d.jpg"}));
  // A server address without a scheme does not look like a web address. Once the base is set,
  // Relink is expected to bring it back to the local folder.
  f.page->SetServerBase("ftp.example.com/shop/");
  f.page->Relink();
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_d.jpg"}));
  // The folder is given with its trailing slash here, which must not end up doubled either.
  f.page->Relink("./page/");
  EXPECT_EQ(f.Slots(), (Strings{"UI ./page/bfth_d.jpg"}));
}

// The picture at a web address is in none of the lists, as it is no file of the page. Names come
// back decoded ("bg one.gif"). With enlarged pictures, "bfth_a.jpg" also brings a.htm and a.jpg,
// the name without its "bfth_"; the placeholder has no such prefix, so its own name appears twice.
// The plain logo brings nothing extra.
TEST(PlacementTest, CollectImageFilesByMode) {
  PageFixture f;
  f.OpenText("<html><body background=\"./page/bg%20one.gif\"><img BFID=\"UI\" src=\"./page/bfth_a.jpg\">"
             "<img BFID=\"PH\" src=\"./page/placeholder.jpg\"><img src=\"./page/logo.gif\">"
             "<img BFID=\"UI\" src=\"http://example.com/w.jpg\"></body></html>");
  struct Case {
    ImageSelection which;
    Strings files;
  } cases[] = {
      {ImageSelection::UserAndPlaceholders, {"./page/bfth_a.jpg", "./page/placeholder.jpg"}},
      {ImageSelection::UserOnly, {"./page/bfth_a.jpg"}},
      {ImageSelection::Every,
       {"./page/bfth_a.jpg", "./page/placeholder.jpg", "./page/logo.gif", "./page/bg one.gif"}},
      {ImageSelection::EveryWithEnlarged,
       {"./page/bfth_a.jpg", "./page/a.htm", "./page/a.jpg", "./page/placeholder.jpg", "./page/placeholder.htm",
        "./page/placeholder.jpg", "./page/logo.gif", "./page/bg one.gif"}},
  };
  for (const Case& c : cases) {
    Strings files;
    EXPECT_TRUE(f.page->CollectImageFiles(c.which, files));
    EXPECT_EQ(files, c.files) << static_cast<int>(c.which);
  }
}

TEST(PlacementTest, ApplyImageSizesUsesTheCopySizes) {
  PageFixture f;
  f.OpenTemplate(2);
  // Sizes are read from the files in the image folder, so the placeholder's picture has to lie
  // there for the second slot.
  fs::copy_file(f.settings.GetImagePlaceHolder(), f.ImageFolder() / "placeholder.jpg");
  f.AddPictures({f.Picture("wide.jpg", 800, 400)});
  Node* img = f.page->Doc().ElementsByTag("img")[0];
  const ImageRecord* record = f.images.Find("wide.jpg");
  ASSERT_TRUE(record);
  // The width is that of the copy on the page as the record has it, not the 800 of the source, and
  // it is set both as attribute and in the style.
  EXPECT_EQ(img->GetAttribute("width"), std::to_string(record->outWidth));
  EXPECT_EQ(img->GetAttribute("height"), std::to_string(record->outHeight));
  EXPECT_EQ(GetStyleValue(*img, "width"), std::to_string(record->outWidth) + "px");
  Node* placeholder = f.page->Doc().ElementsByTag("img")[1];
  EXPECT_EQ(placeholder->GetAttribute("width"), "40") << "the placeholder's own size";
  // A picture whose file is gone keeps the size it had rather than shrinking to nothing.
  fs::remove(f.ImageFolder() / "placeholder.jpg");
  f.page->ApplyImageSizes();
  EXPECT_EQ(placeholder->GetAttribute("width"), "40");
  EXPECT_EQ(GetStyleValue(*placeholder, "height"), "30px");
}

// Gives the layout pass fixed measurements in place of a real rendering: tables are 300 wide, all
// else 150. The height 77 appears in no expected result, so a height wrongly taken from the probe
// would show at once.
class FixedProbe : public LayoutProbe {
public:
  int RenderedWidth(const Node& element) override { return element.IsTag("table") ? 300 : 150; }
  int RenderedHeight(const Node&) override { return 77; }
};

TEST(PlacementTest, LayoutPassPinsDesignedAndRenderedSizes) {
  const char* html = "<html><body><table id=\"t\" width=\"90%\"><tr>"
                     "<td id=\"pct\" width=\"50%\" height=\"20\">a</td><td id=\"free\">b</td>"
                     "<td id=\"exempt\" BFL=\"1\" width=\"10%\">c</td></tr></table>"
                     "<table id=\"fx\" BFID=\"FX\" BFW=\"240\" BFH=\"abc\" width=\"5\" style=\"width: 5px; color: red\">"
                     "<tr><td id=\"cell\" BFW=\"200\" BFH=\"30\">d</td></tr></table></body></html>";
  // Writes out an element's attributes in their order as "name=value ", leaving out the id it was
  // found by, so that one comparison also catches attributes added or lost. An id that is not on
  // the page gives "?".
  auto attrs = [](JHtmlPage& page, const char* id) {
    for (Node* n : page.Doc().AllElements())
      if (n->GetAttribute("id") == id) {
        std::string out;
        for (const Attribute& a : n->Attributes())
          if (a.name != "id") out += a.name + "=" + a.value + " ";
        return out;
      }
    return std::string("?");
  };
  PageFixture withoutProbe;
  withoutProbe.OpenText(html);
  // Without a probe the percent widths stay. The FX table loses its width from attribute and style
  // but keeps its color, the cell gets width 200 and height 30 from BFW and BFH, and a plain
  // height of 20 is noted as BFH.
  withoutProbe.page->LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
  EXPECT_EQ(attrs(*withoutProbe.page, "fx"), "BFID=FX BFW=240 BFH=abc style=color: red ");
  EXPECT_EQ(attrs(*withoutProbe.page, "cell"), "BFW=200 BFH=30 width=200 height=30 ");
  EXPECT_EQ(attrs(*withoutProbe.page, "pct"), "width=50% height=20 BFH=20 ");
  EXPECT_EQ(attrs(*withoutProbe.page, "t"), "width=90% ");

  PageFixture withProbe;
  withProbe.OpenText(html);
  FixedProbe probe;
  // With a probe, percent widths turn into measured pixels: 90% of the table becomes 300 and 50%
  // of the cell 150, the latter noted as BFW. A cell without a width stays bare, and BFL="1" keeps
  // its cell at 10%.
  withProbe.page->LayoutPass(page::LayoutPassMode::KeepSizes, &probe);
  EXPECT_EQ(attrs(*withProbe.page, "t"), "width=300 style=width: 300px ");
  EXPECT_EQ(attrs(*withProbe.page, "pct"), "width=150 height=20 BFW=150 BFH=20 ");
  EXPECT_EQ(attrs(*withProbe.page, "free"), "");
  EXPECT_EQ(attrs(*withProbe.page, "exempt"), "BFL=1 width=10% ");
}

TEST(DownloadEstimateTest, TruncatesSingleFactorProducts) {
  test::TestEnvironment env;
  fs::path page = env.Root() / "shop.htm";
  struct Case {
    std::size_t bytes;
    DownloadEstimate expected;
  } cases[] = {
      {24500, {"9 sec", "4 sec", "0 sec"}},
      {750000, {"5.1 min", "2.6 min", "6 sec"}},
  };
  for (const Case& c : cases) {
    // The picture is 500 bytes short of the case's size and the page has exactly those 500, so
    // together they weigh c.bytes.
    test::TestEnvironment::WriteFile(env.Root() / "shop" / "big.jpg", std::string(c.bytes - 500, 'x'));
    test::TestEnvironment::WriteFile(page, std::string(500, 'p'));
    // Of these names the test writes big.jpg and the page alone; the others must add nothing and
    // cause no failure.
    Strings paths = {"./shop/big.jpg", "./shop/placeholder.jpg", "./shop/AdditionalImages.jpg",
                     "./other/BIG.JPG", "./shop/missing.jpg", page.string()};
    EXPECT_EQ(EstimateDownloadTime(paths, page), c.expected) << c.bytes;
  }
}

// A page of the user's own names its pictures relative to itself without "./"; the
// page counts as it stands (text deleted since the last save weighs nothing).
TEST(DownloadEstimateTest, CountsPicturesBesideThePageAndThePageAsItStands) {
  test::TestEnvironment env;
  fs::path page = env.Root() / "shop.htm";
  test::TestEnvironment::WriteFile(page, std::string(100000, 'p'));
  test::TestEnvironment::WriteFile(env.Root() / "photos" / "red.jpg", std::string(24000, 'x'));
  // 24000 bytes of picture and 500 given for the page make 24500, the first case of the table
  // above, hence the same times. The 100000 bytes of the page file on disk are not used.
  EXPECT_EQ(EstimateDownloadTime({"photos/red.jpg"}, page, 500), (DownloadEstimate{"9 sec", "4 sec", "0 sec"}));
  // Without the third argument the file on disk counts, and once, although the page is in the list
  // too: 24000 + 100000 = 124000 bytes. Counted twice, the page would push the time far beyond 50
  // seconds.
  EXPECT_EQ(EstimateDownloadTime({"photos/red.jpg", page.string()}, page).modem28k, "50 sec");
}

} // namespace
} // namespace brimfold::page
