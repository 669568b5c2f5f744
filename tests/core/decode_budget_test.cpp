// The memory picture decodes hold: one budget for every decode of the image manager,
// and PNGs decoded row by row into the shrink, so a small file that declares a huge
// picture costs little.
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "images/DecodeBudget.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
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
  put32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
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
  constexpr long kPeakLimitKb = 160 * 1024;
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
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "peak %ld KB\n", usage.ru_maxrss);
        std::_Exit(usage.ru_maxrss < kPeakLimitKb ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// A decode reserves what it holds; another waits until it is given back, and one
// that alone needs more than the whole budget is refused as too large.
TEST(DecodeBudgetTest, DecodesShareOneBudget) {
  const std::string bmp = BmpBytes(1000, 1000, 24, 0, {}, std::vector<std::uint8_t>(3000u * 1000, 0x40));
  DecodeBudget small(2u << 20);
  EXPECT_THROW(DecodeImage(bmp, 100, 100, &small), std::bad_alloc) << "4 MB needed, 2 MB in the budget";

  DecodeBudget budget(8u << 20);
  auto decoded = DecodeImage(bmp, 100, 100, &budget);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels.width, 200u) << "shrunk to twice the copy";

  std::optional<DecodeBudget::Grant> held(budget.Reserve(6u << 20));
  auto waiting = std::async(std::launch::async, [&] { return DecodeImage(bmp, 100, 100, &budget).has_value(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  held.reset();
  EXPECT_TRUE(waiting.get());
}

} // namespace
} // namespace brimfold::test
