#include "DocumentFixture.h"
#include "TestPictures.h"
#include "document/AreaOperations.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "document/SaveOperations.h"
#include "page/DomWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

using page::AreaAction;
using page::ClipArtAction;
using Kind = page::PageSelection::Kind;

class AreaOperationsTest : public DocumentFixture {
protected:
  page::Document& Shown() { return host.Page()->Doc(); }
  page::Node* Outer() {
    for (page::Node* table : Shown().ElementsByTag("table"))
      if (table->GetAttribute("id") == "outer")
        return table;
    return nullptr;
  }
  // The outer table's cell, which holds the blocks.
  page::Node* OuterCell() { return Shown().ElementsByTag("td").front(); }
  // The caption cell of the first block.
  page::Node* Caption() {
    for (page::Node* td : Shown().ElementsByTag("td"))
      if (td->GetAttribute("class") == "caption")
        return td;
    return nullptr;
  }
  page::Node* FirstSlot() {
    for (page::Node* img : Shown().ElementsByTag("img"))
      if (img->GetAttribute("BFID"))
        return img;
    return nullptr;
  }
  PagePlace Caret(page::Node* parent, std::size_t index = 0) {
    page::PageSelection selection;
    selection.kind = Kind::Caret;
    selection.parent = parent;
    selection.index = index;
    return PlaceOf(selection);
  }
  PagePlace Control(page::Node* element) {
    page::PageSelection selection;
    selection.kind = Kind::Control;
    selection.controls = {element};
    return PlaceOf(selection);
  }
  std::string Picture(const std::string& name) {
    fs::path path = fix.env.Root() / "gallery" / name;
    fs::create_directories(path.parent_path());
    WriteBytes(path, JpegBytes(PatternImage(30, 20)));
    return path.string();
  }
};

struct FillCase {
  const char* name;
  // Which element the selection names, and whether it is a caret in it or a control selection of it.
  const char* at;
  Kind kind;
  // The element that gets the colour; empty when the fill is refused.
  const char* filled;
};

class FillTest : public AreaOperationsTest, public ::testing::WithParamInterface<FillCase> {};

// The fill acts on the innermost body, table, row or cell around the caret, or on
// the selected tables; a text selection is refused and changes nothing.
TEST_P(FillTest, ColoursTheAreaAtTheSelection) {
  const FillCase& c = GetParam();
  OpenNewPage(2);
  auto element = [&](const std::string& which) -> page::Node* {
    if (which == "caption")
      return Caption();
    if (which == "outer")
      return Outer();
    if (which == "body")
      return Shown().Body();
    return nullptr;
  };
  PagePlace place = c.kind == Kind::Control ? Control(element(c.at)) : Caret(element(c.at));
  place.kind = c.kind;
  EditSession edit(doc);
  ASSERT_TRUE(edit.Active());
  const std::string before = page::Serialize(Shown());
  Outcome outcome = ApplyArea(edit, place, AreaAction::SetColor, "#12AB34");
  if (std::string(c.filled).empty()) {
    EXPECT_EQ(outcome.kind, Outcome::Kind::Refused);
    EXPECT_EQ(page::Serialize(Shown()), before);
    return;
  }
  ASSERT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(element(c.filled)->GetAttribute("bgcolor"), "#12AB34");
  const auto elements = Shown().AllElements();
  EXPECT_EQ(std::count_if(elements.begin(), elements.end(),
                          [](const page::Node* n) { return n->GetAttribute("bgcolor").has_value(); }),
            1);
  EXPECT_TRUE(host.IsDirty());

  ASSERT_TRUE(ApplyArea(edit, place, AreaAction::RemoveColor).ok());
  EXPECT_FALSE(element(c.filled)->GetAttribute("bgcolor").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillTest,
    ::testing::Values(FillCase{"CaretInACellColoursTheCell", "caption", Kind::Caret, "caption"},
                      FillCase{"CaretInTheBodyColoursTheBody", "body", Kind::Caret, "body"},
                      FillCase{"SelectedTableIsColoured", "outer", Kind::Control, "outer"},
                      FillCase{"TextSelectionIsRefused", "caption", Kind::Text, ""}),
    [](const ::testing::TestParamInfo<FillCase>& test) { return std::string(test.param.name); });

// A background picture is copied into the page's picture folder under a safe name,
// and the saved page refers to the copy beside it.
TEST_F(AreaOperationsTest, BackgroundIsCopiedIntoThePageAndSavedWithIt) {
  OpenNewPage(1);
  const std::string picture = Picture("sea shore.jpg");
  {
    EditSession edit(doc);
    Outcome outcome = ApplyArea(edit, Caret(Shown().Body()), AreaAction::SetBackground, picture);
    ASSERT_TRUE(outcome.ok()) << outcome.message;
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].result, FileOutcome::Result::Placed);
    EXPECT_EQ(outcome.files[0].pageName, "sea_shore.jpg");
    EXPECT_EQ(TestEnvironment::ReadFile(fs::path(doc.WorkImages()) / "sea_shore.jpg"),
              TestEnvironment::ReadFile(picture));
    ASSERT_TRUE(edit.Commit());
  }
  ASSERT_TRUE(SaveDocument(doc).ok());
  EXPECT_EQ(Shown().Body()->GetAttribute("background"), "./page/sea_shore.jpg");
  EXPECT_TRUE(fs::exists(shop / "page" / "sea_shore.jpg"));
  EXPECT_NE(TestEnvironment::ReadFile(shop / "page.htm").find("background=\"./page/sea_shore.jpg\""),
            std::string::npos);

  EditSession edit(doc);
  ASSERT_TRUE(ApplyArea(edit, Caret(Shown().Body()), AreaAction::RemoveBackground).ok());
  EXPECT_FALSE(Shown().Body()->GetAttribute("background").has_value());
  // Reading is not a change: refused, whatever the selection.
  EXPECT_EQ(ApplyArea(edit, Caret(Shown().Body()), AreaAction::ReadColor).kind, Outcome::Kind::Refused);
}

// Clip art goes in at the caret with the picture's size, is replaced or removed when
// selected, and an image slot is never touched by it.
TEST_F(AreaOperationsTest, ClipArtInsertsReplacesAndLeavesSlotsAlone) {
  OpenNewPage(1);
  const std::string star = Picture("star.jpg");
  EditSession edit(doc);
  Outcome inserted = ApplyClipArt(edit, Caret(OuterCell(), 0), ClipArtAction::InsertOrReplace, star);
  ASSERT_TRUE(inserted.ok()) << inserted.message;
  page::Node* clip = OuterCell()->Child(0);
  ASSERT_TRUE(clip->IsTag("img"));
  EXPECT_EQ(fs::path(clip->GetAttribute("src").value_or("")).filename(), "star.jpg");
  EXPECT_TRUE(fs::exists(fs::path(doc.WorkImages()) / "star.jpg"));

  // A replacement takes the new picture's size.
  const std::string moon = Picture("moon.jpg");
  ASSERT_TRUE(ApplyClipArt(edit, Control(clip), ClipArtAction::InsertOrReplace, moon).ok());
  clip = OuterCell()->Child(0);
  EXPECT_EQ(fs::path(clip->GetAttribute("src").value_or("")).filename(), "moon.jpg");
  EXPECT_EQ(clip->GetAttribute("width"), "30");
  EXPECT_EQ(clip->GetAttribute("height"), "20");

  const std::string withClip = page::Serialize(Shown());
  Outcome onSlot = ApplyClipArt(edit, Control(FirstSlot()), ClipArtAction::InsertOrReplace, star);
  EXPECT_EQ(onSlot.kind, Outcome::Kind::Refused);
  EXPECT_EQ(ApplyClipArt(edit, Control(FirstSlot()), ClipArtAction::Remove).kind, Outcome::Kind::Refused);
  EXPECT_EQ(page::Serialize(Shown()), withClip);

  ASSERT_TRUE(ApplyClipArt(edit, Control(OuterCell()->Child(0)), ClipArtAction::Remove).ok());
  EXPECT_EQ(Shown().ElementsByTag("img").size(), 1u);
  EXPECT_EQ(ApplyClipArt(edit, Caret(OuterCell(), 0), ClipArtAction::Remove).kind, Outcome::Kind::Refused);
}

// A caret inside a text keeps its place through the edit's re-read of the page, so
// the clip art goes in between the characters, not at the end of the text.
TEST_F(AreaOperationsTest, ClipArtGoesInAtTheCaretInsideText) {
  OpenNewPage(1);
  page::Node* caption = Caption();
  ASSERT_NE(caption, nullptr);
  std::size_t textIndex = 0;
  while (textIndex < caption->ChildCount() && !caption->Child(textIndex)->IsText())
    ++textIndex;
  ASSERT_LT(textIndex, caption->ChildCount());
  const std::string text = caption->Child(textIndex)->Data();
  ASSERT_GT(text.size(), 3u);
  page::PageSelection selection;
  selection.kind = Kind::Caret;
  selection.parent = caption;
  selection.index = textIndex;
  selection.text = page::TextPlace{textIndex, 2};
  const PagePlace place = PlaceOf(selection);

  EditSession edit(doc);
  ASSERT_TRUE(ApplyClipArt(edit, place, ClipArtAction::InsertOrReplace, Picture("star.jpg")).ok());
  caption = Caption();
  ASSERT_GT(caption->ChildCount(), textIndex + 2);
  EXPECT_EQ(caption->Child(textIndex)->Data(), text.substr(0, 2));
  EXPECT_TRUE(caption->Child(textIndex + 1)->IsTag("img"));
  EXPECT_EQ(caption->Child(textIndex + 2)->Data(), text.substr(2));
}

// Without Commit the fills, background and clip art of an edit leave no trace: the
// page, the working copy's files, the records and the user's folder are as before.
TEST_F(AreaOperationsTest, AnEditNotCommittedGivesEverythingBack) {
  OpenNewPage(2);
  {
    EditSession edit(doc);
    ASSERT_TRUE(AddPictures(edit, Photos(2), AskDuplicateWith(fix.prompter), fix.prompter, fix.progress).ok());
    ASSERT_TRUE(ApplyArea(edit, Caret(Caption()), AreaAction::SetColor, "#000080").ok());
    ASSERT_TRUE(edit.Commit());
  }
  const std::string location = host.Location();
  const std::string shown = page::Serialize(Shown());
  const auto files = Snapshot(doc.WorkFolder());
  const auto records = Records(fix.images);
  const auto user = Snapshot(shop);
  {
    EditSession edit(doc);
    ASSERT_TRUE(ApplyArea(edit, Caret(Caption()), AreaAction::RemoveColor).ok());
    ASSERT_TRUE(ApplyArea(edit, Control(Outer()), AreaAction::SetColor, "#FFFFFF").ok());
    ASSERT_TRUE(ApplyArea(edit, Caret(Shown().Body()), AreaAction::SetBackground, Picture("wall.jpg")).ok());
    ASSERT_TRUE(ApplyClipArt(edit, Caret(OuterCell(), 0), ClipArtAction::InsertOrReplace, Picture("cat.jpg")).ok());
    EXPECT_NE(page::Serialize(Shown()), shown);
  }
  EXPECT_EQ(host.Location(), location);
  EXPECT_EQ(page::Serialize(Shown()), shown);
  EXPECT_EQ(Snapshot(doc.WorkFolder()), files);
  EXPECT_EQ(Records(fix.images), records);
  EXPECT_EQ(Snapshot(shop), user);
}

} // namespace
} // namespace brimfold::test
