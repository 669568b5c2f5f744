// GIF (its first frame) and TIFF sources: made with giflib and libtiff, decoded
// through the same pipeline and the same decode budget as the other formats.
#include "GifTiffPictures.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include "images/DecodeBudget.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/Orientation.h"
#include "images/Resampler.h"

#include <gtest/gtest.h>

#include <new>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

// A picture of at most 64 colours (a GIF frame holds 256): blocks of four shades.
RgbImage Blocks(std::uint32_t width, std::uint32_t height, std::uint8_t shift = 0) {
  RgbImage image(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(40 + 60 * (x * 4 / width) + shift);
      p[1] = static_cast<std::uint8_t>(40 + 60 * (y * 4 / height));
      p[2] = static_cast<std::uint8_t>(((x / 5 + y / 3) % 4) * 70);
    }
  return image;
}

RgbImage Upright(const DecodedImage& decoded) {
  return decoded.info.orientation.IsIdentity() ? decoded.pixels : decoded.info.orientation.Apply(decoded.pixels);
}

// The largest difference of any colour component.
int MaxDifference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height)
    return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    most = std::max(most, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
  return most;
}

RgbImage Grey(const RgbImage& image) {
  RgbImage grey = image;
  for (std::size_t i = 0; i < grey.pixels.size(); i += 3) {
    const auto v = static_cast<std::uint8_t>((image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2]) / 3);
    grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = v;
  }
  return grey;
}

RgbImage OverWhite(RgbImage image, int opacity) {
  for (std::uint8_t& c : image.pixels)
    c = static_cast<std::uint8_t>((c * opacity + 255 * (255 - opacity) + 127) / 255);
  return image;
}

TEST(GifTiffTest, EveryKindProbesAndDecodesExactly) {
  const RgbImage picture = Blocks(97, 65);
  struct Case {
    const char* name;
    std::string bytes;
    ImageFormat format;
    RgbImage expected;
    int tolerance = 0;
  } cases[] = {
      {"GIF", GifBytes({picture}), ImageFormat::Gif, picture},
      {"GIF interlaced", GifBytes({picture}, {.interlaced = true}), ImageFormat::Gif, picture},
      {"GIF animation: its first frame", GifBytes({picture, Blocks(97, 65, 7)}), ImageFormat::Gif, picture},
      {"TIFF strips, LZW", TiffBytes(picture), ImageFormat::Tiff, picture},
      {"TIFF tiles, deflate", TiffBytes(picture, {.layout = TiffLayout::Tiles, .compression = 8}), ImageFormat::Tiff,
       picture},
      {"TIFF uncompressed, 16 bits", TiffBytes(picture, {.compression = 1, .bitsPerSample = 16}), ImageFormat::Tiff,
       picture},
      {"TIFF grey", TiffBytes(picture, {.grey = true}), ImageFormat::Tiff, Grey(picture)},
      {"TIFF with alpha", TiffBytes(picture, {.alpha = 128}), ImageFormat::Tiff, OverWhite(picture, 128), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = ProbeImage(c.bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(97u, 65u));
    auto decoded = DecodeImage(c.bytes, 97, 65);
    ASSERT_TRUE(decoded);
    EXPECT_LE(MaxDifference(decoded->pixels, c.expected), c.tolerance);
  }
}

// The first frame lies at an offset on a larger canvas and leaves one colour see-through:
// what it leaves uncovered and its see-through pixels are white, as on a page.
TEST(GifTiffTest, GifFrameOnItsCanvas) {
  RgbImage frame = Blocks(20, 10);
  const std::array<std::uint8_t, 3> clear{1, 2, 3};
  std::copy(clear.begin(), clear.end(), frame.Row(4) + 6 * 3);
  const std::string gif = GifBytes({frame}, {.canvasWidth = 40, .canvasHeight = 30, .left = 8, .top = 5,
                                             .transparent = clear});
  auto decoded = DecodeImage(gif, 40, 30);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(std::pair(decoded->pixels.width, decoded->pixels.height), std::pair(40u, 30u));
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = decoded->pixels.Row(y) + x * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> white{255, 255, 255};
  EXPECT_EQ(at(0, 0), white) << "outside the frame";
  EXPECT_EQ(at(8 + 6, 5 + 4), white) << "the see-through pixel";
  const std::uint8_t* inside = frame.Row(2) + 3 * 3;
  EXPECT_EQ(at(8 + 3, 5 + 2), (std::array<int, 3>{inside[0], inside[1], inside[2]}));
}

// The orientation tag turns the picture as EXIF does in a JPEG: once, in the pipeline.
TEST(GifTiffTest, TiffOrientationTagTurnsThePicture) {
  const RgbImage stored = Blocks(64, 32);
  for (int orientation : {1, 3, 6, 8}) {
    SCOPED_TRACE(orientation);
    const std::string tiff = TiffBytes(stored, {.orientation = orientation});
    auto info = ProbeImage(tiff);
    ASSERT_TRUE(info);
    const bool turned = orientation >= 5;
    EXPECT_EQ(std::pair(info->width, info->height), turned ? std::pair(32u, 64u) : std::pair(64u, 32u));
    auto decoded = DecodeImage(tiff, info->width, info->height);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(MaxDifference(Upright(*decoded), Orientation::FromExif(orientation).Apply(stored)), 0);
  }
}

TEST(GifTiffTest, BrokenFilesAreRefused) {
  const RgbImage picture = Blocks(97, 65);
  const std::string gif = GifBytes({picture});
  const std::string tiff = TiffBytes(picture);
  for (const std::string& bytes : {gif.substr(0, gif.size() / 2), tiff.substr(0, tiff.size() / 2),
                                   std::string("GIF89a\x10\x00\x10\x00", 10), std::string("II*\0garbage", 11)}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(DecodeImage(bytes, 97, 65));
  }
}

// A scan of 4000 x 3000 (48 MB as RGBA) goes band by band into the shrink within a
// budget of 8 MB and gives the pixels of the whole picture shrunk.
TEST(GifTiffTest, TiffBandsGoStraightIntoTheShrink) {
  const RgbImage scan = PatternImage(4000, 3000);
  DecodeBudget budget(8u << 20);
  auto decoded = DecodeImage(TiffBytes(scan), 234, 175, &budget);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->pixels.pixels == BoxShrink(scan, 4000 / 468).pixels);
}

// The page's copy of a GIF or TIFF is a JPEG of the page's size, as of any photo.
TEST(GifTiffTest, CopiesAreJpegs) {
  TestEnvironment env;
  const fs::path folder = env.Root() / "page";
  fs::create_directories(folder);
  WriteBytes(env.Root() / "Logo.gif", GifBytes({Blocks(468, 351)}));
  WriteBytes(env.Root() / "Scan 1.TIFF", TiffBytes(PatternImage(1024, 768)));
  JImageManager images;
  for (const char* file : {"Logo.gif", "Scan 1.TIFF"}) {
    std::string path = (env.Root() / file).string();
    EXPECT_FALSE(images.AddImage(path, folder.string(), false)) << file;
  }
  for (const char* copy : {"Logo.jpg", "Scan_1.jpg"}) {
    auto info = ProbeImageFile((folder / copy).string());
    ASSERT_TRUE(info) << copy;
    EXPECT_EQ(info->format, ImageFormat::Jpeg);
    EXPECT_EQ(info->width, 234u) << copy;
  }
}

} // namespace
} // namespace brimfold::test
