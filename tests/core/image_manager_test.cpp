/*
 * Checks that an image manager turns source pictures into records and JPEG copies with the right
 * sizes, names and bytes. A shared fixture gives each test a source folder, an output folder and a
 * new manager. A typical test writes a source file, adds it, changes the record, has the copy
 * written again and then compares the record with the file on disk. Later tests compare work
 * rendered ahead with the same work done in place, and follow which files count as sources.
 * AddImage rewrites the path string it is given, so tests that need the original path again build
 * or copy a new string.
 */
#include "TestEnvironment.h"
#include "TestPictures.h"

#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/JpegCodec.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::JpegBytes;
using test::PatternImage;
using test::ReadBytes;
using test::WriteBytes;

class ImageManagerTest : public ::testing::Test {
protected:
  // Both folders must exist before a test body runs, because the helpers write straight into the
  // source folder and some tests put files into the output folder themselves.
  void SetUp() override {
    fs::create_directories(Sources());
    fs::create_directories(Folder());
  }
  fs::path Sources() const { return env.Root() / "photos"; }
  fs::path Folder() const { return env.Root() / "page_files"; }
  // Writes the bytes under the source folder and returns the full path as a plain string. A name
  // may hold a subfolder, such as "other/photo.JPG", but the test has to create that subfolder
  // first.
  std::string Source(const std::string& name, const std::string& bytes) const {
    WriteBytes(Sources() / name, bytes);
    return (Sources() / name).string();
  }
  std::string Jpeg(const std::string& name, std::uint32_t w, std::uint32_t h) const {
    return Source(name, JpegBytes(PatternImage(w, h)));
  }
  // The pixel size of a written copy, read back from the file.
  static std::pair<std::uint32_t, std::uint32_t> CopySize(const fs::path& path) {
    // A file that ProbeImage cannot read gives 0 x 0, so a bad copy shows up as a failed size
    // comparison instead of an access to an empty optional.
    auto info = ProbeImage(ReadBytes(path));
    return info ? std::pair{info->width, info->height} : std::pair{0u, 0u};
  }
  static RgbImage DecodeCopy(const fs::path& path) {
    // The two large limits keep the decoder from turning down a copy for its size. A failed decode
    // gives a default image, which is why the tests check the width before they look at pixels.
    auto image = DecodeJpeg(ReadBytes(path), 1u << 30, 1u << 30);
    return image ? *image : RgbImage();
  }
  std::string FolderText() const { return Folder().string(); }

  // Declared before the manager and so destroyed after it: the manager's destructor still runs
  // while the environment exists.
  test::TestEnvironment env;
  JImageManager manager;
};

// One source picture and what adding it must give. The copy's size is the source size times cap
// times size, with fractions cut off: 2048 x 1536 with 0.375 and 0.3046875 gives 234 x 175, the
// height being 175.5 before the cut.
struct PlacementCase {
  const char* name;
  std::uint32_t w, h;
  bool thumbnails;
  float cap, size;
  std::uint32_t outW, outH;
  std::uint32_t thumbW, thumbH; // 0: no thumbnail
};

// Joins the fixture to the parameter interface, so every placement case runs with its own folders
// and manager.
class PlacementTest : public ImageManagerTest, public ::testing::WithParamInterface<PlacementCase> {};

// Adds one picture per case and compares the record with the expected factors and the file on disk
// with the expected size, so a record that disagrees with its own copy fails too.
TEST_P(PlacementTest, FactorsAndCopySizes) {
  const PlacementCase& c = GetParam();
  std::string path = Jpeg("Source Pic.JPG", c.w, c.h);
  manager.AddImage(path, FolderText(), c.thumbnails);
  // The argument is rewritten to the relative name of the copy: the space becomes an underscore
  // and the extension becomes lower-case .jpg.
  EXPECT_EQ(path, "./Source_Pic.jpg");
  // Looked up in lower case although the copy is called Source_Pic.jpg, since record names ignore
  // case.
  const ImageRecord* record = manager.Find("source_pic.jpg");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->capFactor, c.cap);
  EXPECT_EQ(record->sizeFactor, c.size);
  EXPECT_EQ(record->quality, 50u);
  EXPECT_EQ(record->rotation, -1);
  EXPECT_EQ(record->outWidth, c.outW);
  EXPECT_EQ(record->outHeight, c.outH);
  EXPECT_EQ(record->outputPath, (Folder() / "Source_Pic.jpg").string());
  EXPECT_EQ(CopySize(Folder() / "Source_Pic.jpg"), std::pair(c.outW, c.outH));
  const ImageRecord* thumb = manager.Find("bfth_Source_Pic.jpg");
  // Without thumbnails there must be no second record at all, not merely one with a zero size.
  if (c.thumbW == 0) {
    EXPECT_EQ(thumb, nullptr);
    return;
  }
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->capFactor, c.cap);
  EXPECT_EQ(std::pair(thumb->outWidth, thumb->outHeight), std::pair(c.thumbW, c.thumbH));
  EXPECT_EQ(CopySize(Folder() / "bfth_Source_Pic.jpg"), std::pair(c.thumbW, c.thumbH));
}

// The factors are compared exactly, so each expected value has to be the same float the manager
// computes. Sources up to 768 wide have a cap of 1; wider ones are first brought to 768, as 2048 *
// 0.375 shows. The size factor then leads to 234 wide for landscape and square pictures and 224
// high for portraits. For 640 x 480, 0.365625 * 640 would be exactly 234, but the nearest float is
// slightly less and truncation leaves 233.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlacementTest,
    ::testing::Values(
        PlacementCase{"Landscape2048", 2048, 1536, false, 0.375f, 0.3046875f, 234, 175, 0, 0},
        PlacementCase{"Landscape2048Thumbnails", 2048, 1536, true, 0.375f, 0.75f, 576, 432, 170, 127},
        PlacementCase{"Portrait600", 600, 800, false, 1.0f, 0.28f, 168, 224, 0, 0},
        PlacementCase{"PortraitWiderThanCap", 900, 1200, false, CapFactor(900), 0.21875f, 168, 224, 0, 0},
        PlacementCase{"Square1000", 1000, 1000, false, CapFactor(1000), 0.3046875f, 234, 234, 0, 0},
        PlacementCase{"Landscape640TruncatesTo233", 640, 480, false, 1.0f, 0.365625f, 233, 175, 0, 0},
        PlacementCase{"SmallNeverEnlarged", 200, 150, false, 1.0f, 1.0f, 200, 150, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// With no output folder the picture is registered at full size and quality 100 instead of the 50
// used for placed copies. The thumbnail record is still made, also at full size, and nothing is
// written to disk.
TEST_F(ImageManagerTest, WithoutFolderOnlyRegisters) {
  std::string path = Jpeg("a.jpg", 300, 200);
  manager.AddImage(path, std::nullopt, true);
  EXPECT_EQ(path, "./a.jpg");
  const ImageRecord* record = manager.Find("a.jpg");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->quality, 100u);
  EXPECT_TRUE(record->outputPath.empty());
  EXPECT_EQ(std::pair(record->outWidth, record->outHeight), std::pair(300u, 200u));
  const ImageRecord* thumb = manager.Find("bfth_a.jpg");
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->sizeFactor, 1.0f);
  EXPECT_EQ(std::pair(thumb->outWidth, thumb->outHeight), std::pair(300u, 200u));
  EXPECT_TRUE(fs::is_empty(Folder()));
}

// Covers a quarter turn and both ends of the brightness range. The 2048 x 1536 source is placed at
// 234 x 175, so turned by 90 degrees its copy must be 175 x 234.
TEST_F(ImageManagerTest, RotationSwapsAndBrightnessClamps) {
  std::string path = Source("w.png", test::PngBytes(test::SolidImage(2048, 1536, 250, 250, 250)));
  manager.AddImage(path, FolderText(), false);
  ASSERT_TRUE(manager.SetRotation("w.jpg", 90));
  ASSERT_TRUE(manager.SetBrightness("w.jpg", 100));
  ASSERT_TRUE(manager.SetQuality("w.jpg", 100));
  ASSERT_TRUE(manager.Regenerate("w.jpg", FolderText()));
  EXPECT_EQ(std::pair(manager.Find("w.jpg")->outWidth, manager.Find("w.jpg")->outHeight),
            std::pair(175u, 234u));
  RgbImage white = DecodeCopy(Folder() / "w.jpg");
  ASSERT_EQ(white.width, 175u);
  // Channels of 250 raised by 100 must stop at the top of the byte and not wrap round to dark
  // values. The bound is 254 and not 255 to leave room for JPEG rounding.
  EXPECT_GE(*std::min_element(white.pixels.begin(), white.pixels.end()), 254);

  // A row of four 24-bit pixels takes 12 bytes, already a multiple of four, so the 48 bytes fill
  // the 4 x 4 bitmap without row padding. At this size the picture is also not scaled.
  std::string dark = Source("d.bmp", test::BmpBytes(4, 4, 24, 0, {}, std::vector<std::uint8_t>(48, 99)));
  manager.AddImage(dark, FolderText(), false);
  manager.SetBrightness("d.jpg", -100);
  ASSERT_TRUE(manager.Regenerate("d.jpg", FolderText()));
  RgbImage black = DecodeCopy(Folder() / "d.jpg");
  ASSERT_EQ(black.width, 4u);
  EXPECT_LE(*std::max_element(black.pixels.begin(), black.pixels.end()), 1);
}

// Every write starts from the source, so four quarter turns give the file of none.
TEST_F(ImageManagerTest, EditsNeverAccumulate) {
  std::string path = Jpeg("t.jpg", 640, 480);
  manager.AddImage(path, FolderText(), false);
  const std::string first = ReadBytes(Folder() / "t.jpg");
  // Each rotation replaces the one before and is not added to it; -1 is the value AddImage stores
  // for an unturned picture.
  for (int degrees : {90, 180, 270, -1}) {
    manager.SetRotation("t.jpg", degrees);
    ASSERT_TRUE(manager.Regenerate("t.jpg", FolderText()));
  }
  // Quality 10 throws away detail that cannot be won back from the copy. Only a new render from
  // the source can match the first bytes once quality is 50 again.
  manager.SetQuality("t.jpg", 10);
  manager.Regenerate("t.jpg", FolderText());
  manager.SetQuality("t.jpg", 50);
  manager.Regenerate("t.jpg", FolderText());
  EXPECT_EQ(ReadBytes(Folder() / "t.jpg"), first);
}

// Two rules about adding under a name already in use. A source added again starts afresh, so the
// edited quality returns to 50 and the old thumbnail record goes when thumbnails are off. Adding
// the manager's own output file leaves everything as it was.
TEST_F(ImageManagerTest, AddingTwiceReplacesAndOwnCopyChangesNothing) {
  std::string path = Jpeg("p.jpg", 800, 600);
  manager.AddImage(path, FolderText(), true);
  manager.SetQuality("p.jpg", 80);
  ASSERT_NE(manager.Find("bfth_p.jpg"), nullptr);
  // The first AddImage turned path into "./p.jpg", so the full source path has to be built again.
  std::string again = (Sources() / "p.jpg").string();
  manager.AddImage(again, FolderText(), false);
  EXPECT_EQ(manager.Find("p.jpg")->quality, 50u);
  EXPECT_EQ(manager.Find("bfth_p.jpg"), nullptr);
  EXPECT_EQ(manager.Images().GetCount(), 1u);

  const ImageRecord before = *manager.Find("p.jpg");
  // The write time is compared as well as the record, since a copy rewritten with identical
  // content would otherwise go unnoticed.
  const auto written = fs::last_write_time(Folder() / "p.jpg");
  std::string own = (Folder() / "P.JPG").string(); // begins with the output path, any case
  // Asks for thumbnails on purpose: the call must stop before it makes a thumbnail record, so the
  // count stays at 1 and the argument keeps its full path.
  manager.AddImage(own, FolderText(), true);
  EXPECT_EQ(own, (Folder() / "P.JPG").string());
  EXPECT_EQ(*manager.Find("p.jpg"), before);
  EXPECT_EQ(manager.Images().GetCount(), 1u);
  EXPECT_EQ(fs::last_write_time(Folder() / "p.jpg"), written);
}

// The second picture takes over the record of the first, source path included. The size query then
// uses the file name alone to find a record, whatever the folder or case, and turns to the file
// itself when no record matches.
TEST_F(ImageManagerTest, NamesDifferingInCaseAreOneRecord) {
  std::string first = Jpeg("Photo.jpg", 300, 200);
  fs::create_directories(Sources() / "other");
  std::string second = Jpeg("other/photo.JPG", 100, 50);
  manager.AddImage(first, std::nullopt, false);
  manager.AddImage(second, std::nullopt, false);
  EXPECT_EQ(manager.Images().GetCount(), 1u);
  EXPECT_EQ(manager.Find("PHOTO.JPG")->sourcePath, (Sources() / "other/photo.JPG").string());
  std::uint32_t w = 0, h = 0;
  EXPECT_TRUE(manager.GetImageSize("/anywhere/Photo.JPG", w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(100u, 50u));
  EXPECT_TRUE(manager.GetImageSize(Jpeg("unregistered.jpg", 30, 20), w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(30u, 20u));
  // A missing file still returns true, with the size set to 0 x 0. The variables hold 30 x 20 from
  // the call before, so this also shows that they are overwritten.
  EXPECT_TRUE(manager.GetImageSize((Sources() / "missing.jpg").string(), w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(0u, 0u));
}

// Between BeginEdit and EndEdit(false) the test changes fields, writes copies, removes one record
// and adds another, and the whole collection must then equal its earlier state. Only the records
// are compared here, not the files on disk.
TEST_F(ImageManagerTest, EndEditWithoutKeepRestoresEveryField) {
  std::string path = Jpeg("e.jpg", 2048, 1536);
  manager.AddImage(path, FolderText(), true);
  // A copy by value; a reference would follow the edits and make the later comparison meaningless.
  const JNameToImage<ImageRecord> before = manager.Images();
  manager.BeginEdit();
  manager.SetSizeFactor("e.jpg", 0.5f);
  manager.SetQuality("e.jpg", 90);
  manager.SetRotation("e.jpg", 180);
  manager.SetBrightness("bfth_e.jpg", -20);
  manager.Regenerate("e.jpg", FolderText());
  manager.ResampleTo("e.jpg", FolderText(), 40, 30);
  manager.RemoveImage("bfth_e.jpg");
  std::string added = Jpeg("new.jpg", 100, 100);
  manager.AddImage(added, FolderText(), false);
  manager.EndEdit(false);
  EXPECT_EQ(manager.Images(), before);

  // EndEdit(true) is the other way out: the change stays and the manager is no longer in an edit.
  manager.BeginEdit();
  manager.SetQuality("e.jpg", 90);
  manager.EndEdit(true);
  EXPECT_EQ(manager.Find("e.jpg")->quality, 90u);
  EXPECT_FALSE(manager.InEdit());
}

// A resize lasts: the copies written after it (a quality change here) keep its size.
TEST_F(ImageManagerTest, ResampleToGivesTheFactorOfThatSize) {
  // A height a pixel off the proportions is the rounding of a drag and is mended;
  // one further off is what was asked for, until the next copy.
  struct Case {
    std::uint32_t sourceWidth, sourceHeight;
    std::int32_t rotation;
    std::pair<std::uint32_t, std::uint32_t> asked, written, after;
  } cases[] = {{2048, 1536, -1, {293, 220}, {293, 219}, {293, 219}},
               {640, 480, -1, {293, 219}, {293, 219}, {293, 219}},
               {2048, 1536, 90, {300, 401}, {300, 400}, {300, 400}},
               {1000, 3, -1, {999, 3}, {999, 2}, {999, 2}},
               {640, 480, -1, {300, 100}, {300, 100}, {300, 225}}};
  for (const Case& c : cases) {
    std::string path = Jpeg("r.jpg", c.sourceWidth, c.sourceHeight);
    // All cases share the name r.jpg, so the records are cleared to keep one case's rotation and
    // size out of the next.
    manager.ClearImages();
    manager.AddImage(path, FolderText(), false);
    manager.SetRotation("r.jpg", c.rotation);
    // The folder and the case of the given name differ from the record's, which must not matter
    // for finding it.
    ASSERT_TRUE(manager.ResampleTo("/elsewhere/r.JPG", FolderText(), c.asked.first, c.asked.second));
    EXPECT_EQ(CopySize(Folder() / "r.jpg"), c.written);
    EXPECT_EQ(std::pair(manager.Find("r.jpg")->outWidth, manager.Find("r.jpg")->outHeight), c.written);
    manager.SetQuality("r.jpg", 70);
    ASSERT_TRUE(manager.Regenerate("r.jpg", FolderText()));
    EXPECT_EQ(CopySize(Folder() / "r.jpg"), c.after) << c.sourceWidth << " turned " << c.rotation;
  }
  EXPECT_FALSE(manager.ResampleTo("none.jpg", FolderText(), 10, 10));
}

// Making a thumbnail for a picture placed without one also enlarges its main copy, here from 168 x
// 224 to 324 x 432, and the new thumbnail takes over the record's quality of 70.
TEST_F(ImageManagerTest, MakeThumbnailRewritesAtTheEnlargedSize) {
  std::string path = Jpeg("m.jpg", 600, 800);
  manager.MakeThumbnail(path, FolderText()); // not registered: nothing
  EXPECT_EQ(manager.Images().GetCount(), 0u);
  manager.AddImage(path, FolderText(), false);
  manager.SetQuality("m.jpg", 70);
  manager.MakeThumbnail(path, FolderText());
  const ImageRecord* thumb = manager.Find("bfth_m.jpg");
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->quality, 70u);
  // 163 / 800 as a 32-bit float lies just below it, and sizes are truncated.
  EXPECT_EQ(std::pair(thumb->outWidth, thumb->outHeight), std::pair(122u, 162u));
  EXPECT_EQ(CopySize(Folder() / "bfth_m.jpg"), std::pair(122u, 162u));
  EXPECT_EQ(CopySize(Folder() / "m.jpg"), std::pair(324u, 432u));
}

TEST_F(ImageManagerTest, MissingRecordsReportFalse) {
  float size = 0;
  std::uint32_t quality = 0;
  EXPECT_FALSE(manager.Regenerate("none.jpg", FolderText()));
  EXPECT_FALSE(manager.ResampleTo("none.jpg", FolderText(), 10, 10));
  EXPECT_FALSE(manager.RemoveImage("none.jpg"));
  EXPECT_FALSE(manager.GetSizeFactor("none.jpg", size));
  EXPECT_FALSE(manager.SetQuality("none.jpg", 5));
  EXPECT_FALSE(manager.GetQuality("none.jpg", quality));
  // SetRecord stores a hand-made record whose source does not exist, so reading its quality and
  // removing it must work without opening the file.
  ImageRecord record;
  record.sourcePath = "/x/y.png";
  record.quality = 33;
  manager.SetRecord("Y.jpg", record);
  EXPECT_TRUE(manager.GetQuality("y.JPG", quality));
  EXPECT_EQ(quality, 33u);
  EXPECT_TRUE(manager.RemoveImage("y.jpg"));
  manager.SetRecord("z.jpg", record);
  manager.ClearImages();
  EXPECT_TRUE(manager.Images().IsEmpty());
}

// A photo chosen from inside the page's own image folder shares its copy's name.
TEST_F(ImageManagerTest, SourcesAreNeverOverwritten) {
  const std::string original = JpegBytes(PatternImage(1000, 800));
  WriteBytes(Folder() / "inside.jpg", original);
  std::string path = (Folder() / "inside.jpg").string();
  // Source and copy would be the same file here, so the copy is not written. The thumbnail has a
  // name of its own and still is.
  manager.AddImage(path, FolderText(), true);
  EXPECT_EQ(ReadBytes(Folder() / "inside.jpg"), original);
  EXPECT_TRUE(fs::exists(Folder() / "bfth_inside.jpg"));
  EXPECT_FALSE(manager.Regenerate("inside.jpg", FolderText()));
  EXPECT_FALSE(manager.ResampleTo("inside.jpg", FolderText(), 50, 50));
  manager.MakeThumbnail("inside.jpg", FolderText());
  EXPECT_EQ(ReadBytes(Folder() / "inside.jpg"), original);

  // Another record's copy may not be written over this record's source either,
  // nor may a link to it.
  fs::create_directories(Sources() / "b");
  std::string other = Jpeg("b/other.jpg", 300, 200);
  manager.AddImage(other, std::nullopt, false);
  // The copy of link.jpg would go to this name, and writing through the link would replace the
  // content of inside.jpg. The two paths differ as text, so comparing strings would not stop it.
  fs::create_symlink(Folder() / "inside.jpg", Folder() / "link.jpg");
  std::string link = Jpeg("link.jpg", 300, 200);
  manager.AddImage(link, FolderText(), false);
  EXPECT_EQ(ReadBytes(Folder() / "inside.jpg"), original);
  EXPECT_FALSE(manager.Regenerate("link.jpg", FolderText()));
  EXPECT_EQ(ReadBytes(Folder() / "inside.jpg"), original);
}

// A source no decoder reads is refused with its reason: no record, no copy, and a
// record of the same name that was there before stays.
TEST_F(ImageManagerTest, UnreadableSourcesAreRefused) {
  const std::string jpeg = JpegBytes(PatternImage(800, 600));
  struct Case {
    const char* file;
    std::string bytes;
    PictureProblem problem;
  } cases[] = {
      {"empty.jpg", "", PictureProblem::Empty},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() * 2 / 3), PictureProblem::Damaged},
      {"text.jpg", "hello", PictureProblem::NoDecoder},
      {"scan.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'), PictureProblem::NoDecoder},
      {"huge.png", test::PngHeaderOnly(100000, 100000), PictureProblem::NoDecoder}, // libpng refuses the header
      {"huge.bmp", test::BmpBytes(100000, 100000, 24, 0, {}, {0, 0, 0}), PictureProblem::TooLarge},
      {"corrupt.rle", test::BmpBytes(8, 8, 8, 1, std::vector<std::uint8_t>(1024, 7), {200, 1, 0, 1}),
       PictureProblem::Damaged},
  };
  for (const Case& c : cases) {
    for (bool thumbnails : {false, true}) {
      std::string path = Source(c.file, c.bytes);
      const std::string name = NormalizeImageName(c.file);
      EXPECT_EQ(manager.AddImage(path, FolderText(), thumbnails), c.problem) << c.file;
      // A refused picture leaves the argument untouched, so the caller can still name the file in
      // a message.
      EXPECT_EQ(path, (Sources() / c.file).string()) << c.file;
      EXPECT_EQ(manager.Find(name), nullptr) << c.file;
      EXPECT_FALSE(fs::exists(Folder() / name)) << c.file;
      EXPECT_FALSE(fs::exists(Folder() / ("bfth_" + name))) << c.file;
      // Registered without a copy (no folder), the header alone decides.
      if (c.problem == PictureProblem::Empty || c.problem == PictureProblem::NoDecoder) {
        EXPECT_EQ(manager.AddImage(path, std::nullopt, thumbnails), c.problem) << c.file;
        EXPECT_EQ(manager.Find(name), nullptr) << c.file;
      }
    }
  }
  std::string missing = (Sources() / "gone.jpg").string();
  EXPECT_EQ(manager.AddImage(missing, FolderText(), true), PictureProblem::Unreadable);
  EXPECT_EQ(manager.Find("gone.jpg"), nullptr);

  // A placed picture keeps its record and copy when a broken file of its name is added.
  std::string good = Jpeg("same.jpg", 400, 300);
  // Success is an empty optional; a value is the reason for the refusal.
  ASSERT_EQ(manager.AddImage(good, FolderText(), false), std::nullopt);
  const std::string copy = ReadBytes(Folder() / "same.jpg");
  fs::create_directories(Sources() / "other");
  std::string broken = Source("other/same.jpg", "not a picture");
  EXPECT_EQ(manager.AddImage(broken, FolderText(), false), PictureProblem::NoDecoder);
  ASSERT_NE(manager.Find("same.jpg"), nullptr);
  EXPECT_EQ(manager.Find("same.jpg")->sourcePath, (Sources() / "same.jpg").string());
  EXPECT_EQ(ReadBytes(Folder() / "same.jpg"), copy);

  // A source that stops decoding later leaves the copy and its size alone.
  WriteBytes(Sources() / "same.jpg", jpeg.substr(0, 100));
  EXPECT_FALSE(manager.Regenerate("same.jpg", FolderText()));
  EXPECT_EQ(ReadBytes(Folder() / "same.jpg"), copy);
  EXPECT_EQ(std::pair(manager.Find("same.jpg")->outWidth, manager.Find("same.jpg")->outHeight), CopySize(Folder() / "same.jpg"));
}

// The message has one line per refused file, joined by line breaks with none after the last, and
// each line takes its reason from ProblemText.
TEST(PictureProblemTest, OneMessageNamesEachFileAndReason) {
  EXPECT_EQ(RefusalMessage({{"/photos/a b.jpg", PictureProblem::Empty}}),
            "The picture /photos/a b.jpg was not placed: the file is empty.");
  EXPECT_EQ(RefusalMessage({{"/p/a.jpg", PictureProblem::Empty}, {"/p/b.txt", PictureProblem::NoDecoder}}),
            "The picture /p/a.jpg was not placed: the file is empty.\n"
            "The picture /p/b.txt was not placed: " + ProblemText(PictureProblem::NoDecoder) + ".");
}

TEST_F(ImageManagerTest, ExifOrientationSixGivesAPortraitCopy) {
  // Stored landscape 800 x 600 with a red block at its upper-left; upright it is a
  // 600 x 800 portrait with the block at the upper-right.
  RgbImage stored = PatternImage(800, 600);
  for (std::uint32_t y = 0; y < 160; ++y)
    for (std::uint32_t x = 0; x < 160; ++x) {
      std::uint8_t* p = stored.Row(y) + x * 3;
      p[0] = 255;
      p[1] = p[2] = 0;
    }
  // Orientation 6 asks the viewer to turn the stored picture a quarter clockwise, which carries
  // its upper-left corner to the upper right.
  std::string path = Source("phone.jpg", JpegBytes(stored, 90, 6));
  manager.AddImage(path, FolderText(), false);
  const ImageRecord* record = manager.Find("phone.jpg");
  EXPECT_EQ(std::pair(record->outWidth, record->outHeight), std::pair(168u, 224u));
  RgbImage copy = DecodeCopy(Folder() / "phone.jpg");
  ASSERT_EQ(copy.width, 168u);
  // At 168 / 600 = 0.28 the 160-pixel block shrinks to about 44 pixels, so a point 10 pixels in
  // from both edges lies well inside it. The colour bounds are loose because JPEG does not keep
  // exact values.
  const std::uint8_t* upperRight = copy.Row(10) + (copy.width - 10) * 3;
  EXPECT_GT(upperRight[0], 200);
  EXPECT_LT(upperRight[1], 60);
  const std::uint8_t* upperLeft = copy.Row(10) + 10 * 3;
  EXPECT_LT(upperLeft[0], 100);
  std::uint32_t w = 0, h = 0;
  // This file has no record, so its size comes from the file itself, and the orientation must be
  // applied on that way too.
  WriteBytes(Sources() / "unplaced.jpg", JpegBytes(stored, 90, 6));
  manager.GetImageSize((Sources() / "unplaced.jpg").string(), w, h);
  EXPECT_EQ(std::pair(w, h), std::pair(600u, 800u));
}

// Rendering ahead on the workers ends in the same records and bytes as one by one.
TEST_F(ImageManagerTest, PreparedImagesEndAsOneByOne) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i)
    paths.push_back(Jpeg("p" + std::to_string(i) + ".jpg", 900 + 100u * static_cast<unsigned>(i), 700));
  paths.push_back(Source("broken.jpg", "not a picture"));
  fs::create_directories(env.Root() / "one");
  fs::create_directories(env.Root() / "pool");
  JImageManager oneByOne;
  for (bool thumbnails : {false, true}) {
    // Takes each path by value because AddImage rewrites it, and the same list is needed for the
    // other manager and for the second round.
    for (std::string path : paths)
      oneByOne.AddImage(path, (env.Root() / "one").string(), thumbnails);
    manager.PrepareImages(paths, (env.Root() / "pool").string(), thumbnails);
    for (std::string path : paths)
      manager.AddImage(path, (env.Root() / "pool").string(), thumbnails);
    ASSERT_EQ(manager.Images().GetCount(), oneByOne.Images().GetCount());
    for (const auto& [key, record] : oneByOne.Images()) {
      const ImageRecord* pooled = manager.Find(key);
      ASSERT_NE(pooled, nullptr) << key;
      ImageRecord expected = record;
      // The output folder is the one intended difference, so it is replaced before whole records
      // are compared.
      expected.outputPath = (env.Root() / "pool" / fs::path(record.outputPath).filename()).string();
      EXPECT_EQ(*pooled, expected) << key;
      EXPECT_EQ(ReadBytes(pooled->outputPath), ReadBytes(record.outputPath)) << key;
    }
  }
  // A file changed after it was prepared is rendered again from its new content.
  manager.PrepareImages({paths[0]}, (env.Root() / "pool").string(), false);
  WriteBytes(paths[0], JpegBytes(PatternImage(468, 312)));
  std::string again = paths[0];
  manager.AddImage(again, (env.Root() / "pool").string(), false);
  EXPECT_EQ(manager.Find("p0.jpg")->outWidth, 234u);
  // The height proves the point: the earlier 900 x 700 picture would also be 234 wide but about
  // 182 high, while the new 468 x 312 one gives 156.
  EXPECT_EQ(CopySize(env.Root() / "pool" / "p0.jpg"), std::pair(234u, 156u));
}

// A change's copies rendered ahead end as the ones written in place: renders queued for
// one copy are taken in order, one of a change that was superseded (dropped) is never
// taken, and a resize rendered ahead has the size ResampleTo gives.
TEST_F(ImageManagerTest, RegeneratesRenderedAheadEndAsInPlace) {
  std::string photo = Jpeg("photo.jpg", 1600, 1200);
  manager.AddImage(photo, FolderText(), false);
  JImageManager inPlace;
  fs::create_directories(env.Root() / "in_place");
  const std::string inPlaceFolder = (env.Root() / "in_place").string();
  std::string same = (Sources() / "photo.jpg").string();
  inPlace.AddImage(same, inPlaceFolder, false);
  const fs::path copy = Folder() / "photo.jpg";
  const fs::path expected = env.Root() / "in_place" / "photo.jpg";

  ImageRecord turned = *manager.Find("photo.jpg");
  turned.rotation = 90;
  ImageRecord lighter = turned;
  lighter.quality = 70;
  // Both renders are queued before either is used. The loop below then brings the record to each
  // state in the same order, so each Regenerate must end with the bytes for its own step and not
  // those of the other.
  manager.PrepareRegenerate("photo.jpg", FolderText(), turned);
  manager.PrepareRegenerate("photo.jpg", FolderText(), lighter);
  for (const ImageRecord& step : {turned, lighter}) {
    ASSERT_TRUE(manager.SetRotation("photo.jpg", step.rotation) && manager.SetQuality("photo.jpg", step.quality));
    ASSERT_TRUE(manager.Regenerate("photo.jpg", FolderText()));
    ASSERT_TRUE(inPlace.SetRotation("photo.jpg", step.rotation) && inPlace.SetQuality("photo.jpg", step.quality));
    ASSERT_TRUE(inPlace.Regenerate("photo.jpg", inPlaceFolder));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(expected)) << step.quality;
  }
  EXPECT_EQ(CopySize(copy), std::pair(175u, 234u));

  // A dropped render is not taken: the next write is made from the record as it is.
  ImageRecord dropped = *manager.Find("photo.jpg");
  // The brightness is set only in this local record and never in the manager. If the dropped
  // render were used after all, the copy would differ from the expected bytes.
  dropped.brightness = 80;
  manager.PrepareRegenerate("photo.jpg", FolderText(), dropped);
  manager.DropPrepared({"photo.jpg"}, FolderText());
  EXPECT_EQ(manager.RendersPending(), 0u);
  ASSERT_TRUE(manager.Regenerate("photo.jpg", FolderText()));
  EXPECT_EQ(ReadBytes(copy), ReadBytes(expected));

  // The asked size is passed on unmended. The turned source counts as 1200 x 1600, so 300 wide
  // fits 400 high, and the 401 has to be corrected in the prepared render as well.
  manager.PrepareResample("photo.jpg", FolderText(), 300, 401);
  ASSERT_TRUE(manager.ResampleTo("photo.jpg", FolderText(), 300, 401));
  ASSERT_TRUE(inPlace.ResampleTo("photo.jpg", inPlaceFolder, 300, 401));
  EXPECT_EQ(CopySize(copy), std::pair(300u, 400u));
  EXPECT_EQ(ReadBytes(copy), ReadBytes(expected));
  EXPECT_EQ(*manager.Find("photo.jpg"), [&] {
    ImageRecord record = *inPlace.Find("photo.jpg");
    record.outputPath = copy.string();
    return record;
  }());
}

// "Is this file a photo's source" by identity, links included; inside a batch the
// identities are read once and take in the records added meanwhile; after the batch a
// photo replaced on disk is seen as it is then.
TEST_F(ImageManagerTest, SourceChecksFollowTheRecordsAndTheFilesOfTheirBatch) {
  std::string first = Jpeg("first.jpg", 320, 240);
  manager.AddImage(first, FolderText(), false);
  const fs::path linked = Sources() / "same as first.jpg";
  // A hard link is a second name for the same file, so it must count as the source although no
  // record holds its path.
  fs::create_hard_link(Sources() / "first.jpg", linked);
  EXPECT_TRUE(manager.IsSource((Sources() / "first.jpg").string()));
  EXPECT_TRUE(manager.IsSource(linked.string()));
  EXPECT_FALSE(manager.IsSource((Folder() / "first.jpg").string()));
  {
    JImageManager::SourceBatch batch(manager);
    // This first check inside the batch comes before the second and third records exist. The later
    // checks therefore show that records added through AddImage and SetRecord both join identities
    // already read.
    EXPECT_FALSE(manager.IsSource((Sources() / "second.jpg").string()));
    std::string second = Jpeg("second.jpg", 320, 240);
    EXPECT_FALSE(manager.IsSource(second)) << "not a source until a record names it";
    manager.AddImage(second, FolderText(), false);
    EXPECT_TRUE(manager.IsSource((Sources() / "second.jpg").string()));
    ImageRecord third;
    third.sourcePath = Jpeg("third.jpg", 32, 24);
    manager.SetRecord("third.jpg", third);
    EXPECT_TRUE(manager.IsSource((Sources() / "third.jpg").string()));
    // The copy of a photo at its own name is never written over it.
    EXPECT_FALSE(manager.Regenerate("first.jpg", Sources().string()));
    EXPECT_EQ(CopySize(Sources() / "first.jpg"), std::pair(320u, 240u));
  }
  // The user replaces the photo with a new file: its old link is no source any more, the new file is.
  fs::remove(Sources() / "first.jpg");
  // Removing the file first matters: writing in place would change the content behind both names
  // and leave the link the same file as the source.
  Jpeg("first.jpg", 64, 48);
  EXPECT_FALSE(manager.IsSource(linked.string()));
  EXPECT_TRUE(manager.IsSource((Sources() / "first.jpg").string()));
  manager.ClearImages();
  EXPECT_FALSE(manager.IsSource((Sources() / "first.jpg").string()));
}

} // namespace
} // namespace brimfold
