// The memory picture decodes hold: one budget for every decode of the image manager,
// and PNGs and bitmaps decoded row by row into the shrink, so a small file that
// declares a huge picture costs little.
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "images/BmpDecoder.h"
#include "images/DecodeBudget.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/Resampler.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <future>
#include <new>
#include <stdexcept>

namespace brimfold::test {
namespace {

namespace fs = std::filesystem;

void PutChunk(std::string& png, const char* type, const std::string& data) {
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      png += static_cast<char>((v >> shift) & 0xFF);
  };
  put32(static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type) + data;
  png += body;
  put32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A real grey PNG of width x height in one shade: a few hundred kilobytes for 14000 x 14000.
std::string FlatGreyPng(std::uint32_t width, std::uint32_t height) {
  std::string header;
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      header += static_cast<char>((v >> shift) & 0xFF);
  header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, not interlaced
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK)
    throw std::runtime_error("deflateInit");
  std::string row(std::size_t{width} + 1, '\x80');
  row[0] = '\0'; // no filter
  std::string idat;
  std::string out(1 << 16, '\0');
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1A\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  return png;
}

const std::vector<std::uint8_t> kBlackAndWhite{0, 0, 0, 0, 255, 255, 255, 0};

// An 8-bit run-length bitmap in two colours: runs of 250 pixels, bands of three rows.
std::string RunLengthBitmap(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rle;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t run = 0; run < width / 250; ++run)
      rle.insert(rle.end(), {250, static_cast<std::uint8_t>((run + y / 3) % 2)});
    rle.insert(rle.end(), {0, 0});
  }
  rle.insert(rle.end(), {0, 1});
  return BmpBytes(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 8, 1, kBlackAndWhite, rle);
}

// The peak resident memory of this process's address space (VmHWM of /proc/self/status).
long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

// Four 14000 x 14000 PNGs (196 M pixels, 588 MB each when decoded whole) placed at
// once, rendered ahead on the worker pool: the process's peak stays small, and the
// copies are right.
TEST(DecodeBudgetTest, HugePngsArePlacedInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory counts in the peak";
#endif
  TestEnvironment env;
  const fs::path folder = env.Root() / "page";
  fs::create_directories(folder);
  const std::string png = FlatGreyPng(14000, 14000);
  EXPECT_LT(png.size(), 400u * 1024);
  std::vector<std::string> paths;
  for (int i = 1; i <= 4; ++i) {
    paths.push_back((env.Root() / ("huge" + std::to_string(i) + ".png")).string());
    WriteBytes(paths.back(), png);
  }
  constexpr long kPeakLimitKb = 160L * 1024;
  // A fresh process, whose own peak is its memory's (VmHWM): a forked one would start
  // with what the earlier tests left resident, and getrusage counts the parent's peak too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        JImageManager images;
        images.PrepareImages(paths, folder.string(), false);
        for (std::string path : paths)
          if (images.AddImage(path, folder.string(), false))
            std::_Exit(2);
        for (int i = 1; i <= 4; ++i) {
          auto info = ProbeImageFile((folder / ("huge" + std::to_string(i) + ".jpg")).string());
          if (!info || info->width != 234 || info->height != 234)
            std::_Exit(3);
        }
        const long peak = PeakMemoryKb();
        std::fprintf(stderr, "peak %ld KB\n", peak);
        std::_Exit(peak > 0 && peak < kPeakLimitKb ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// A decode reserves what it holds; another waits until it is given back, and one
// that alone needs more than the whole budget is refused as too large.
TEST(DecodeBudgetTest, DecodesShareOneBudget) {
  // Not shrunk: the whole picture (4 MB with the decoder's own copy) and its 3 MB result.
  const std::string bmp = RunLengthBitmap(1000, 1000);
  DecodeBudget small(2u << 20);
  EXPECT_THROW(DecodeImage(bmp, 1000, 1000, &small), std::bad_alloc) << "7 MB needed, 2 MB in the budget";

  DecodeBudget budget(8u << 20);
  auto decoded = DecodeImage(bmp, 1000, 1000, &budget);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels.width, 1000u);

  std::optional<DecodeBudget::Grant> held(budget.Reserve(6u << 20));
  auto waiting = std::async(std::launch::async, [&] { return DecodeImage(bmp, 1000, 1000, &budget).has_value(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  held.reset();
  EXPECT_TRUE(waiting.get());
}

// Row by row straight into the shrink: a PNG and bitmaps of 4000 x 3001 (36 MB
// decoded whole) fit a budget of 8 MB, and give the same pixels as the whole decode
// shrunk afterwards (bottom-up, top-down and run-length bitmaps alike, the last block
// of rows short).
TEST(DecodeBudgetTest, PngAndBitmapRowsGoStraightIntoTheShrink) {
  constexpr std::uint32_t kWidth = 4000, kHeight = 3001;
  const RgbImage photo = PatternImage(kWidth, kHeight);
  std::vector<std::uint8_t> bottomUp;
  std::vector<std::uint8_t> topDown;
  const std::size_t stride = (std::size_t{kWidth} * 3 + 3) / 4 * 4;
  for (std::uint32_t i = 0; i < kHeight; ++i) {
    for (std::vector<std::uint8_t>* rows : {&bottomUp, &topDown}) {
      const std::uint32_t y = rows == &bottomUp ? kHeight - 1 - i : i;
      const std::uint8_t* rgb = photo.Row(y);
      for (std::size_t x = 0; x < kWidth; ++x)
        rows->insert(rows->end(), {rgb[x * 3 + 2], rgb[x * 3 + 1], rgb[x * 3]});
      rows->resize(rows->size() + stride - std::size_t{kWidth} * 3, 0);
    }
  }
  const std::string runLength = RunLengthBitmap(kWidth, kHeight);
  struct Case {
    const char* name;
    std::string bytes;
    RgbImage whole;
  };
  const Case cases[] = {
      {"png", PngBytes(photo), photo},
      {"bottom-up bitmap", BmpBytes(kWidth, kHeight, 24, 0, {}, bottomUp), photo},
      {"top-down bitmap", BmpBytes(kWidth, -static_cast<std::int32_t>(kHeight), 24, 0, {}, topDown), photo},
      {"run-length bitmap", runLength, *DecodeBmp(runLength)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage expected = BoxShrink(c.whole, kWidth / 468);
    DecodeBudget budget(8u << 20);
    auto decoded = DecodeImage(c.bytes, 234, 175, &budget);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels.width, expected.width);
    EXPECT_EQ(decoded->pixels.height, expected.height);
    EXPECT_TRUE(decoded->pixels.pixels == expected.pixels);
  }
}

// A run-length bitmap of 14000 x 14000 (588 MB decoded whole) costs the budget of a
// row and the shrunk picture; one whose data stops before its last row is damaged,
// however small the file that declares it.
TEST(DecodeBudgetTest, RunLengthBitmapsAreBoundedAndMustReachTheirLastRow) {
  constexpr std::uint32_t kSide = 14000;
  const std::string whole = RunLengthBitmap(kSide, kSide);
  DecodeBudget budget(8u << 20);
  auto decoded = DecodeImage(whole, 234, 234, &budget);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels.width, 483u) << "shrunk by 29 on the way";

  std::vector<std::uint8_t> moves; // up by 255 rows at a time to the top, then the end
  for (std::uint32_t row = 0; row + 255 < kSide; row += 255)
    moves.insert(moves.end(), {0, 2, 0, 255});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    bool sound;
  };
  const Case cases[] = {
      {"end of bitmap at once", {0, 1}, false},
      {"one row, then the end", {250, 1, 0, 0, 0, 1}, false},
      {"data stops", {250, 1, 0, 0}, false},
      {"moves short of the top, then the end",
       [&] {
         auto d = moves;
         d.insert(d.end(), {0, 1});
         return d;
       }(),
       false},
      {"moves to the last row, then the end",
       [&] {
         auto d = moves;
         d.insert(d.end(), {0, 2, 0, static_cast<std::uint8_t>(kSide - 1 - moves.size() / 4 * 255), 0, 1});
         return d;
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = BmpBytes(kSide, kSide, 8, 1, kBlackAndWhite, c.data);
    EXPECT_LT(bytes.size(), 1200u);
    EXPECT_EQ(DecodeImage(bytes, 234, 234, &budget).has_value(), c.sound);
  }
}

} // namespace
} // namespace brimfold::test
