#include "DocumentFixture.h"
#include "TestPictures.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "base/Paths.h"
#include "images/HeaderCache.h"
#include "images/ImageDecoder.h"
#include "page/DomWriter.h"
#include "page/DownloadEstimate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

using PageOperationsTest = DocumentFixture;

// The name also becomes the name of the generated test, so it may hold only letters, digits and
// underscores.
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
  // The template was saved into its working copy: its slots got their alt texts, and the
  // pictures below the first screen load lazily.
  byHand.page->UpdateAltTexts(byHand.ImageFolder());
  byHand.page->MarkLazyPictures();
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

// The template has three slots, so the cases cover fewer pictures than slots, exactly as many, and
// more: 7 pictures fill 3 slots and need 4 further places, 5 need 2.
INSTANTIATE_TEST_SUITE_P(Cases, AddPicturesTest,
                         ::testing::Values(AddCase{"FillsOneSlot", 1, false}, AddCase{"FillsEverySlot", 3, false},
                                           AddCase{"GrowsThePage", 7, false},
                                           AddCase{"GrowsWithThumbnails", 5, true}),
                         [](const ::testing::TestParamInfo<AddCase>& test) { return std::string(test.param.name); });

// An edit its working page cannot take (something else in the page's place there) is
// not kept: Commit says so, the user is told why, and the page and its records are as
// before the edit.
TEST_F(PageOperationsTest, AnEditTheWorkingPageCannotTakeIsGivenBack) {
  OpenNewPage(2);
  const std::string before = Shown();
  EditSession edit(doc);
  ASSERT_TRUE(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
  const fs::path workPage = doc.WorkPage();
  fs::remove(workPage);
  fs::create_directories(workPage / "in the way");
  EXPECT_FALSE(edit.Commit());
  ASSERT_FALSE(fix.prompter.shown.empty());
  EXPECT_EQ(fix.prompter.shown.back().text, "Error: Unable to save file to " + workPage.string());
  EXPECT_EQ(Shown(), before);
  EXPECT_FALSE(fix.images.Find("p1.jpg"));
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(PageOperationsTest, DuplicateNamesAreAskedAboutBeforeThePageChanges) {
  OpenNewPage(2);
  std::vector<std::string> first = Photos(2);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, first, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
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
    ASSERT_TRUE(edit.Commit());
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

// The working copy's files and the picture records, to compare states of the page by.
struct WorkState {
  std::map<std::string, std::string> files;
  std::map<std::string, ImageRecord> records;
  bool operator==(const WorkState&) const = default;
};

// Undo puts the page, its sidecar, its copies and the records back byte for byte;
// redo brings the undone steps back, and a new operation ends them.
TEST_F(PageOperationsTest, UndoAndRedoGiveBackEveryFile) {
  OpenNewPage(2);
  auto state = [&] {
    WorkState s{Snapshot(doc.WorkFolder()), Records(fix.images)};
    // The records name their copies in the working folder of the moment.
    for (auto& [name, record] : s.records)
      record.outputPath = fs::path(record.outputPath).filename().string();
    return s;
  };
  auto run = [&](const std::function<Outcome(EditSession&)>& operation) {
    EditSession edit(doc);
    ASSERT_TRUE(operation(edit).ok());
    ASSERT_TRUE(edit.Commit());
  };
  EXPECT_FALSE(doc.CanUndo());
  run([&](EditSession& e) { return AddPictures(e, Photos(3), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress); });
  std::vector<WorkState> states{state()};
  run([&](EditSession& e) { return SetThumbnails(e, true); });
  states.push_back(state());
  // Typing between operations: the model changes, as the engine's edits reach it.
  host.Page()->Doc().Body()->SetAttribute("text", "#102030");
  host.Page()->SetDirty(true);
  run([&](EditSession& e) { return RemovePictures(e, {"p2.jpg"}, fix.progress); });
  const WorkState removed = state();
  ASSERT_NE(removed, states.back());
  EXPECT_EQ(Shown().find("bfth_p2.jpg"), std::string::npos);

  ASSERT_TRUE(doc.Undo());
  EXPECT_NE(Shown().find("#102030"), std::string::npos) << "the typing before the removal stays";
  EXPECT_NE(Shown().find("bfth_p2.jpg"), std::string::npos);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(state(), states[1]);
  EXPECT_EQ(Shown().find("#102030"), std::string::npos);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(state(), states[0]);
  for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"})
    EXPECT_NE(Shown().find(name), std::string::npos) << name;
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(state(), states[1]);
  ASSERT_TRUE(doc.Redo());
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(state(), removed);
  EXPECT_FALSE(doc.Redo());

  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.CanRedo());
  run([&](EditSession& e) { return SwapPictures(e, "p1.jpg", "p3.jpg", false); });
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_TRUE(fix.prompter.shown.empty());
  // A page opened anew starts without steps.
  fix.prompter.script = {Answer::No};
  OpenNewPage(2);
  EXPECT_FALSE(doc.CanUndo());
}

// The Delete key on a picture: the question names the picture, and the removal is a step to undo.
TEST_F(PageOperationsTest, TheDeleteKeysRemovalAsksAndCanBeUndone) {
  OpenNewPage(2);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(2), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  const std::string before = Shown();
  fix.prompter.script = {Answer::No, Answer::Yes};
  EXPECT_FALSE(AskRemovePicture("p1.jpg", fix.prompter));
  EXPECT_TRUE(AskRemovePicture("p1.jpg", fix.prompter));
  ASSERT_EQ(fix.prompter.shown.size(), 2u);
  EXPECT_EQ(fix.prompter.shown[0].text, "Remove the picture p1.jpg from the page?");
  EXPECT_TRUE(fix.prompter.shown[0].question);
  std::optional<page::ElementPath> picture;
  for (const page::Node* img : host.Page()->Doc().ElementsByTag("img"))
    if (img->GetAttribute("src").value_or("").ends_with("/p1.jpg"))
      picture = page::ElementPathOf(*img);
  ASSERT_TRUE(picture);
  {
    EditSession edit(doc);
    EXPECT_EQ(RemovePicturesUnder(edit, {0, 99, 3}).kind, Outcome::Kind::Refused);
    ASSERT_TRUE(RemovePicturesUnder(edit, *picture).ok());
    ASSERT_TRUE(edit.Commit());
  }
  EXPECT_EQ(Shown().find("p1.jpg"), std::string::npos);
  EXPECT_NE(Shown().find("p2.jpg"), std::string::npos);
  EXPECT_FALSE(fix.images.Find("p1.jpg"));
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Shown(), before);
  EXPECT_TRUE(fix.images.Find("p1.jpg"));
}

// Saved under the same name the steps stay; under another name the page starts
// anew, and an undo makes no working copy for it.
TEST_F(PageOperationsTest, SavingKeepsTheStepsOfItsPageOnly) {
  OpenNewPage(2);
  const std::string empty = Shown();
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  ASSERT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(doc.HasWorkingCopy());
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Shown().find("p1.jpg"), std::string::npos);
  EXPECT_TRUE(doc.HasWorkingCopy()) << "the page differs from the saved file again";
  ASSERT_TRUE(doc.Redo());
  EXPECT_NE(Shown().find("p1.jpg"), std::string::npos);

  ASSERT_TRUE(doc.DoSave((shop / "other.htm").string()));
  EXPECT_TRUE(doc.CanUndo());
  EXPECT_FALSE(doc.Undo());
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.HasWorkingCopy());
  EXPECT_NE(Shown().find("p1.jpg"), std::string::npos);
  EXPECT_NE(Shown(), empty);
}

// Typing on a page just opened, then an operation: undo takes back the operation,
// then the typing, though the engine's own history ended with the operation.
TEST_F(PageOperationsTest, TypingBeforeTheFirstOperationIsAStep) {
  OpenNewPage(2);
  const std::string opened = Shown();
  host.Page()->Doc().Body()->SetAttribute("text", "#102030");
  host.Page()->SetDirty(true);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Shown().find("p1.jpg"), std::string::npos);
  EXPECT_NE(Shown().find("#102030"), std::string::npos);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Shown().find("#102030"), std::string::npos);
  EXPECT_FALSE(doc.CanUndo());
  ASSERT_TRUE(doc.Redo());
  ASSERT_TRUE(doc.Redo());
  EXPECT_NE(Shown().find("p1.jpg"), std::string::npos);
  EXPECT_NE(Shown().find("#102030"), std::string::npos);
  EXPECT_NE(opened, Shown());
}

TEST_F(PageOperationsTest, TwentyOperationsCanBeUndone) {
  OpenNewPage(1);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  auto quality = [&] {
    std::uint32_t value = 0;
    EXPECT_TRUE(fix.images.GetQuality("p1.jpg", value));
    return value;
  };
  std::vector<std::uint32_t> qualities{quality()};
  for (std::uint32_t i = 0; i < 21; ++i) {
    EditSession edit(doc);
    PictureChanges changes;
    changes.quality = 30 + i;
    ASSERT_TRUE(ModifyPictures(edit, {"p1.jpg"}, changes, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
    qualities.push_back(quality());
  }
  for (std::size_t i = qualities.size() - 1; i > 0; --i) {
    ASSERT_TRUE(doc.Undo()) << i;
    EXPECT_EQ(quality(), qualities[i - 1]);
  }
  for (std::size_t i = 1; i < qualities.size(); ++i) {
    ASSERT_TRUE(doc.Redo()) << i;
    EXPECT_EQ(quality(), qualities[i]);
  }
}

// The check box of the image dialogs: the page's pictures follow the setting at once,
// thumbnails and enlarged pages included, and an edit not committed gives the page back.
TEST_F(PageOperationsTest, TwiceCopiesFollowTheSettingAtOnce) {
  ASSERT_TRUE(fix.settings.SetHiDpiCopies(false));
  fix.images.FollowSettings(fix.settings);
  OpenNewPage(2);
  const std::vector<std::string> photos{fix.Picture("a.jpg", 1024, 768), fix.Picture("b.jpg", 600, 800)};
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
  }
  const std::string before = Shown();
  EXPECT_EQ(before.find("srcset"), std::string::npos);
  {
    EditSession edit(doc);
    ASSERT_TRUE(SetHiDpiCopies(edit, fix.settings, true, fix.progress).ok());
    EXPECT_NE(Shown().find("/b@2x.jpg 2x\""), std::string::npos) << Shown();
    EXPECT_TRUE(fs::exists(edit.ImageFolder() / "a@2x.jpg"));
  }
  EXPECT_TRUE(fix.settings.GetHiDpiCopies()) << "the setting is the user's choice, kept";
  EXPECT_EQ(Shown(), before) << "not committed: the page is as it was";
  {
    EditSession edit(doc);
    ASSERT_TRUE(SetThumbnails(edit, true).ok());
    ASSERT_TRUE(SetHiDpiCopies(edit, fix.settings, true, fix.progress).ok());
    for (const char* file : {"a@2x.jpg", "bfth_a@2x.jpg", "b@2x.jpg", "bfth_b@2x.jpg"})
      EXPECT_TRUE(fs::exists(edit.ImageFolder() / file)) << file;
    EXPECT_NE(TestEnvironment::ReadFile(edit.ImageFolder() / "b.htm").find("srcset=\"./b@2x.jpg "), std::string::npos);

    ASSERT_TRUE(SetHiDpiCopies(edit, fix.settings, false, fix.progress).ok());
    EXPECT_EQ(Shown().find("srcset"), std::string::npos) << Shown();
    EXPECT_EQ(TestEnvironment::ReadFile(edit.ImageFolder() / "b.htm").find("srcset"), std::string::npos);
    for (const char* file : {"a@2x.jpg", "bfth_a@2x.jpg", "b@2x.jpg", "bfth_b@2x.jpg"})
      EXPECT_FALSE(fs::exists(edit.ImageFolder() / file)) << file;
  }
}

// An edit of one picture and its save read the headers of the 2x copies that changed,
// not those of every picture on the page: as many on a page of 2 photos as on one of 12.
TEST_F(PageOperationsTest, AnEditReadsTheHeadersOfWhatItChangedOnly) {
  ASSERT_TRUE(fix.settings.SetHiDpiCopies(true));
  fix.images.FollowSettings(fix.settings);
  OpenNewPage(2);
  int added = 0;
  auto add = [&](int count) {
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i, ++added)
      photos.push_back(fix.Picture("p" + std::to_string(added) + ".jpg", 1200, 900));
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(edit.Commit());
    ASSERT_TRUE(doc.DoFileSave());
  };
  auto readsOfOneEdit = [&] {
    const std::uint64_t before = CachedProbeReads();
    EditSession edit(doc);
    PictureChanges changes;
    changes.quality = 60 + static_cast<std::uint32_t>(added);
    EXPECT_TRUE(ModifyPictures(edit, {"p0.jpg"}, changes, fix.progress).ok());
    EXPECT_TRUE(edit.Commit());
    EXPECT_TRUE(doc.DoFileSave());
    return CachedProbeReads() - before;
  };
  add(2);
  const std::uint64_t small = readsOfOneEdit();
  add(10);
  const std::string page = Shown();
  ASSERT_EQ(std::count(page.begin(), page.end(), '@'), 12) << "every picture offers its 2x copy: " << page;
  EXPECT_EQ(readsOfOneEdit(), small);
  EXPECT_LE(small, 2u);
  EXPECT_NE(Shown().find("/p0@2x.jpg 2x\""), std::string::npos) << Shown();
}

// What the page's pictures weigh: each file the page shows with its pixel size and
// bytes, and the download estimate over all of them.
struct PageWeight {
  std::map<std::string, std::string> pictures; // file name -> "W x H, bytes"
  std::uintmax_t bytes = 0;
  page::DownloadEstimate estimate;
  bool operator==(const PageWeight&) const = default;
};

// Collects the picture addresses from the page as it stands, so it weighs the files in use now:
// the page copies, or the thumbnails when they are on.
PageWeight WeightOf(PageHost& host) {
  PageWeight weight;
  std::vector<std::string> files;
  host.CollectImageFiles(page::ImageSelection::UserAndPlaceholders, files);
  const fs::path pageFolder = fs::path(PageAddressToPath(host.Location())).parent_path();
  for (const std::string& address : files) {
    // Addresses are taken as relative to the page's folder; an absolute one replaces the folder
    // when the two are joined. Normalising removes "./" parts.
    const std::string file = (pageFolder / PageAddressToPath(address)).lexically_normal().string();
    auto info = ProbeImageFile(file);
    // Throws when the file does not exist, so a page that refers to a missing picture fails the
    // test.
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
    for (const Change& c : {Change{"wide.jpg", {50, {}, {}, {}, {}}}, Change{"tall.jpg", {{}, 85u, {}, {}, {}}},
                            Change{"small.jpg", {{}, {}, 90, {}, {}}}, Change{"bright.jpg", {30, 70u, 270, 40, {}}}}) {
      ASSERT_TRUE(ModifyPictures(edit, {c.name}, c.changes, fix.progress).ok()) << c.name;
    }
    ASSERT_TRUE(edit.Commit());
  }
  const PageWeight before = WeightOf(host);
  ASSERT_EQ(before.pictures.size(), 6u) << "five pictures and a placeholder";
  EXPECT_EQ(before.pictures.at("wide.jpg").substr(0, 9), "383 x 287") << "half of the width cap";
  EXPECT_EQ(before.pictures.at("small.jpg").substr(0, 8), "90 x 120") << "turned";

  for (bool on : {true, false}) {
    EditSession edit(doc);
    ASSERT_TRUE(SetThumbnails(edit, on).ok());
    ASSERT_TRUE(edit.Commit());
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
    ASSERT_TRUE(edit.Commit());
  }
  EXPECT_EQ(fix.images.Find("late.jpg")->outWidth, 234u);
  EXPECT_EQ(WeightOf(host).pictures.at("late.jpg").substr(0, 9), "234 x 175");
}

// All the refusals happen in one open session, so each also shows that the one before it left the
// session usable.
TEST_F(PageOperationsTest, RefusalsSayWhyAndChangeNothing) {
  OpenNewPage(2);
  std::vector<std::string> photos = Photos(2);
  EditSession edit(doc);
  ASSERT_TRUE(AddPictures(edit, photos, AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
  const std::string shown = Shown();

  Outcome missing = RemovePictures(edit, {"nothere.jpg"}, fix.progress);
  EXPECT_EQ(missing.kind, Outcome::Kind::Refused);
  // The message names the picture that was not found, so it can be shown to the user as it is.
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
  // Compared with the text from before the first refusal, so it covers all four of them at once.
  EXPECT_EQ(Shown(), shown);

  // A picture may give its slot to a new photo of its own name.
  Outcome same = ReplacePictures(edit, {Replacement{"p1.jpg", photos[0]}}, fix.prompter, fix.progress);
  EXPECT_TRUE(same.ok());
  EXPECT_EQ(same.Count(FileOutcome::Result::Replaced), 1u);
}

// A session without a host is inactive, and an operation on it reports Failed rather than Refused:
// nothing was wrong with the request, there was no page to work on.
TEST_F(PageOperationsTest, NoSessionWithoutAPage) {
  doc.SetPageHost(nullptr);
  EditSession edit(doc);
  EXPECT_FALSE(edit.Active());
  EXPECT_EQ(AddPictures(edit, Photos(1), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).kind, Outcome::Kind::Failed);
  // Puts the fixture's host back before the session and the fixture are torn down.
  doc.SetPageHost(&host);
}

} // namespace
} // namespace brimfold::test
