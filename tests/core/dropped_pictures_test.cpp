/*
 * Turns dropped or pasted pictures into the page's own files, step by step: a drop is expanded to
 * a list of photo paths, pasted bytes are kept as a file, and dropped photos are placed through an
 * edit session. The tests work on real files below the fixture's root folder and compare names,
 * bytes and records afterwards. The placement test commits one edit first, so that the drop meets
 * a page that already has pictures.
 */
#include "DocumentFixture.h"
#include "TestPictures.h"
#include "document/DroppedPictures.h"
#include "document/EditSession.h"
#include "images/ImageManager.h"

#include <gtest/gtest.h>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

using DroppedPicturesTest = DocumentFixture;

// A folder stands for its pictures in name order; other files and subfolders are left out.
TEST_F(DroppedPicturesTest, ADropStandsForItsPicturesInNameOrder) {
  const fs::path folder = fix.env.Root() / "drop";
  // The mixed case matters: by byte value "B.png" would come before "a.TIF", so the expected a, B,
  // c holds only if the order ignores case.
  for (const char* name : {"c.jpg", "B.png", "a.TIF", "notes.txt"})
    TestEnvironment::WriteFile(folder / name, "x");
  fs::create_directories(folder / "sub");
  TestEnvironment::WriteFile(folder / "sub" / "d.jpg", "x");
  const std::string single = (fix.env.Root() / "z.gif").string();
  TestEnvironment::WriteFile(single, "x");
  // The drop's own order is kept, z.gif before the folder's pictures; the missing none.jpg and the
  // directly dropped notes.txt vanish without an error.
  EXPECT_EQ(PhotosOfDrop({single, folder.string(), (fix.env.Root() / "none.jpg").string(),
                          (folder / "notes.txt").string()}),
            (std::vector<std::string>{single, (folder / "a.TIF").string(), (folder / "B.png").string(),
                                      (folder / "c.jpg").string()}));
}

TEST_F(DroppedPicturesTest, EachPastedPictureIsKeptUnderANewName) {
  const fs::path folder = fix.env.Root() / "pasted";
  const std::string png = PngBytes(PatternImage(40, 30));
  const std::optional<std::string> first = KeepPastedPicture(png, folder);
  const std::optional<std::string> second = KeepPastedPicture(png, folder);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(TestEnvironment::ReadFile(*second), png);
  EXPECT_TRUE(fs::path(*first).filename().string().starts_with("Pasted "));
  // The target lies below a regular file, so no folder can be made there and the result must be
  // empty.
  EXPECT_FALSE(KeepPastedPicture(png, fs::path(*first) / "not a folder"));
}

// Dropped on a picture, the first photo takes its place and the others are added;
// every one of them is a copy in the page's picture folder with its record.
TEST_F(DroppedPicturesTest, TheFirstPhotoTakesThePictureUnderTheDropAndTheOthersAreAdded) {
  OpenNewPage(3);
  {
    // The block ends this session before the next one opens on the same document.
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(2), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  const std::vector<std::string> dropped = Photos(2, "new");
  EditSession edit(doc);
  const Outcome outcome =
      PlaceDroppedPictures(edit, dropped, "p2.jpg", AskDuplicateWith(fix.prompter), fix.prompter, fix.progress);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(outcome.Count(FileOutcome::Result::Replaced), 1u);
  EXPECT_EQ(outcome.Count(FileOutcome::Result::Placed), 1u);
  // new1.jpg stands exactly where p2.jpg was, and new2.jpg follows it.
  EXPECT_EQ(UserPictureNames(edit), (std::vector<std::string>{"p1.jpg", "new1.jpg", "new2.jpg"}));
  for (const char* name : {"new1.jpg", "new2.jpg"}) {
    EXPECT_TRUE(fs::exists(edit.ImageFolder() / name)) << name;
    ASSERT_TRUE(fix.images.Find(name)) << name;
    EXPECT_EQ(fix.images.Find(name)->sourcePath, (fs::path(dropped.front()).parent_path() / name).string());
  }
  EXPECT_EQ(Shown().find("data:"), std::string::npos);
}

} // namespace
} // namespace brimfold::test
