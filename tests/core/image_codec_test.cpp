/*
 * Checks the path of a picture from file bytes to page copy in its separate stages: naming, size
 * factors, orientation, brightness, resampling and the JPEG, PNG and BMP decoders. Inputs are
 * built in memory from patterns, flat colours or hand-written bytes, so the expected pixels are
 * known without sample files. Exact values are demanded where the arithmetic is exact; the
 * resampler is instead held against a slow reference within a tolerance. The last test sends
 * damaged input through the general decoder, which must refuse it.
 */
#include "TestPictures.h"

#include "images/BmpDecoder.h"
#include "images/ImageDecoder.h"
#include "images/ImageRecord.h"
#include "images/JpegCodec.h"
#include "images/Orientation.h"
#include "images/PngDecoder.h"
#include "images/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace brimfold {
namespace {

using test::BmpBytes;
using test::JpegBytes;
using test::PatternImage;
using test::PngBytes;
using test::SolidImage;

// The components are widened to int so that a failed comparison prints numbers and not characters.
std::array<int, 3> Pixel(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.Row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

TEST(NormalizeImageNameTest, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Beach Day!.PNG", "Beach_Day_.jpg"},
      {"IMG_0042.JPG", "IMG_0042.jpg"},
      {"a-b.c.d", "a-b.c.jpg"},
      {"no_extension", "no_extension"},
      {"/home/u/My Pic (2).jpeg", "/home/u/My_Pic__2_.jpg"},
      {"C:\\my pics\\x,y.bmp", "C:\\my pics\\x_y.jpg"},
      {"Äpfel & Co.png", "Äpfel___Co.jpg"},
      {"e\x1b[2Jx\ty.jpg", "e__2Jx_y.jpg"},
  };
  // Only the last part of a path is changed, so "my pics" keeps its space while "x,y.bmp" becomes
  // "x_y.jpg". Each replaced character gives its own underscore: " & " turns into three. Letters
  // outside ASCII stay, control characters do not, and a name without an extension gets none.
  for (const Case& c : cases)
    EXPECT_EQ(NormalizeImageName(c.in), c.out) << c.in;
}

// The thumbnail prefix, one rule for names and paths alike, ignoring case.
TEST(ThumbnailPrefixTest, Table) {
  // The prefix counts only at the start of the last path part; a folder that carries it, or a name
  // with it in the middle, is left as it is.
  struct Case {
    const char* in;
    bool prefixed;
    const char* without;
  } cases[] = {
      {"bfth_lamp.jpg", true, "lamp.jpg"},
      {"BFTH_lamp.jpg", true, "lamp.jpg"},
      {"./shop/Bfth_lamp.jpg", true, "./shop/lamp.jpg"},
      {"C:\\shop\\bfth_lamp.jpg", true, "C:\\shop\\lamp.jpg"},
      {"./bfth_shop/lamp.jpg", false, "./bfth_shop/lamp.jpg"},
      {"lamp_bfth_.jpg", false, "lamp_bfth_.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasThumbnailPrefix(c.in), c.prefixed) << c.in;
    EXPECT_EQ(WithoutThumbnailPrefix(c.in), c.without) << c.in;
  }
  EXPECT_EQ(ThumbnailName("lamp.jpg"), "bfth_lamp.jpg");
  EXPECT_EQ(ThumbnailName("./shop/lamp.jpg"), "./shop/bfth_lamp.jpg");
  EXPECT_EQ(ThumbnailName("C:\\shop\\lamp.jpg"), "C:\\shop\\bfth_lamp.jpg");
}

TEST(FitFactorTest, TruncatesAndNeverEnlarges) {
  // The limit is divided by the side after the cap: 2048 * 0.375 = 768, and 234 / 768 = 0.3046875,
  // which a float holds exactly.
  EXPECT_EQ(FitFactor(2048, 234, 0.375f), 0.3046875f);
  EXPECT_EQ(FitFactor(640, 234, 1.0f), 0.365625f);
  // 234 / 640 has no exact float, and the nearest one lies just below it. The scaled side is cut
  // and not rounded, so 640 gives 233 instead of 234.
  EXPECT_LT(static_cast<double>(FitFactor(640, 234, 1.0f)), 0.365625);
  EXPECT_EQ(ScaledSide(640, 1.0f, FitFactor(640, 234, 1.0f)), 233u);
  EXPECT_EQ(FitFactor(200, 234, 1.0f), 1.0f);
  EXPECT_EQ(FitFactor(234, 234, 1.0f), 1.0f);
  EXPECT_EQ(CapFactor(2048), 0.375f);
  EXPECT_EQ(CapFactor(768), 1.0f);
  // A side never falls to 0, so even degenerate input leaves a picture of at least one pixel.
  EXPECT_EQ(ScaledSide(0, 1.0f, 1.0f), 1u);
}

TEST(OrientationTest, TurnsCompose) {
  const Orientation quarter = Orientation::Clockwise(90);
  EXPECT_TRUE(quarter.Then(quarter).Then(quarter).Then(quarter).IsIdentity());
  EXPECT_EQ(quarter.Then(quarter), Orientation::Clockwise(180));
  // EXIF value 6 is a quarter turn clockwise, so another 270 degrees complete the circle.
  EXPECT_TRUE(Orientation::FromExif(6).Then(Orientation::Clockwise(270)).IsIdentity());
  // EXIF value 2 is a mirror image, which undoes itself when applied twice.
  EXPECT_EQ(Orientation::FromExif(2).Then(Orientation::FromExif(2)).ExifValue(), 1);
  // An angle that is no multiple of 90 counts as no turn.
  EXPECT_TRUE(Orientation::Clockwise(-1).IsIdentity());
}

// The corner table: where the source's upper-left, upper-right and lower-left end.
TEST(OrientationTest, QuarterTurnsFollowTheCornerTable) {
  // Width and height differ, so a turn that forgets to swap them is noticed. Three marked corners
  // are enough to tell a turn from a mirror image.
  RgbImage image(3, 2);
  image.Row(0)[0] = 1;     // upper-left
  image.Row(0)[2 * 3] = 2; // upper-right
  image.Row(1)[0] = 3;     // lower-left
  struct Case {
    int degrees;
    // Each pair is x, y in the turned picture. For 90 degrees the result is 2 x 3, and the
    // upper-left mark moves to the upper-right corner at {1, 0}.
    std::uint32_t ul[2], ur[2], ll[2];
  } cases[] = {
      {90, {1, 0}, {1, 2}, {0, 0}},
      {180, {2, 1}, {0, 1}, {2, 0}},
      {270, {0, 2}, {0, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    RgbImage turned = Orientation::Clockwise(c.degrees).Apply(image);
    EXPECT_EQ(Pixel(turned, c.ul[0], c.ul[1])[0], 1) << c.degrees;
    EXPECT_EQ(Pixel(turned, c.ur[0], c.ur[1])[0], 2) << c.degrees;
    EXPECT_EQ(Pixel(turned, c.ll[0], c.ll[1])[0], 3) << c.degrees;
  }
}

// Without clamping the sums would wrap in a byte: 255 + 100 would give 99, a dark value in a white
// area.
TEST(BrightnessTest, Clamps) {
  RgbImage image = SolidImage(2, 1, 255, 255, 255);
  AdjustBrightness(image, 100);
  EXPECT_EQ(Pixel(image, 0, 0), (std::array<int, 3>{255, 255, 255}));
  image = SolidImage(2, 1, 99, 50, 0);
  AdjustBrightness(image, -100);
  EXPECT_EQ(Pixel(image, 1, 0), (std::array<int, 3>{0, 0, 0}));
  image = SolidImage(1, 1, 10, 120, 250);
  AdjustBrightness(image, 5);
  EXPECT_EQ(Pixel(image, 0, 0), (std::array<int, 3>{15, 125, 255}));
}

// The same filter in double precision, without fixed point or intermediate rounding.
RgbImage ReferenceResample(const RgbImage& in, std::uint32_t w, std::uint32_t h) {
  // Lists the source samples that contribute to output position i, with their weights. Positions
  // are measured at pixel centres: going from 157 to 41, output 0 is centred at 0.5 * 157 / 41 =
  // 1.91. The kernel is stretched by the scale only when shrinking; when enlarging, the scale
  // stays at 1.
  auto weights = [](std::uint32_t from, std::uint32_t to, std::uint32_t i) {
    const double scale = std::max(1.0, double(from) / to);
    const double centre = (i + 0.5) * double(from) / to;
    const double support = ResampleWeights::Support(from, to);
    std::vector<std::pair<std::uint32_t, double>> out;
    double sum = 0;
    for (std::int64_t s = std::int64_t(std::floor(centre - support)); s <= std::int64_t(centre + support); ++s) {
      // Samples beyond the edge are left out rather than repeated. Dividing by the sum afterwards
      // brings the remaining weights back to 1, so borders do not get darker.
      if (s < 0 || s >= std::int64_t(from))
        continue;
      double k = ResampleWeights::Kernel((double(s) + 0.5 - centre) / scale);
      out.emplace_back(std::uint32_t(s), k);
      sum += k;
    }
    for (auto& [s, k] : out)
      k /= sum;
    return out;
  };
  // The first pass changes only the height and keeps its results as doubles. The indexing relies
  // on rows without padding, where Stride() is width * 3.
  std::vector<double> mid(std::size_t{in.width} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y)
    for (auto [s, k] : weights(in.height, h, y))
      for (std::size_t x = 0; x < in.Stride(); ++x)
        mid[y * in.Stride() + x] += k * in.Row(s)[x];
  RgbImage out(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 3; ++c) {
        double v = 0;
        for (auto [s, k] : weights(in.width, w, x))
          v += k * mid[y * in.Stride() + s * 3 + c];
        // Rounding happens only here, once per component, and the clamp keeps a sum outside 0 to
        // 255 from wrapping.
        out.Row(y)[x * 3 + c] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
      }
  return out;
}

TEST(ResamplerTest, MatchesDoublePrecisionReferenceWithinTwoLevels) {
  // The seed is fixed and the generator's sequence is set by the standard, so each run tests the
  // same noise.
  std::mt19937 random(7);
  RgbImage noisy(157, 93);
  for (auto& v : noisy.pixels)
    v = std::uint8_t(random() % 256);
  // The sizes cover a strong shrink, a shrink by a single pixel, an enlargement, the collapse to
  // one pixel and a change of height alone.
  struct Case {
    const RgbImage* source;
    std::uint32_t w, h;
  } cases[] = {
      {&noisy, 41, 23}, {&noisy, 156, 92}, {&noisy, 300, 200}, {&noisy, 1, 1}, {&noisy, 157, 10},
  };
  RgbImage pattern = PatternImage(640, 480);
  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], Case{&pattern, 233, 175}}) {
    RgbImage fast = Resample(*c.source, c.w, c.h);
    RgbImage slow = ReferenceResample(*c.source, c.w, c.h);
    ASSERT_EQ(fast.width, c.w);
    ASSERT_EQ(fast.height, c.h);
    // One worst value is kept for the whole picture, so a failure reports how far off it is
    // instead of listing every pixel.
    int worst = 0;
    for (std::size_t i = 0; i < fast.pixels.size(); ++i)
      worst = std::max(worst, std::abs(int(fast.pixels[i]) - int(slow.pixels[i])));
    EXPECT_LE(worst, 2) << c.w << "x" << c.h;
  }
}

// On a flat area any error in the sum of the weights shows directly: a sum slightly below 1 would
// turn 251 into 250. Hence no tolerance here.
TEST(ResamplerTest, FlatAreasStayExact) {
  RgbImage flat = SolidImage(300, 200, 17, 128, 251);
  RgbImage small = Resample(flat, 37, 29);
  for (std::uint32_t y = 0; y < small.height; ++y)
    for (std::uint32_t x = 0; x < small.width; ++x)
      ASSERT_EQ(Pixel(small, x, y), (std::array<int, 3>{17, 128, 251}));
}

TEST(ResamplerTest, BoxShrinkAveragesBlocksAndEdges) {
  RgbImage image(5, 3);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x)
      image.Row(y)[x * 3] = static_cast<std::uint8_t>(10 * (y * 5 + x));
  // 5 x 3 halved is rounded up to 3 x 2, so the last column and row come from incomplete blocks.
  // Each block is divided by the pixels it really has, with half the divisor added for rounding:
  // the first gives 122 / 4 = 30, the right edge 131 / 2 = 65.
  RgbImage small = BoxShrink(image, 2);
  ASSERT_EQ(small.width, 3u);
  ASSERT_EQ(small.height, 2u);
  EXPECT_EQ(Pixel(small, 0, 0)[0], (0 + 10 + 50 + 60 + 2) / 4);
  EXPECT_EQ(Pixel(small, 2, 0)[0], (40 + 90 + 1) / 2); // right edge: one column
  EXPECT_EQ(Pixel(small, 2, 1)[0], 140);                // corner: one pixel
  EXPECT_EQ(BoxShrink(image, 1).pixels, image.pixels);
}

TEST(JpegCodecTest, DecodesAtTheLargestShrinkThatKeepsTheMinimum) {
  const std::string jpeg = JpegBytes(PatternImage(800, 600));
  struct Case {
    std::uint32_t minW, minH, w, h;
  } cases[] = {{200, 150, 200, 150}, {201, 150, 300, 225}, {1, 1, 100, 75}, {900, 1, 800, 600}};
  for (const Case& c : cases) {
    auto image = DecodeJpeg(jpeg, c.minW, c.minH);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.w);
    EXPECT_EQ(image->height, c.h);
  }
  // The limit applies to the stored size of 480000 pixels, not to the 100 x 75 that this call
  // would produce.
  EXPECT_FALSE(DecodeJpeg(jpeg, 1, 1, 800 * 600 - 1)) << "pixel limit";
}

TEST(JpegCodecTest, EncodesBaselineWithoutMetadata) {
  auto jpeg = EncodeJpeg(PatternImage(64, 48), 50);
  ASSERT_TRUE(jpeg);
  // FF C0 begins a baseline frame, FF C2 a progressive one, and FF E1 the segment that holds EXIF
  // data. Compressed data cannot imitate them, since an FF there is followed by 00 or a restart
  // marker.
  EXPECT_NE(jpeg->find("\xFF\xC0"), std::string::npos) << "baseline frame";
  EXPECT_EQ(jpeg->find("\xFF\xC2"), std::string::npos);
  EXPECT_EQ(jpeg->find("\xFF\xE1"), std::string::npos);
  // Metadata of a source never reaches the copy: the copy is encoded from pixels.
  const std::string withExif = JpegBytes(PatternImage(64, 48), 90, 6);
  // This first shows that the reader does find a tag; otherwise the 1 below, which also stands for
  // a missing tag, would prove nothing.
  EXPECT_EQ(ReadExifOrientation(withExif), 6);
  EXPECT_EQ(ReadExifOrientation(*jpeg), 1);
}

// The stored picture is 64 x 48. Probing already reports the upright 48 x 64, but the orientation
// is still handed on, because the pixels have yet to be turned.
TEST(ImageDecoderTest, ExifOrientationGivesUprightSize) {
  auto info = ProbeImage(JpegBytes(PatternImage(64, 48), 90, 6));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 48u);
  EXPECT_EQ(info->height, 64u);
  EXPECT_EQ(info->orientation.ExifValue(), 6);
}

TEST(PngDecoderTest, TransparencyBecomesWhite) {
  // An alpha of 0 must hide the stored colour 10, 20, 30 completely.
  auto clear = DecodePng(PngBytes(SolidImage(4, 3, 10, 20, 30), 0));
  ASSERT_TRUE(clear);
  EXPECT_EQ(Pixel(*clear, 3, 2), (std::array<int, 3>{255, 255, 255}));
  auto opaque = DecodePng(PngBytes(SolidImage(4, 3, 10, 20, 30)));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(Pixel(*opaque, 0, 0), (std::array<int, 3>{10, 20, 30}));
  auto info = ProbeImage(PngBytes(SolidImage(4, 3, 10, 20, 30)));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 4u);
  EXPECT_EQ(info->format, ImageFormat::Png);
}

// Palette entries are B, G, R, 0.
const std::vector<std::uint8_t> kPalette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};

TEST(BmpDecoderTest, ReadsEveryLayout) {
  // Each entry stores the same four pixels in another layout, so one set of expectations serves
  // them all. Uncompressed rows are padded to multiples of four bytes: two 24-bit pixels take 6
  // bytes and fill 8. A negative height means that the top row comes first.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // 2 x 2, bottom row first: bottom = red, green; top = blue, black.
      {"24-bit", BmpBytes(2, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0})},
      {"24-bit top-down", BmpBytes(2, -2, 24, 0, {}, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0})},
      {"8-bit", BmpBytes(2, 2, 8, 0, kPalette, {1, 2, 0, 0, 3, 0, 0, 0})},
      {"4-bit", BmpBytes(2, 2, 4, 0, kPalette, {0x12, 0, 0, 0, 0x30, 0, 0, 0})},
      {"RLE8", BmpBytes(2, 2, 8, 1, kPalette, {1, 1, 1, 2, 0, 0, 1, 3, 0, 0, 0, 1})},
      {"RLE8 move", BmpBytes(2, 2, 8, 1, kPalette, {1, 1, 1, 2, 0, 0, 1, 3, 0, 2, 1, 0, 0, 1})},
      {"RLE4", BmpBytes(2, 2, 4, 2, kPalette, {2, 0x12, 0, 0, 1, 0x30, 0, 1})},
      {"32-bit", BmpBytes(2, 2, 32, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    auto image = DecodeBmp(c.bytes);
    ASSERT_TRUE(image) << c.name;
    ASSERT_EQ(image->width, 2u) << c.name;
    // Row 1 is the bottom of the decoded picture, though most of these files store it first.
    EXPECT_EQ(Pixel(*image, 0, 1), (std::array<int, 3>{255, 0, 0})) << c.name;
    EXPECT_EQ(Pixel(*image, 1, 1), (std::array<int, 3>{0, 255, 0})) << c.name;
    EXPECT_EQ(Pixel(*image, 0, 0), (std::array<int, 3>{0, 0, 255})) << c.name;
    EXPECT_EQ(Pixel(*image, 1, 0), (std::array<int, 3>{0, 0, 0})) << c.name;
  }
}

TEST(BmpDecoderTest, RunLengthLiterals) {
  // Literal runs of three or more indices, padded to 16 bits.
  auto rle8 = DecodeBmp(BmpBytes(3, 1, 8, 1, kPalette, {0, 3, 1, 2, 3, 0, 0, 1}));
  // Three 4-bit indices take two bytes, which is already a multiple of 16 bits; the 8-bit run
  // above needs a filler byte. A decoder that handles the padding wrongly loses its place before
  // the end marker.
  auto rle4 = DecodeBmp(BmpBytes(3, 1, 4, 2, kPalette, {0, 3, 0x12, 0x30, 0, 1}));
  for (const auto& image : {rle8, rle4}) {
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixel(*image, 0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(*image, 1, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Pixel(*image, 2, 0), (std::array<int, 3>{0, 0, 255}));
  }
}

TEST(BmpDecoderTest, AlphaBitFieldsOverWhite) {
  // Masks R, G, B, A after the 40-byte header; one transparent, one opaque pixel.
  const std::vector<std::uint8_t> masks = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255};
  std::string bytes = BmpBytes(2, 1, 32, 6, masks, {0, 0, 0, 0, 0, 0, 255, 255});
  auto image = DecodeBmp(bytes);
  ASSERT_TRUE(image);
  // The stored colour of this pixel is black, so white appears only if its alpha is applied.
  EXPECT_EQ(Pixel(*image, 0, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(Pixel(*image, 1, 0), (std::array<int, 3>{255, 0, 0}));
}

TEST(ImageDecoderTest, BadInputIsRefusedWithoutHugeAllocations) {
  const std::string jpeg = JpegBytes(PatternImage(320, 240));
  // The huge pictures declare 100000 x 100000 pixels, about 30 GB at three bytes each, while
  // holding hardly any data, so the size has to be refused before memory is requested. The
  // run-length cases each leave the picture or the data: a run of five in a row of two, a literal
  // of 200 with one byte left, a move beyond the edge.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated JPEG", jpeg.substr(0, jpeg.size() / 2)},
      {"JPEG header only", jpeg.substr(0, 300)},
      {"text", "this is not a picture\n"},
      {"huge PNG", test::PngHeaderOnly(100000, 100000)},
      {"huge BMP", BmpBytes(100000, 100000, 24, 0, {}, {1, 2, 3})},
      {"short BMP", BmpBytes(4, 4, 24, 0, {}, std::vector<std::uint8_t>(20))},
      {"RLE past the edge", BmpBytes(2, 2, 8, 1, kPalette, {5, 1, 0, 1})},
      {"RLE without end", BmpBytes(2, 2, 8, 1, kPalette, {2, 1, 0, 0})},
      {"RLE literal past the data", BmpBytes(2, 2, 8, 1, kPalette, {0, 200, 1})},
      {"RLE move out", BmpBytes(2, 2, 8, 1, kPalette, {0, 2, 9, 9, 0, 1})},
      {"BMP bad depth", BmpBytes(2, 2, 7, 0, {}, std::vector<std::uint8_t>(16))},
  };
  // Each must give no picture at all, not one that is filled only in part.
  for (const Case& c : cases)
    EXPECT_FALSE(DecodeImage(c.bytes, 100, 100)) << c.name;
}

} // namespace
} // namespace brimfold
