// HEIC, AVIF and WebP sources: made with the formats' own encoders, decoded
// through the same pipeline as JPEG, PNG and BMP.
#include "PhonePictures.h"
#include "TestEnvironment.h"
#include "TestPictures.h"

#include "images/HeifDecoder.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/JpegCodec.h"
#include "images/Orientation.h"
#include "images/Resampler.h"
#include "images/WebpDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::AnimatedWebpBytes;
using test::HeifBytes;
using test::HeifOptions;
using test::PatternImage;
using test::SolidImage;
using test::WebpBytes;

// Mean absolute difference per colour component.
double MeanDifference(const RgbImage& a, const RgbImage& b) {
  // These are EXPECT checks because a gtest ASSERT cannot be used in a function that returns a
  // value. A size mismatch is recorded and the function still runs on to its return.
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // 255 is the largest mean that bytes can give, so a mismatch also fails the caller's EXPECT_LT.
  // Testing for empty pixels here keeps the division below away from zero.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
    return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
  return sum / static_cast<double>(a.pixels.size());
}

// The picture at `opacity` over white, as the decoders composite it.
RgbImage OverWhite(RgbImage image, int opacity) {
  // Adding 127 before dividing by 255 rounds to nearest. With opacity 128 a component of 30 gives
  // (3840 + 32385 + 127) / 255 = 142; opacity 0 gives 255 and opacity 255 leaves the component as
  // it was.
  for (std::uint8_t& c : image.pixels)
    c = static_cast<std::uint8_t>((c * opacity + 255 * (255 - opacity) + 127) / 255);
  return image;
}

// Smooth gradients only: lossy coding keeps them within a few levels, so any
// mix-up of rows, channels or alpha shows.
RgbImage Gradients(std::uint32_t width, std::uint32_t height) {
  RgbImage image(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.Row(y) + x * 3;
      // Multiplying before dividing matters, since x / width alone would be 0 in integers. For
      // width 97 the last column gives 30 + 96 * 190 / 97 = 218, so the ramp stays clear of both 0
      // and 255.
      p[0] = static_cast<std::uint8_t>(30 + x * 190 / width);
      p[1] = static_cast<std::uint8_t>(30 + y * 190 / height);
      // The third component falls along the diagonal while the other two rise along x and y, so
      // swapped channels or a transposed picture cannot match.
      p[2] = static_cast<std::uint8_t>(220 - (x + y) * 190 / (width + height));
    }
  return image;
}

// Applies whatever turn the decoder left in info.orientation, so a test can compare upright pixels
// without knowing which stage did the turning.
RgbImage Upright(const DecodedImage& decoded) {
  return decoded.info.orientation.IsIdentity() ? decoded.pixels : decoded.info.orientation.Apply(decoded.pixels);
}

TEST(PhoneFormatsTest, EveryKindProbesAndDecodes) {
  // Odd sides: HEVC and AV1 code whole blocks and the container crops.
  const RgbImage picture = Gradients(97, 65);
  // HEIC and AVIF rows share ImageFormat::Heif, so the name alone tells them apart in a failure.
  // The last WebP row has opacity 0 and expects pure white: the colours stored under transparent
  // pixels must not show through.
  struct Case {
    const char* name;
    std::string bytes;
    ImageFormat format;
    RgbImage expected;
  } cases[] = {
      {"HEIC", HeifBytes(picture), ImageFormat::Heif, picture},
      {"AVIF", HeifBytes(picture, {.av1 = true}), ImageFormat::Heif, picture},
      {"HEIC with alpha", HeifBytes(picture, {.alpha = 128}), ImageFormat::Heif, OverWhite(picture, 128)},
      {"AVIF with alpha", HeifBytes(picture, {.av1 = true, .alpha = 64}), ImageFormat::Heif, OverWhite(picture, 64)},
      {"WebP lossy", WebpBytes(picture), ImageFormat::Webp, picture},
      {"WebP lossless", WebpBytes(picture, true), ImageFormat::Webp, picture},
      {"WebP with alpha", WebpBytes(picture, true, 0), ImageFormat::Webp, SolidImage(97, 65, 255, 255, 255)},
  };
  for (const Case& c : cases) {
    auto info = ProbeImage(c.bytes);
    // ASSERT rather than EXPECT, because the lines below dereference the result and an empty one
    // must end the test here.
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->format, c.format) << c.name;
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(97u, 65u)) << c.name;
    EXPECT_TRUE(info->orientation.IsIdentity()) << c.name;
    auto decoded = DecodeImage(c.bytes, 97, 65);
    ASSERT_TRUE(decoded) << c.name;
    // The limit leaves room for lossy coding only. A picture whose transparency was ignored would
    // miss by far more, as its gradients lie well below the white blend.
    EXPECT_LT(MeanDifference(decoded->pixels, c.expected), 3.0) << c.name;
  }
  // The pixel limit is inclusive: 97 * 65 = 6305 pixels pass with a limit of 6305 and are refused
  // with 6304. Being lossless, this picture must also come back without a single changed
  // component.
  EXPECT_EQ(MeanDifference(*DecodeWebp(WebpBytes(picture, true), 97, 65, 97 * 65), picture), 0.0) << "lossless";
  EXPECT_FALSE(DecodeWebp(WebpBytes(picture, true), 97, 65, 97 * 65 - 1)) << "pixel limit";
  EXPECT_FALSE(DecodeHeif(HeifBytes(picture), 97 * 65 - 1)) << "pixel limit";
}

// Quadrants of four colours, so every turn and mirror shows.
RgbImage Quadrants(std::uint32_t width, std::uint32_t height) {
  const std::array<std::array<std::uint8_t, 3>, 4> colours{{{230, 20, 20}, {20, 230, 20}, {20, 20, 230}, {240, 240, 240}}};
  RgbImage image(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // The lower half adds 2 and the right half adds 1, giving the order top left, top right,
      // bottom left, bottom right. In a 64 x 32 picture the pixel (40, 20) gets 2 + 1 = 3, the
      // near-white colour.
      const auto& c = colours[(y < height / 2 ? 0u : 2u) + (x < width / 2 ? 0u : 1u)];
      std::copy(c.begin(), c.end(), image.Row(y) + x * 3);
    }
  return image;
}

// The colour at the middle of each quadrant.
std::array<std::array<int, 3>, 4> QuadrantColours(const RgbImage& image) {
  std::array<std::array<int, 3>, 4> colours{};
  for (int q = 0; q < 4; ++q) {
    // Uses the same quadrant order as Quadrants. For 64 x 32 the samples lie at x 16 or 48 and y 8
    // or 24, far from the colour borders where lossy coding smears.
    const std::uint32_t x = image.width / 4 * (q % 2 == 0 ? 1 : 3), y = image.height / 4 * (q < 2 ? 1 : 3);
    const std::uint8_t* p = image.Row(y) + x * 3;
    colours[static_cast<std::size_t>(q)] = {p[0], p[1], p[2]};
  }
  return colours;
}

// The tolerance of 24 absorbs coding loss but cannot confuse two quadrants, since any two of the
// four colours differ by at least 210 in some component.
void ExpectNear(const std::array<std::array<int, 3>, 4>& got, const std::array<std::array<int, 3>, 4>& want,
                const std::string& name) {
  for (std::size_t q = 0; q < 4; ++q)
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(got[q][c], want[q][c], 24) << name << " quadrant " << q << " component " << c;
}

TEST(PhoneFormatsTest, ContainerTransformsTurnThePictureOnceAndExifIsIgnored) {
  // The sides differ so that a quarter turn also shows in the size: 64 x 32 becomes 32 x 64.
  const RgbImage stored = Quadrants(64, 32);
  // In the last three rows the EXIF value must have no effect. For {6, 6, 6}, applying both
  // quarter turns would give a half turn and a 64 x 32 picture instead of 32 x 64; for {1, 6, 1},
  // any turn at all is wrong.
  struct Case {
    int transform;
    int exif;
    int upright; // the turn that makes the stored picture upright
  } cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}, {6, 0, 6}, {7, 0, 7}, {8, 0, 8},
               // A camera's EXIF orientation beside the container's transform: one turn only.
               {6, 6, 6}, {1, 6, 1}, {1, 3, 1}};
  for (bool av1 : {false, true})
    for (const Case& c : cases) {
      const std::string name = std::string(av1 ? "AVIF" : "HEIC") + " transform " + std::to_string(c.transform) +
                               " exif " + std::to_string(c.exif);
      const std::string bytes = HeifBytes(stored, {.av1 = av1, .orientation = c.transform, .exifOrientation = c.exif});
      // The expectation comes from the uncoded pixels, so it does not depend on either decoder.
      const RgbImage expected = Orientation::FromExif(c.upright).Apply(stored);
      auto info = ProbeImage(bytes);
      ASSERT_TRUE(info) << name;
      // Probing must already report the upright size, with the sides swapped for transforms 5 to
      // 8, because that size is what the decode below asks for.
      EXPECT_EQ(std::pair(info->width, info->height), std::pair(expected.width, expected.height)) << name;
      auto decoded = DecodeImage(bytes, expected.width, expected.height);
      ASSERT_TRUE(decoded) << name;
      const RgbImage upright = Upright(*decoded);
      // Stops before sampling if the size is wrong, since the quadrant positions are worked out
      // from it.
      ASSERT_EQ(std::pair(upright.width, upright.height), std::pair(expected.width, expected.height)) << name;
      ExpectNear(QuadrantColours(upright), QuadrantColours(expected), name);
    }
}

// The embedded thumbnail is blue while the main picture is red, so the colour of the result tells
// which one was decoded. Asking for only 16 x 12 makes the thumbnail the tempting choice.
TEST(PhoneFormatsTest, TheHeifThumbnailIsNeverTheSource) {
  const RgbImage red = SolidImage(320, 240, 220, 30, 30);
  const RgbImage blue = SolidImage(320, 240, 30, 30, 220);
  const std::string bytes = HeifBytes(red, {.thumbnail = &blue});
  auto decoded = DecodeImage(bytes, 16, 12);
  ASSERT_TRUE(decoded);
  // The middle is taken from the size actually returned, so the test does not depend on how
  // closely the decoder meets the request.
  const std::uint8_t* p = decoded->pixels.Row(decoded->pixels.height / 2) + decoded->pixels.width / 2 * 3;
  EXPECT_GT(p[0], 180);
  EXPECT_LT(p[2], 80);
}

TEST(PhoneFormatsTest, WebpShrinksWhileDecodingAndAnimationsGiveTheFirstFrame) {
  const std::string photo = WebpBytes(PatternImage(1600, 1200));
  // libwebp's area filter makes the copy's own size while decoding: nothing is left to resample.
  auto page = DecodeImage(photo, 234, 175);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::pair(page->pixels.width, page->pixels.height), std::pair(234u, 175u));
  // The reference is scaled from the uncoded pattern, so the limit of 8 has to cover both the WebP
  // loss and any difference between the two scalers.
  EXPECT_LT(MeanDifference(page->pixels, Resample(PatternImage(1600, 1200), 234, 175)), 8.0);
  auto whole = DecodeImage(photo, 1600, 1200);
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::pair(whole->pixels.width, whole->pixels.height), std::pair(1600u, 1200u));
  // Never larger than the picture: a side it does not have leaves it whole.
  auto tall = DecodeWebp(photo, 800, 1500);
  ASSERT_TRUE(tall);
  EXPECT_EQ(std::pair(tall->width, tall->height), std::pair(1600u, 1200u));

  // Red, blue and black frames are far apart: taking blue for red gives a mean difference of about
  // 127 and black about 93, against a limit of 8.
  const std::string animation =
      AnimatedWebpBytes({SolidImage(40, 30, 220, 30, 30), SolidImage(40, 30, 30, 30, 220), SolidImage(40, 30, 0, 0, 0)});
  auto header = ReadWebpHeader(animation);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->animated);
  auto first = DecodeImage(animation, 40, 30);
  ASSERT_TRUE(first);
  ASSERT_EQ(std::pair(first->pixels.width, first->pixels.height), std::pair(40u, 30u));
  EXPECT_LT(MeanDifference(first->pixels, SolidImage(40, 30, 220, 30, 30)), 8.0);
}

TEST(PhoneFormatsTest, BrokenFilesAreRefused) {
  const RgbImage picture = PatternImage(160, 120);
  const std::string heic = HeifBytes(picture);
  const std::string avif = HeifBytes(picture, {.av1 = true});
  const std::string webp = WebpBytes(picture);
  const std::string animation = AnimatedWebpBytes({picture, SolidImage(160, 120, 0, 0, 0)});
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The hand-written headers pass their length because they start with zero bytes, at which a
  // plain C string would end. The literals are split after the hex escapes, as a following f would
  // otherwise be read as another hex digit.
  std::vector<Case> cases{
      {"ftyp box only", heic.substr(0, 32)},
      {"RIFF header only", webp.substr(0, 12)},
      {"not a HEIF", std::string("\0\0\0\x14" "ftypisom\0\0\0\0isom", 20)},
      {"mp4 brand", std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom\0\0\0\x08" "free", 32)},
  };
  // The last cut drops just 20 bytes, so even a nearly complete file must be refused rather than
  // shown in part.
  for (const auto& [kind, bytes] : {std::pair{"HEIC", heic}, {"AVIF", avif}, {"WebP", webp}, {"animation", animation}})
    for (std::size_t cut : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 20})
      cases.push_back({std::string(kind) + " cut at " + std::to_string(cut), bytes.substr(0, cut)});
  for (const Case& c : cases)
    EXPECT_FALSE(DecodeImage(c.bytes, 80, 60)) << c.name;
  // Damaged coded data may decode to anything, but never crashes.
  for (const auto& bytes : {heic, avif, webp, animation}) {
    std::string damaged = bytes;
    // Only bytes from the middle on are changed and the length stays the same, so this reaches
    // code that the truncated files above may not. XOR with a nonzero value is certain to alter
    // the byte.
    for (std::size_t i = damaged.size() / 2; i < damaged.size(); i += 7)
      damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    DecodeImage(damaged, 80, 60);
  }
}

// gtest builds a new fixture for each test, so records and files from one test do not reach the
// next.
class PhoneFormatsManagerTest : public ::testing::Test {
protected:
  PhoneFormatsManagerTest() { fs::create_directories(Folder()); }
  fs::path Folder() const { return env.Root() / "page_files"; }
  // Writes the source beside page_files, not in it, so a file found in Folder() was not put there
  // by this helper.
  std::string Source(const std::string& name, const std::string& bytes) const {
    test::WriteBytes(env.Root() / name, bytes);
    return (env.Root() / name).string();
  }

  // Declared before manager, so it is built first and destroyed last.
  test::TestEnvironment env;
  JImageManager manager;
};

TEST_F(PhoneFormatsManagerTest, PhotosBecomeJpegCopiesNamedWithJpg) {
  const RgbImage photo = Gradients(1024, 768);
  // The copy names show the rule: a space or an exclamation mark becomes an underscore and the
  // extension becomes .jpg, whatever the source format.
  struct Case {
    const char* file;
    std::string bytes;
    const char* copy;
  } cases[] = {
      {"IMG 0042.HEIC", HeifBytes(photo, {.exifOrientation = 1}), "IMG_0042.jpg"},
      {"scan.heif", HeifBytes(photo), "scan.jpg"},
      {"download.avif", HeifBytes(photo, {.av1 = true}), "download.jpg"},
      {"Pixel Shot!.webp", WebpBytes(photo), "Pixel_Shot_.jpg"},
  };
  for (const Case& c : cases)
    for (bool thumbnails : {false, true}) {
      // AddImage overwrites path with the name of the copy, so the source path has to be made
      // afresh for each pass.
      std::string path = Source(c.file, c.bytes);
      manager.AddImage(path, Folder().string(), thumbnails);
      EXPECT_EQ(path, std::string("./") + c.copy);
      const std::string copy = test::ReadBytes(Folder() / c.copy);
      auto info = ProbeImage(copy);
      ASSERT_TRUE(info) << c.file;
      EXPECT_EQ(info->format, ImageFormat::Jpeg) << c.file;
      // Both sizes keep the 4:3 shape with the height rounded down: 234 * 768 / 1024 = 175.5 gives
      // 175, and 576 gives exactly 432. The 170 wide thumbnail below gets 127 from 127.5 in the
      // same way.
      EXPECT_EQ(std::pair(info->width, info->height), thumbnails ? std::pair(576u, 432u) : std::pair(234u, 175u))
          << c.file;
      // FF E1 is the JPEG marker that carries EXIF and FF C2 the one that starts a progressive
      // frame. Searching the whole file works because in coded scan data an FF byte is followed by
      // 00 or a restart marker.
      EXPECT_EQ(copy.find("\xFF\xE1"), std::string::npos) << c.file << ": no EXIF in a copy";
      EXPECT_EQ(copy.find("\xFF\xC2"), std::string::npos) << c.file << ": baseline";
      if (thumbnails) {
        auto thumb = ProbeImage(test::ReadBytes(Folder() / (std::string("bfth_") + c.copy)));
        ASSERT_TRUE(thumb) << c.file;
        EXPECT_EQ(std::pair(thumb->width, thumb->height), std::pair(170u, 127u)) << c.file;
      }
      // The copy shows the photo: compare it with the JPEG pipeline's copy of the same pixels.
      auto decoded = DecodeJpeg(copy, 1, 1);
      ASSERT_TRUE(decoded);
      // The reference passes through the same manager with the same thumbnails flag, so both
      // copies share size and final JPEG coding, and what remains is mainly the loss in the two
      // sources.
      std::string reference = Source("reference.jpg", test::JpegBytes(photo));
      manager.AddImage(reference, Folder().string(), thumbnails);
      auto expected = DecodeJpeg(test::ReadBytes(Folder() / "reference.jpg"), 1, 1);
      ASSERT_TRUE(expected);
      EXPECT_LT(MeanDifference(*decoded, *expected), 3.0) << c.file;
    }
}

TEST_F(PhoneFormatsManagerTest, UnreadablePhotosAreRefused) {
  const std::string heic = HeifBytes(PatternImage(320, 240));
  const std::string webp = WebpBytes(PatternImage(320, 240));
  struct Case {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"empty.heic", ""},
      {"truncated.heic", heic.substr(0, heic.size() / 2)},
      {"text.avif", "not a picture at all"},
      {"empty.webp", ""},
      {"truncated.webp", webp.substr(0, webp.size() / 2)},
  };
  for (const Case& c : cases) {
    std::string path = Source(c.file, c.bytes);
    // Refused: no record and no copy, the reason given to the caller.
    EXPECT_TRUE(manager.AddImage(path, Folder().string(), false).has_value()) << c.file;
    // The name is worked out from the file name, not from path, so the checks below look where a
    // copy or record would have gone.
    const std::string name = NormalizeImageName(c.file);
    EXPECT_EQ(manager.Find(name), nullptr) << c.file;
    EXPECT_FALSE(fs::exists(Folder() / name)) << c.file;
  }
}

} // namespace
} // namespace brimfold
