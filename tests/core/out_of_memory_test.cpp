// Running out of memory while a picture is decoded: the decoder frees what it
// holds, and the image manager reports a failed picture instead of letting the
// exception escape.
// Each case runs in a child process whose address space is capped just above what
// it uses, so the real allocation of the picture's pixels fails.
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/JpegCodec.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRIMFOLD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BRIMFOLD_SANITIZED 1
#endif
#endif

namespace brimfold::test {
namespace {

namespace fs = std::filesystem;

// A real small JPEG whose frame header claims width x height: everything up to the
// pixel buffer works as for a photo of that size.
std::string JpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = JpegBytes(PatternImage(16, 16));
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Caps this process's address space at what it maps now plus `extra` bytes.
bool LimitAddressSpace(std::size_t extra) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  if (!(statm >> pages))
    return false;
  const auto limit = static_cast<rlim_t>(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + extra);
  rlimit cap{limit, limit};
  return setrlimit(RLIMIT_AS, &cap) == 0;
}

std::size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

class OutOfMemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
#ifdef BRIMFOLD_SANITIZED
    GTEST_SKIP() << "sanitizers reserve address space beyond any cap";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

enum Exit { kFine = 0, kNoBadAlloc = 2, kLeaked = 3, kWrongResult = 4, kNoLimit = 5 };

TEST_F(OutOfMemoryTest, FailedJpegDecodeFreesTheDecompressor) {
  // 12000 x 12000 passes the pixel limit; its 432 MB of pixels do not fit.
  const std::string jpeg = JpegClaiming(12000, 12000);
  auto decodeOnce = [&] {
    try {
      DecodeJpeg(jpeg, 12000, 12000);
    } catch (const std::bad_alloc&) {
      return true;
    }
    return false;
  };
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace(64u << 20))
          std::_Exit(kNoLimit);
        if (!decodeOnce())
          std::_Exit(kNoBadAlloc);
        const std::size_t before = HeapInUse();
        for (int i = 0; i < 20; ++i)
          if (!decodeOnce())
            std::_Exit(kNoBadAlloc);
        // A leaked decompressor keeps its pools and row buffers: tens of kilobytes each time.
        std::_Exit(HeapInUse() <= before + 16 * 1024 ? kFine : kLeaked);
      },
      ::testing::ExitedWithCode(kFine), "");
}

// The render that workers run ahead of time (PrepareImages) is the same function,
// so the failed picture it delivers is the one shown here.
TEST_F(OutOfMemoryTest, PictureTooLargeForMemoryFailsOnlyThatPicture) {
  TestEnvironment env;
  const fs::path folder = env.Root() / "page";
  fs::create_directories(folder);
  const fs::path small = env.Root() / "small.jpg";
  const fs::path huge = env.Root() / "huge.jpg";
  WriteBytes(small, JpegBytes(PatternImage(320, 240)));
  // Decoded at 1/8 for its 234 x 175 copy: 2000 x 1500 pixels, 9 MB.
  WriteBytes(huge, JpegClaiming(16000, 12000));
  EXPECT_EXIT(
      {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024); // large blocks get mappings of their own, which the cap limits
        JImageManager images;
        std::string warm = small.string();
        images.AddImage(warm, folder.string(), false);
        const ImageRecord before = *images.Find("small.jpg");
        if (!LimitAddressSpace(4u << 20))
          std::_Exit(kNoLimit);
        std::string path = huge.string();
        const std::optional<PictureProblem> problem = images.AddImage(path, folder.string(), false);
        const bool failedAsUnreadable = problem == PictureProblem::TooLarge && !images.Find("huge.jpg");
        const ImageRecord* other = images.Find("small.jpg");
        const int code = failedAsUnreadable && other && *other == before ? kFine : kWrongResult;
        // This child ran the test from its start with a folder of its own, and _Exit runs no destructor.
        std::error_code ignored;
        fs::remove_all(env.Root(), ignored);
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(kFine), "");
}

} // namespace
} // namespace brimfold::test
