// The templates the user made: their list, the template rule that opening one
// follows, and the chooser's gallery page with them under a heading of their own.
#include "TestEnvironment.h"
#include "base/Paths.h"
#include "page/DomDocument.h"
#include "page/MadeTemplates.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

// The list under test is built from the fixture's settings, which must therefore be declared
// before it. Each test begins with a new environment and an empty list.
class MadeTemplatesTest : public ::testing::Test {
protected:
  // Writes a minimal page and returns its path. It does not add the page to the list; the tests do
  // that themselves, so they can check the state before and after.
  fs::path Made(const std::string& name) {
    const fs::path file = env.Root() / "docs" / name;
    TestEnvironment::WriteFile(file, "<html><body></body></html>");
    return file;
  }
  TestEnvironment env;
  JSettings settings;
  MadeTemplates made{settings};
};

TEST_F(MadeTemplatesTest, ListedOnceInTheOrderMadeWhileTheyExist) {
  const fs::path shop = Made("shop_Converted.htm");
  const fs::path lamps = Made("lamps_Converted.htm");
  // The pages exist on disk by now, yet they count as templates only once they have been added.
  EXPECT_TRUE(made.List().empty());
  EXPECT_FALSE(IsTemplatePath(settings, shop.string()));
  ASSERT_TRUE(made.Add(shop));
  ASSERT_TRUE(made.Add(lamps));
  // Adding the same file under another spelling succeeds but makes no second entry:
  // "docs/../docs/shop_Converted.htm" is the page already listed, so the list still has two.
  ASSERT_TRUE(made.Add(env.Root() / "docs" / ".." / "docs" / "shop_Converted.htm")) << "the same file";
  EXPECT_EQ(made.List(), (std::vector<fs::path>{shop, lamps}));
  EXPECT_TRUE(IsTemplatePath(settings, shop.string()));
  // A path below the template directory is a template by its place alone, without being in the
  // list.
  EXPECT_TRUE(IsTemplatePath(settings, settings.GetTemplateDirectory() + "/classic/gallery.htm"));
  EXPECT_FALSE(IsTemplatePath(settings, (env.Root() / "docs" / "shop.htm").string()));
  // A template that was deleted leaves the list.
  fs::remove(shop);
  // Nothing tells the list about the deletion; List() itself leaves out files that no longer
  // exist.
  EXPECT_EQ(made.List(), std::vector<fs::path>{lamps});
}

TEST_F(MadeTemplatesTest, TheGalleryShowsThemUnderTheirOwnHeading) {
  const fs::path installed = settings.GetTemplateTOC();
  TestEnvironment::WriteFile(installed, "<html><head><title>Choose</title></head><body><h2>Classic</h2>"
                                        "<a class=\"card\" href=\"../content/templates/a.htm\">A</a></body></html>");
  EXPECT_EQ(TemplateGalleryPage(settings), installed) << "nothing made: the installed page as it is";

  // The ampersand, the blanks and the apostrophe in the name have to survive both the markup and
  // the page addresses, which are compared below.
  const fs::path shop = Made("Tom & Jerry's_Converted.htm");
  TestEnvironment::WriteFile(env.Root() / "docs" / "Tom & Jerry's_Converted" / "placeholder.jpg", "jpeg");
  TestEnvironment::WriteFile(env.Root() / "docs" / "Tom & Jerry's_Converted" / "logo.png", "png");
  ASSERT_TRUE(made.Add(shop));
  const fs::path page = TemplateGalleryPage(settings);
  EXPECT_NE(page, installed);
  EXPECT_EQ(page.filename(), "contents.htm") << "a gallery page, which the chooser shows rather than chooses";
  const Document doc = Document::Parse(TestEnvironment::ReadFile(page));
  std::vector<Node*> bases = doc.ElementsByTag("base");
  ASSERT_EQ(bases.size(), 1u);
  // The page is written somewhere other than the installed one, so relative links copied from it,
  // such as "../content/templates/a.htm", need this base to resolve as before. The final slash
  // matters: without it a browser drops the last folder name when resolving.
  EXPECT_EQ(bases[0]->GetAttribute("href"), PathToPageAddress(installed.parent_path().string()) + "/");
  std::vector<std::string> headings;
  for (const Node* h2 : doc.ElementsByTag("h2"))
    headings.push_back(h2->FirstChild()->Data());
  EXPECT_EQ(headings, (std::vector<std::string>{"Classic", "Your templates"}));
  std::vector<Node*> cards = doc.ElementsByTag("a");
  ASSERT_EQ(cards.size(), 2u);
  // The installed card comes first and the made one second, pointing at the template by its full
  // address.
  EXPECT_EQ(cards[1]->GetAttribute("href"), PathToPageAddress(shop.string()));
  std::vector<Node*> pictures = doc.ElementsByTag("img");
  ASSERT_EQ(pictures.size(), 1u) << "the template's own picture before its placeholder";
  EXPECT_EQ(pictures[0]->GetAttribute("src"),
            PathToPageAddress((env.Root() / "docs" / "Tom & Jerry's_Converted" / "logo.png").string()));
  // The names are joined into one string, so the comparison also proves that there is a single
  // non-empty name. It is the file name without "_Converted", with the ampersand read back from
  // the markup as a plain character.
  std::string names;
  for (const Node* span : doc.ElementsByTag("span"))
    if (span->GetAttribute("class") == "name")
      names += span->FirstChild()->Data();
  EXPECT_EQ(names, "Tom & Jerry's");
}

} // namespace
} // namespace brimfold::page
