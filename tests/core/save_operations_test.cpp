#include "DocumentFixture.h"
#include "document/AreaOperations.h"
#include "document/EditSession.h"
#include "document/SaveOperations.h"

#include <gtest/gtest.h>

namespace brimfold::test {
namespace {
namespace fs = std::filesystem;

using SaveOperationsTest = DocumentFixture;

// Save writes the page to its own file; Save As to the name the dialog gives, which
// the page then takes.
TEST_F(SaveOperationsTest, SaveAndSaveAsWriteThePage) {
  OpenNewPage(1);
  {
    EditSession edit(doc);
    PagePlace body;
    body.parent = {1};
    ASSERT_TRUE(ApplyArea(edit, body, page::AreaAction::SetColor, "#808080").ok());
    ASSERT_TRUE(edit.Commit());
  }
  Outcome saved = SaveDocument(doc);
  ASSERT_TRUE(saved.ok()) << saved.message;
  EXPECT_NE(TestEnvironment::ReadFile(shop / "page.htm").find("bgcolor=\"#808080\""), std::string::npos);
  EXPECT_FALSE(doc.HasWorkingCopy());
  EXPECT_EQ(dialog.asked, 0);

  dialog.answers = {(shop / "copy.htm").string()};
  Outcome savedAs = SaveDocumentAs(doc);
  ASSERT_TRUE(savedAs.ok()) << savedAs.message;
  EXPECT_EQ(doc.PathName(), (shop / "copy.htm").string());
  EXPECT_NE(TestEnvironment::ReadFile(shop / "copy.htm").find("bgcolor=\"#808080\""), std::string::npos);
  EXPECT_TRUE(fs::is_directory(shop / "copy"));
}

struct RefusedSave {
  const char* name;
  // Where the save goes: "template" (the program's template folder), "cancel" (Save As cancelled),
  // "nofolder" (below a file, so no folder can be made).
  const char* target;
  Outcome::Kind kind;
  // The message the user was shown, empty when none.
  const char* told;
};

class RefusedSaveTest : public SaveOperationsTest, public ::testing::WithParamInterface<RefusedSave> {};

// A save that does not happen says why, writes nothing, and leaves the page's name.
TEST_P(RefusedSaveTest, SaysWhyAndWritesNothing) {
  const RefusedSave& c = GetParam();
  OpenNewPage(1);
  const fs::path templates = fix.settings.GetTemplateDirectory();
  fs::create_directories(templates);
  TestEnvironment::WriteFile(shop / "plain.txt", "x");
  const auto before = Snapshot(fix.env.Root() / "install");
  const auto shopBefore = Snapshot(shop);
  const std::string target = c.target;
  Outcome outcome;
  if (target == "template")
    outcome = SaveDocumentTo(doc, (templates / "mine.htm").string());
  else if (target == "cancel")
    outcome = SaveDocumentAs(doc);
  else
    outcome = SaveDocumentTo(doc, (shop / "plain.txt" / "page.htm").string());
  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(outcome.told, std::string(c.told) != "");
  if (outcome.told) {
    ASSERT_FALSE(fix.prompter.shown.empty());
    EXPECT_EQ(outcome.message, fix.prompter.shown.back().text);
    EXPECT_EQ(outcome.message.rfind(c.told, 0), 0u) << outcome.message;
  } else {
    EXPECT_TRUE(fix.prompter.shown.empty());
    EXPECT_FALSE(outcome.message.empty());
  }
  EXPECT_EQ(doc.PathName(), (shop / "page.htm").string());
  EXPECT_EQ(Snapshot(fix.env.Root() / "install"), before);
  EXPECT_EQ(Snapshot(shop), shopBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSaveTest,
    ::testing::Values(RefusedSave{"IntoTheTemplateFolder", "template", Outcome::Kind::Refused,
                                  "Error: Saving to Brimfold template, background, or clipart folders\n"},
                      RefusedSave{"SaveAsCancelled", "cancel", Outcome::Kind::Refused, ""},
                      RefusedSave{"NoFolderCanBeMade", "nofolder", Outcome::Kind::Failed, "Unable to save document to "}),
    [](const ::testing::TestParamInfo<RefusedSave>& test) { return std::string(test.param.name); });

} // namespace
} // namespace brimfold::test
