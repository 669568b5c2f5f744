/*
 * Checks that a photo's description is read back from the metadata it really carries, one table
 * row per way of storing it. For each row a small generated picture is written to disk, its fields
 * are set on the file, and the text read back is compared with the expected one or with none. A
 * second test gives the reader a damaged JPEG, a plain text file and a path without a file, and
 * expects none from each.
 */
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "images/PhotoDescription.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brimfold {
namespace {
using test::TestEnvironment;

// Photos described the ways cameras, phones and photo managers describe them, the
// fields written by exiv2 itself.
TEST(PhotoDescriptionTest, ReadsTheDescriptionAPhotoCarries) {
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    std::optional<std::string> description;
    bool png = false;
  };
  const Case cases[] = {
      {"XMP in the default language", {"set Xmp.dc.description lang=x-default Red lamp on an oak desk"},
       "Red lamp on an oak desk"},
      {"XMP in one language only", {"set Xmp.dc.description lang=de-DE Rote Lampe"}, "Rote Lampe"},
      {"IPTC caption", {"set Iptc.Application2.Caption Brass door knob, 1920s"}, "Brass door knob, 1920s"},
      {"XMP before IPTC", {"set Iptc.Application2.Caption Old text", "set Xmp.dc.description lang=x-default New text"},
       "New text"},
      {"EXIF description", {"set Exif.Image.ImageDescription  Blue vase  "}, "Blue vase"},
      {"a camera's stock text", {"set Exif.Image.ImageDescription OLYMPUS DIGITAL CAMERA"}, std::nullopt},
      {"a blank caption falls back", {"set Iptc.Application2.Caption    ", "set Exif.Image.ImageDescription Vase"},
       "Vase"},
      {"no description", {"set Exif.Image.Make Canon"}, std::nullopt},
      {"PNG with XMP", {"set Xmp.dc.description lang=x-default A teapot"}, "A teapot", true},
  };
  TestEnvironment env;
  // The running number gives every row a file of its own, so fields set for one row cannot show up
  // in the next.
  int n = 0;
  for (const Case& c : cases) {
    const auto path = env.Root() / ("photo" + std::to_string(++n) + (c.png ? ".png" : ".jpg"));
    const RgbImage image = test::PatternImage(64, 48);
    test::WriteBytes(path, c.png ? test::PngBytes(image) : test::JpegBytes(image));
    test::SetMetadata(path, c.fields);
    EXPECT_EQ(ReadPhotoDescription(path.string()), c.description) << c.name;
  }
}

TEST(PhotoDescriptionTest, FilesWithoutReadableMetadataHaveNone) {
  TestEnvironment env;
  // Starts with the JPEG start marker and then breaks off into text, so the reader gets past the
  // first bytes before it finds nothing usable.
  test::WriteBytes(env.Root() / "broken.jpg", "\xFF\xD8\xFF\xE1\x7F\xFFnot really exif");
  test::WriteBytes(env.Root() / "notes.txt", "just text");
  for (const char* name : {"broken.jpg", "notes.txt", "missing.jpg"})
    EXPECT_EQ(ReadPhotoDescription((env.Root() / name).string()), std::nullopt) << name;
}

} // namespace
} // namespace brimfold
