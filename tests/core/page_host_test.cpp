// The windowless page host: saving a page with its sidecar and reopening it.
#include "PageFixture.h"
#include "TestPictures.h"
#include "document/CorePageHost.h"
#include "images/ImageDecoder.h"
#include "page/PageFile.h"
#include "page/DomWriter.h"
#include "base/FileIo.h"

#include <gtest/gtest.h>

#include <functional>

namespace brimfold::test {
namespace {

namespace fs = std::filesystem;

// One change to a picture, with the output size expected after it. That size depends on the source
// and on the steps before it, so the shared constants below leave it at 0 x 0 and Expect fills it
// in for a case.
struct Step {
  const char* change;
  std::function<void(JImageManager&, const std::string&)> apply;
  std::uint32_t width;
  std::uint32_t height;
};

const Step kQuality80{"quality 80", [](JImageManager& m, const std::string& n) { m.SetQuality(n, 80); }, 0, 0};
const Step kRotateRight{"rotate right", [](JImageManager& m, const std::string& n) { m.SetRotation(n, 90); }, 0,
                        0};
// A rotation of -1 means no turn: after kRotateRight it brings the upright size back, 175 x 233
// becoming 233 x 175.
const Step kUpright{"upright", [](JImageManager& m, const std::string& n) { m.SetRotation(n, -1); }, 0, 0};
// The modify dialog's Size of 50 %.
const Step kHalf{"size 50", [](JImageManager& m, const std::string& n) { m.SetSizeFactor(n, 50 * 0.01f); }, 0, 0};
const Step kBrighter{"brightness 20", [](JImageManager& m, const std::string& n) { m.SetBrightness(n, 20); }, 0, 0};

// Takes the step by value, so a shared constant stays untouched and can serve several cases with
// different sizes.
Step Expect(Step step, std::uint32_t width, std::uint32_t height) {
  step.width = width;
  step.height = height;
  return step;
}

struct Case {
  const char* name;
  std::uint32_t sourceWidth, sourceHeight;
  std::uint32_t placedWidth, placedHeight;
  std::vector<Step> steps; // each in a session of its own, after the page was saved and reopened
};

// Measures the file on disk rather than trusting a record. An unreadable file gives 0 x 0, which
// no case expects, so it fails the comparison.
std::pair<std::uint32_t, std::uint32_t> FileSize(const fs::path& path) {
  auto info = ProbeImageFile(path.string());
  return info ? std::pair{info->width, info->height} : std::pair{0u, 0u};
}

// A page saved and reopened (every command-line run does this) re-renders its
// pictures at the sizes of the session that placed them.
TEST(PageHostTest, ModifyAfterReopeningKeepsThePlacedSize) {
  // The size percentage counts from the capped source, not from the placed size: half of 640 x 480
  // is 320 x 240, while 2048 x 1536 is first capped to 768 x 576 and, already turned, halves to
  // 288 x 384.
  const std::vector<Case> cases = {
      {"640x480 just under 234 wide",
       640, 480, 233, 175,
       {Expect(kQuality80, 233, 175), Expect(kRotateRight, 175, 233), Expect(kBrighter, 175, 233),
        Expect(kUpright, 233, 175)}},
      {"640x480 half size then turned", 640, 480, 233, 175,
       {Expect(kHalf, 320, 240), Expect(kRotateRight, 240, 320), Expect(kQuality80, 240, 320)}},
      {"2048x1536 capped to 768 first",
       2048, 1536, 234, 175,
       {Expect(kQuality80, 234, 175), Expect(kRotateRight, 175, 234), Expect(kHalf, 288, 384)}},
      {"600x800 portrait fits 224 high",
       600, 800, 168, 224,
       {Expect(kQuality80, 168, 224), Expect(kRotateRight, 224, 168), Expect(kHalf, 400, 300),
        Expect(kUpright, 300, 400)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f;
    f.OpenTemplate(1);
    f.AddPictures({f.Picture("photo.jpg", c.sourceWidth, c.sourceHeight)});
    const std::string name = "photo.jpg";
    const fs::path pagePath = f.page->PagePath();
    const fs::path folder = f.ImageFolder();
    ASSERT_NE(f.images.Find(name), nullptr);
    EXPECT_EQ(f.images.Find(name)->outWidth, c.placedWidth);
    EXPECT_EQ(f.images.Find(name)->outHeight, c.placedHeight);
    // The placing session saves the page, sidecar included, through the page host.
    ASSERT_TRUE(page::WritePageFile(f.page->Doc(), pagePath, f.prompter));
    {
      CorePageHost host(f.settings, f.images, f.prompter, f.progress);
      host.LoadPage(pagePath.string());
      ASSERT_TRUE(host.SavePage(""));
    }
    // The same changes without reopening: the sizes to expect after each reopening.
    const fs::path sameSession = f.env.Root() / "same-session";
    fs::create_directories(sameSession);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.change);
      // f.images carries the steps of the case in memory from one round to the next. The reopened
      // manager has to reach the same state from the saved files.
      step.apply(f.images, name);
      ASSERT_TRUE(f.images.Regenerate(name, sameSession.string()));
      EXPECT_EQ(f.images.Find(name)->outWidth, step.width);
      EXPECT_EQ(f.images.Find(name)->outHeight, step.height);

      // A new manager has no records, so what it knows of the picture comes from loading the page.
      // Declared before the host that uses it, it also outlives that host.
      JImageManager images;
      CorePageHost host(f.settings, images, f.prompter, f.progress);
      host.LoadPage(pagePath.string());
      ASSERT_NE(host.Page(), nullptr);
      const ImageRecord* reopened = images.Find(name);
      ASSERT_NE(reopened, nullptr);
      step.apply(images, name);
      ASSERT_TRUE(images.Regenerate(name, folder.string()));
      // Compared exactly, without a tolerance: a factor rounded on its way through the sidecar
      // could shift a rendered size by a pixel.
      EXPECT_EQ(reopened->capFactor, f.images.Find(name)->capFactor);
      EXPECT_EQ(reopened->sizeFactor, f.images.Find(name)->sizeFactor);
      EXPECT_EQ(reopened->outWidth, step.width);
      EXPECT_EQ(reopened->outHeight, step.height);
      EXPECT_EQ(FileSize(folder / name), std::pair(step.width, step.height));
      // The next round reopens this saved state, so the changes add up across sessions.
      ASSERT_TRUE(host.SavePage(""));
    }
  }
}

// A one-picture page written from the fixture's model and opened in `host`.
bool OpenOnePicturePage(PageFixture& f, CorePageHost& host) {
  f.OpenTemplate(1);
  f.AddPictures({f.Picture("photo.jpg", 320, 240)});
  if (!page::WritePageFile(f.page->Doc(), f.page->PagePath(), f.prompter))
    return false;
  host.LoadPage(f.page->PagePath().string());
  return host.Page() != nullptr;
}

TEST(PageHostTest, SaveFailsWhenTheSidecarCannotBeWritten) {
  PageFixture f;
  CorePageHost host(f.settings, f.images, f.prompter, f.progress);
  ASSERT_TRUE(OpenOnePicturePage(f, host));
  host.Page()->SetDirty(true);
  // A folder where the sidecar belongs cannot be replaced by a file.
  const fs::path sidecar = f.env.Root() / "page.inf";
  fs::create_directories(sidecar / "in the way");
  f.prompter.shown.clear();
  EXPECT_FALSE(host.SavePage(""));
  ASSERT_EQ(f.prompter.shown.size(), 1u);
  EXPECT_EQ(f.prompter.shown[0].text, "Error: Unable to save file to " + sidecar.string());
  EXPECT_TRUE(host.IsDirty());

  fs::remove_all(sidecar);
  EXPECT_TRUE(host.SavePage(""));
  EXPECT_FALSE(host.IsDirty());
  EXPECT_TRUE(fs::is_regular_file(sidecar));
}

// The file the host just wrote is taken back as the model it was written from, but only
// while that is the very tree: one put in its place (the engine's, in the page view) is
// not mistaken for the file.
TEST(PageHostTest, ReloadingTheFileJustWrittenKeepsOnlyThatModel) {
  PageFixture f;
  CorePageHost host(f.settings, f.images, f.prompter, f.progress);
  ASSERT_TRUE(OpenOnePicturePage(f, host));
  const fs::path saved = f.env.Root() / "again" / "page.htm";
  fs::create_directories(saved.parent_path());
  ASSERT_TRUE(host.SavePage(saved.string()));
  const std::uint64_t written = host.Page()->Doc().Id();
  host.LoadPage(saved.string());
  ASSERT_NE(host.Page(), nullptr);
  EXPECT_EQ(host.Page()->Doc().Id(), written) << "the model it was written from";

  ASSERT_TRUE(host.SavePage(saved.string()));
  host.Page()->Doc() = page::Document::Parse("<html><body><p>another tree</p></body></html>");
  host.LoadPage(saved.string());
  ASSERT_NE(host.Page(), nullptr);
  const std::string text = page::Serialize(host.Page()->Doc());
  EXPECT_EQ(text.find("another tree"), std::string::npos);
  EXPECT_NE(text.find("photo.jpg"), std::string::npos) << text;

  // A file changed on disk since is read again too.
  ASSERT_TRUE(host.SavePage(saved.string()));
  std::string changed = test::ReadBytes(saved);
  changed.insert(changed.find("</body>"), "<p>added outside</p>");
  ASSERT_TRUE(WriteFileAtomically(saved, changed));
  host.LoadPage(saved.string());
  EXPECT_NE(page::Serialize(host.Page()->Doc()).find("added outside"), std::string::npos);
}

} // namespace
} // namespace brimfold::test
