#include "PageFixture.h"
#include "TestPictures.h"
#include "document/CorePageHost.h"
#include "document/DocManager.h"
#include "document/EditSession.h"
#include "document/FileDialogHost.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "base/Paths.h"
#include "images/ImageDecoder.h"
#include "page/DomWriter.h"
#include "page/DownloadEstimate.h"

#include <gtest/gtest.h>

#include <map>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

class NoDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = TestEnvironment::ReadFile(entry.path());
  return files;
}

std::map<std::string, ImageRecord> Records(const JImageManager& images) {
  std::map<std::string, ImageRecord> records;
  for (const auto& [name, record] : images.Images())
    records.emplace(name, record);
  return records;
}

// The document over a page in a shop folder, shown by the windowless host, on the
// small install of the page fixture (a template that grows by one-picture blocks).
class PageOperationsTest : public ::testing::Test {
protected:
  PageOperationsTest() {
    host.SetLoadedHandler([this] { doc.OnPageLoaded(); });
    doc.SetPageHost(&host);
    shop = fix.env.Root() / "shop";
    fs::create_directories(shop);
    // The template's placeholders name "../placeholder.jpg".
    fs::copy_file(fix.env.Install() / "content" / "placeholder.jpg", fix.env.Root() / "placeholder.jpg");
  }

  // Opens a new page "page.htm" made from a template of `slots` blocks.
  void OpenNewPage(int slots) {
    TestEnvironment::WriteFile(shop / "page.htm", TemplateHtml(slots));
    ASSERT_TRUE(doc.OnOpenDocument((shop / "page.htm").string()));
    doc.SetPathName((shop / "page.htm").string());
  }
  std::vector<std::string> Photos(int count, const std::string& stem = "p") {
    std::vector<std::string> photos;
    for (int i = 1; i <= count; ++i)
      photos.push_back(fix.Picture(stem + std::to_string(i) + ".jpg", 80, 60));
    return photos;
  }
  std::string Shown() { return page::Serialize(host.Page()->Doc()); }

  PageFixture fix;
  NoDialog dialog;
  CDocManagerEx manager{fix.settings, dialog};
  CShowloomDoc doc{fix.settings, fix.images, fix.prompter, fix.progress, manager};
  CorePageHost host{fix.settings, fix.images, fix.prompter, fix.progress};
  fs::path shop;
};

struct AddCase {
  const char* name;
  int photos;
  bool thumbnails;
};

class AddPicturesTest : public PageOperationsTest, public ::testing::WithParamInterface<AddCase> {};

// The command gives the page that placing the pictures by hand gives: the
// placeholders first, then blocks grown at the marker.
TEST_P(AddPicturesTest, GivesThePageOfPlacingByHand) {
  const AddCase& c = GetParam();
  std::vector<std::string> photos = Photos(c.photos);
  // The same folder shape: the template's placeholders are found beside the page's folder.
  PageFixture byHand;
  fs::create_directories(byHand.env.Root() / "shop");
  fs::copy_file(byHand.env.Install() / "content" / "placeholder.jpg", byHand.env.Root() / "placeholder.jpg");
  byHand.OpenText(TemplateHtml(3), "shop/page");
  // Saving a page copies its placeholders into its picture folder, as the document's working copy has them.
  fs::copy_file(byHand.env.Root() / "placeholder.jpg", byHand.ImageFolder() / "placeholder.jpg");
  std::vector<std::string> handPhotos;
  for (const std::string& photo : photos)
    handPhotos.push_back(byHand.Picture(fs::path(photo).filename().string(), 80, 60));
  if (c.thumbnails)
    byHand.page->ThumbnailsOn(byHand.ImageFolder());
  byHand.AddPictures(handPhotos, c.thumbnails);

  OpenNewPage(3);
  EditSession edit(doc);
  ASSERT_TRUE(edit.Active());
  if (c.thumbnails) {
    ASSERT_TRUE(SetThumbnails(edit, true).ok());
  }
  Outcome outcome = AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress);
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(outcome.Count(FileOutcome::Result::Placed), photos.size());
  EXPECT_TRUE(fix.prompter.shown.empty()) << fix.prompter.shown.front().text;
  // The page's body as placed; the head gets its title and character set only when saved.
  EXPECT_EQ(page::OuterHtml(*host.Page()->Doc().Body()), page::OuterHtml(*byHand.page->Doc().Body()));
  for (const std::string& photo : photos) {
    std::string copy = (c.thumbnails ? "bfth_" : "") + fs::path(photo).filename().string();
    EXPECT_TRUE(fs::exists(fs::path(doc.WorkImages()) / copy)) << copy;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddPicturesTest,
                         ::testing::Values(AddCase{"FillsOneSlot", 1, false}, AddCase{"FillsEverySlot", 3, false},
                                           AddCase{"GrowsThePage", 7, false},
                                           AddCase{"GrowsWithThumbnails", 5, true}),
                         [](const ::testing::TestParamInfo<AddCase>& test) { return std::string(test.param.name); });

TEST_F(PageOperationsTest, DuplicateNamesAreAskedAboutBeforeThePageChanges) {
  OpenNewPage(2);
  std::vector<std::string> first = Photos(2);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, first, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    edit.Commit();
  }
  // Same names from another folder: one answer per picture, or one for all.
  fs::create_directories(fix.env.Root() / "other");
  std::vector<std::string> again;
  for (const std::string& photo : first) {
    fs::path copy = fix.env.Root() / "other" / fs::path(photo).filename();
    WriteBytes(copy, JpegBytes(PatternImage(120, 90)));
    again.push_back(copy.string());
  }
  struct Case {
    const char* name;
    std::vector<DuplicateAnswer> answers;
    std::size_t asked;
    std::size_t replaced;
  };
  for (const Case& c : {Case{"no to each", {DuplicateAnswer::No, DuplicateAnswer::No}, 2, 0},
                        Case{"yes then no", {DuplicateAnswer::Yes, DuplicateAnswer::No}, 2, 1},
                        Case{"no to all", {DuplicateAnswer::NoToAll}, 1, 0},
                        Case{"yes to all", {DuplicateAnswer::YesToAll}, 1, 2}}) {
    SCOPED_TRACE(c.name);
    std::vector<DuplicateQuestion> questions;
    EditSession edit(doc);
    Outcome outcome = AddPictures(
        edit, again,
        [&](const DuplicateQuestion& question) {
          questions.push_back(question);
          return c.answers.at(questions.size() - 1);
        },
        fix.prompter, fix.progress);
    ASSERT_TRUE(outcome.ok());
    ASSERT_EQ(questions.size(), c.asked);
    EXPECT_EQ(questions.front().onPage, first.front()) << "the source of the picture on the page";
    EXPECT_EQ(questions.front().incoming, again.front());
    EXPECT_EQ(outcome.Count(FileOutcome::Result::Replaced), c.replaced);
    EXPECT_EQ(outcome.Count(FileOutcome::Result::Skipped), 2 - c.replaced);
    EXPECT_EQ(UserPictureNames(edit), (std::vector<std::string>{"p1.jpg", "p2.jpg"}));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    fix.images.GetImageSize("p1.jpg", width, height);
    EXPECT_EQ(width, c.replaced > 0 ? 120u : 80u);
  }
}

// Without Commit the page, its files and the picture records are as before the edit.
TEST_F(PageOperationsTest, AnEditNotCommittedGivesEverythingBack) {
  OpenNewPage(2);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(3), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    edit.Commit();
  }
  fs::path before = fix.env.Root() / "before";
  const std::string location = host.Location();
  const std::string shown = Shown();
  const auto files = Snapshot(doc.WorkFolder());
  const auto records = Records(fix.images);
  const auto user = Snapshot(shop);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(2, "q"), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    PictureChanges quality;
    quality.quality = 40;
    ASSERT_TRUE(ModifyPictures(edit, {"p1.jpg"}, quality, fix.progress).ok());
    ASSERT_TRUE(RemovePictures(edit, {"p2.jpg"}, fix.progress).ok());
    ASSERT_TRUE(SwapPictures(edit, "p1.jpg", "q1.jpg", false).ok());
    ASSERT_TRUE(SetThumbnails(edit, true).ok());
    EXPECT_NE(Shown(), shown);
  }
  EXPECT_EQ(host.Location(), location);
  EXPECT_EQ(Shown(), shown);
  EXPECT_EQ(Snapshot(doc.WorkFolder()), files);
  EXPECT_EQ(Records(fix.images), records);
  EXPECT_EQ(Snapshot(shop), user) << "the user's page is never written by an edit";
}

// What the page's pictures weigh: each file the page shows with its pixel size and
// bytes, and the download estimate over all of them.
struct PageWeight {
  std::map<std::string, std::string> pictures; // file name -> "W x H, bytes"
  std::uintmax_t bytes = 0;
  page::DownloadEstimate estimate;
  bool operator==(const PageWeight&) const = default;
};

PageWeight WeightOf(PageHost& host) {
  PageWeight weight;
  std::vector<std::string> files;
  host.CollectImageFiles(page::ImageSelection::UserAndPlaceholders, files);
  const fs::path pageFolder = fs::path(PageAddressToPath(host.Location())).parent_path();
  for (const std::string& address : files) {
    const std::string file = (pageFolder / PageAddressToPath(address)).lexically_normal().string();
    auto info = ProbeImageFile(file);
    std::uintmax_t size = fs::file_size(file);
    weight.bytes += size;
    weight.pictures[fs::path(file).filename().string()] =
        (info ? std::to_string(info->width) + " x " + std::to_string(info->height) : std::string("?")) + ", " +
        std::to_string(size);
  }
  weight.estimate = page::EstimateDownloadTime(files, host.Location());
  return weight;
}

// Thumbnails on and then off give every picture back at its page size, with the
// size, quality, turn and brightness it was given, and the placeholders as they were.
TEST_F(PageOperationsTest, ThumbnailsOnThenOffWeighWhatThePageDidBefore) {
  OpenNewPage(6);
  std::vector<std::string> photos{fix.Picture("wide.jpg", 1600, 1200), fix.Picture("tall.jpg", 600, 900),
                                  fix.Picture("small.jpg", 120, 90), fix.Picture("plain.jpg", 800, 600),
                                  fix.Picture("bright.jpg", 1024, 768)};
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    struct Change {
      const char* name;
      PictureChanges changes;
    };
    for (const Change& c : {Change{"wide.jpg", {50, {}, {}, {}}}, Change{"tall.jpg", {{}, 85u, {}, {}}},
                            Change{"small.jpg", {{}, {}, 90, {}}}, Change{"bright.jpg", {30, 70u, 270, 40}}}) {
      ASSERT_TRUE(ModifyPictures(edit, {c.name}, c.changes, fix.progress).ok()) << c.name;
    }
    edit.Commit();
  }
  const PageWeight before = WeightOf(host);
  ASSERT_EQ(before.pictures.size(), 6u) << "five pictures and a placeholder";
  EXPECT_EQ(before.pictures.at("wide.jpg").substr(0, 9), "383 x 287") << "half of the width cap";
  EXPECT_EQ(before.pictures.at("small.jpg").substr(0, 8), "90 x 120") << "turned";

  for (bool on : {true, false}) {
    EditSession edit(doc);
    ASSERT_TRUE(SetThumbnails(edit, on).ok());
    edit.Commit();
    if (on) {
      PageWeight enlarged = WeightOf(host);
      EXPECT_GT(fix.images.Find("plain.jpg")->outWidth, 234u) << "the enlarged copy while thumbnails are on";
      EXPECT_NE(enlarged.pictures, before.pictures);
    }
  }
  EXPECT_FALSE(host.Page()->IsThumbnailMode());
  const PageWeight after = WeightOf(host);
  EXPECT_EQ(after.pictures, before.pictures);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.estimate, before.estimate);
  for (const char* name : {"wide.jpg", "tall.jpg", "small.jpg", "plain.jpg", "bright.jpg"}) {
    const ImageRecord* record = fix.images.Find(name);
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(record->pageSizeFactor, 0.0f) << name;
  }
  EXPECT_EQ(fix.images.Find("bright.jpg")->quality, 70u);
  EXPECT_EQ(fix.images.Find("bright.jpg")->rotation, 270);
  EXPECT_EQ(fix.images.Find("bright.jpg")->brightness, 40);
  EXPECT_FALSE(fix.images.Find("placeholder.jpg")) << "the placeholder is the page's file again, without a record";
  EXPECT_EQ(Shown().find("bfth_"), std::string::npos);

  // A picture placed while thumbnails are on has no page size yet: it comes to the page fit.
  for (bool on : {true, false}) {
    EditSession edit(doc);
    ASSERT_TRUE(SetThumbnails(edit, on).ok());
    if (on) {
      ASSERT_TRUE(AddPictures(edit, {fix.Picture("late.jpg", 1200, 900)}, AskDuplicateWith(fix.prompter),
                              fix.prompter, fix.progress).ok());
      EXPECT_EQ(fix.images.Find("late.jpg")->outWidth, 576u);
    }
    edit.Commit();
  }
  EXPECT_EQ(fix.images.Find("late.jpg")->outWidth, 234u);
  EXPECT_EQ(WeightOf(host).pictures.at("late.jpg").substr(0, 9), "234 x 175");
}

TEST_F(PageOperationsTest, RefusalsSayWhyAndChangeNothing) {
  OpenNewPage(2);
  std::vector<std::string> photos = Photos(2);
  EditSession edit(doc);
  ASSERT_TRUE(AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
  const std::string shown = Shown();

  Outcome missing = RemovePictures(edit, {"nothere.jpg"}, fix.progress);
  EXPECT_EQ(missing.kind, Outcome::Kind::Refused);
  EXPECT_EQ(missing.message, "no picture nothere.jpg on the page");
  EXPECT_EQ(SwapPictures(edit, "p1.jpg", "nothere.jpg", false).kind, Outcome::Kind::Refused);
  PictureChanges size;
  size.sizePercent = 50;
  EXPECT_EQ(ModifyPictures(edit, {"nothere.jpg"}, size, fix.progress).kind, Outcome::Kind::Refused);

  // p2.jpg cannot take p1.jpg's slot while p2.jpg stays on the page.
  Outcome clash = ReplacePictures(edit, {Replacement{"p1.jpg", photos[1]}}, fix.prompter, fix.progress);
  EXPECT_EQ(clash.kind, Outcome::Kind::Refused);
  ASSERT_EQ(clash.files.size(), 1u);
  EXPECT_EQ(clash.files.front().result, FileOutcome::Result::Refused);
  EXPECT_EQ(fix.prompter.shown.back().text,
            "Error: A file of name \"p2.jpg\" already exists in this page.\nTwo images of the same name are not allowed.");
  EXPECT_EQ(Shown(), shown);

  // A picture may give its slot to a new photo of its own name.
  Outcome same = ReplacePictures(edit, {Replacement{"p1.jpg", photos[0]}}, fix.prompter, fix.progress);
  EXPECT_TRUE(same.ok());
  EXPECT_EQ(same.Count(FileOutcome::Result::Replaced), 1u);
}

TEST_F(PageOperationsTest, NoSessionWithoutAPage) {
  doc.SetPageHost(nullptr);
  EditSession edit(doc);
  EXPECT_FALSE(edit.Active());
  EXPECT_EQ(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).kind, Outcome::Kind::Failed);
  doc.SetPageHost(&host);
}

} // namespace
} // namespace brimfold::test
