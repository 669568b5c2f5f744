/*
 * Checks how a local page is turned into what can be used on other sites: its web address, the
 * addresses of its pictures, the auction HTML with its styles and phone snippet, the check of a
 * finished listing, and the Quick Post rules. Functions that need an upload address take it as an
 * optional; without it they return nothing and tell the user through the prompter, whose record
 * the tests read. SharingTest builds a page with two pictures, while the other tests work on plain
 * strings or small parsed documents. Copying works on the side: the page must keep its relative
 * sources and its dirty flag.
 */
#include "PageFixture.h"

#include "page/DomWriter.h"
#include "page/PageMarkup.h"
#include "page/PlainText.h"
#include "publish/AuctionListing.h"
#include "publish/ListingCheck.h"
#include "publish/QuickPost.h"
#include "publish/Sharing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brimfold {
namespace {
using test::PageFixture;

// An image without src gives an empty entry, so the list keeps one entry for each image. Tests
// compare the lists taken before and after a copy to show that the page itself was not relinked.
std::vector<std::string> Sources(const page::JHtmlPage& page) {
  std::vector<std::string> sources;
  for (page::Node* img : page.Doc().ElementsByTag("img"))
    sources.push_back(img->GetAttribute("src").value_or(""));
  return sources;
}

// The address is the upload folder plus the last part of the page's location. Escaping must not
// happen twice: "%25" stays as it is, while a quote becomes %22 and a blank %20.
TEST(PageAddressTest, JoinsTheUploadAddressAndThePageName) {
  struct Case {
    const char* name;
    std::optional<std::string> upload;
    std::optional<std::string> address;
    // Used by the rows that give no location of their own.
    std::string location = "file:///home/me/pages/lamp.htm";
  };
  const Case cases[] = {
      {"without final slash", "http://example.com/shop", "http://example.com/shop/lamp.htm"},
      {"with final slash", "http://example.com/shop/", "http://example.com/shop/lamp.htm"},
      {"backslashes", "http://example.com\\shop", "http://example.com/shop/lamp.htm"},
      {"blank in the folder", "http://example.com/empty box", "http://example.com/empty%20box/vase.htm",
       "/home/me/vase.htm"},
      {"escapes kept, quote escaped", "https://example.com/~me/50%25\"off\"", "https://example.com/~me/50%25%22off%22/lamp.htm"},
      {"page name with blanks", "http://example.com/shop", "http://example.com/shop/Red%20Lamp.htm",
       "file:///home/me/Red%20Lamp.htm"},
      {"plain path with blanks", "http://example.com/shop", "http://example.com/shop/Red%20Lamp.htm",
       "/home/me/Red Lamp.htm"},
      {"never published", std::nullopt, std::nullopt},
      {"empty address", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // A new prompter for each row, so that the count below covers this row alone.
    test::RecordingPrompter prompter;
    EXPECT_EQ(GetPageAddress(c.upload, c.location, prompter), c.address) << c.name;
    if (!c.address) {
      ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
      EXPECT_EQ(prompter.shown[0].text,
                "Error: You must upload your page to the Internet before getting the address.");
    }
  }
}

// The scheme is compared without regard to case. A page that was never uploaded gives no warning,
// as there is no address to judge.
TEST(MarketplaceWarningTest, OnlyPlainHttpIsWarnedAbout) {
  const std::string warning =
      "Warning: the page's web address is plain http://; online marketplaces accept only https pictures.";
  EXPECT_EQ(MarketplaceHttpsWarning(std::string("http://example.com/shop")), warning);
  EXPECT_EQ(MarketplaceHttpsWarning(std::string("HTTP://example.com/shop")), warning);
  EXPECT_EQ(MarketplaceHttpsWarning(std::string("https://example.com/shop")), std::nullopt);
  EXPECT_EQ(MarketplaceHttpsWarning(std::nullopt), std::nullopt);
}

class SharingTest : public ::testing::Test {
protected:
  // Call this before using fixture.page. The picture "Beach Day.png" is on the page as
  // "Beach_Day.jpg", the name the tests look for.
  void MakePage(const std::string& bodyAttributes = "", bool thumbnails = false) {
    fixture.OpenTemplate(3, 1, "page", bodyAttributes);
    fixture.AddPictures({fixture.Picture("Beach Day.png", 80, 60), fixture.Picture("lamp.jpg")});
    if (thumbnails)
      fixture.page->ThumbnailsOn(fixture.ImageFolder());
  }
  PageFixture fixture;
};

// Thumbnails are switched on here to show that the list still names the full pictures and not
// their small copies.
TEST_F(SharingTest, AuctionListNamesTheFullPicturesAndTheirAddresses) {
  MakePage("", true);
  std::vector<std::string> names;
  for (const AuctionImage& image : AuctionImages(*fixture.page))
    names.push_back(image.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Beach_Day.jpg", "lamp.jpg"}));

  test::RecordingPrompter prompter;
  // The address is made of the upload folder, the page's picture folder "page" and the file name;
  // the slash at the end of the upload folder is not doubled.
  EXPECT_EQ(CopyImageAddress("http://example.com/shop/", *fixture.page, "lamp.jpg", prompter),
            "http://example.com/shop/page/lamp.jpg");
  EXPECT_EQ(CopyImageAddress("http://example.com/shop", *fixture.page, std::nullopt, prompter), std::nullopt);
  // One message in total also shows that the successful call above was silent.
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error: No image currently selected.");
}

TEST_F(SharingTest, AuctionHtmlPointsIntoTheWebSpaceAndLeavesThePageLocal) {
  MakePage(" bgcolor=\"#FFFFCC\" background=\"./page/bg.gif\"");
  std::vector<std::string> before = Sources(*fixture.page);
  // Cleared first, so that a dirty flag found at the end could come from the copying alone.
  fixture.page->SetDirty(false);
  test::RecordingPrompter prompter;
  std::optional<std::string> html = CopyAuctionHtml("https://example.com/shop/", *fixture.page, prompter);
  ASSERT_TRUE(html);
  EXPECT_TRUE(html->starts_with("<div align=\"center\" class=\"bf-listing\">\r\n  <center>\r\n  <table "
                                "ID=\"BFD_AC_TABLE\" border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
                                "bgcolor=\"#FFFFCC\" background=\"https://example.com/shop/page/bg.gif\">\r\n\t<tr>\r\n"
                                "      <td width=\"100%\">\r\n " +
                                ListingStyleMarkup() + "\r\n<div vocab=\"https://schema.org/\" typeof=\"Product\""))
      << *html;
  EXPECT_TRUE(html->ends_with("</td>\r\n    </tr>\r\n  </table>\r\n  </center>\r\n</div>\r\n"));
  EXPECT_NE(html->find("src=\"https://example.com/shop/page/Beach_Day.jpg\""), std::string::npos);
  EXPECT_NE(html->find("src=\"https://example.com/shop/page/lamp.jpg\""), std::string::npos);
  // A relative address left in the HTML would be resolved against the site it is pasted into,
  // where the picture does not exist.
  EXPECT_EQ(html->find("./page/"), std::string::npos);
  EXPECT_EQ(Sources(*fixture.page), before);
  EXPECT_FALSE(fixture.page->IsDirty());
  EXPECT_TRUE(prompter.shown.empty());

  // A web folder with a blank: every address is one a browser takes as it is.
  html = CopyAuctionHtml("https://example.com/empty box", *fixture.page, prompter);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("src=\"https://example.com/empty%20box/page/lamp.jpg\""), std::string::npos) << *html;
  EXPECT_EQ(html->find("empty box"), std::string::npos);
  // The name is escaped as given and not matched with the page's pictures, where this one is
  // called "Beach_Day.jpg".
  EXPECT_EQ(CopyImageAddress("https://example.com/empty box", *fixture.page, "Beach Day.jpg", prompter),
            "https://example.com/empty%20box/page/Beach%20Day.jpg");
  EXPECT_EQ(Sources(*fixture.page), before);
}

TEST_F(SharingTest, AuctionHtmlWithoutColoursOrAddress) {
  MakePage();
  test::RecordingPrompter prompter;
  std::optional<std::string> html = CopyAuctionHtml("http://example.com/shop", *fixture.page, prompter);
  ASSERT_TRUE(html);
  // The tag closes right after cellspacing, so a body without colours adds no empty attributes.
  EXPECT_NE(html->find("cellspacing=\"0\">\r\n\t<tr>"), std::string::npos);
  EXPECT_FALSE(CanOpenAuctionWindow(std::nullopt, prompter));
  EXPECT_EQ(CopyAuctionHtml(std::nullopt, *fixture.page, prompter), std::nullopt);
  // The two refusals share one prompter, so their order matters below; the count also shows that
  // the successful copy said nothing.
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text,
            "Error: You must upload your page to a web server prior to extracting HTML for auctions.");
  EXPECT_EQ(prompter.shown[1].text, "Error: A valid web address for images must be specified.");
}

// Pasted into a page it does not own, the auction HTML restyles only what is inside its wrapper.
TEST(AuctionListingTest, EveryStyleIsScopedToTheWrapper) {
  const std::string& style = ListingStyleMarkup();
  ASSERT_TRUE(style.starts_with("<style>\n@media screen and (max-width: 600px) {\n")) << style;
  std::size_t rules = 0;
  // Goes from one opening brace to the next and takes the text back to the start of that line as
  // the selectors. This relies on a rule's selectors standing on the same line as its brace.
  for (std::size_t open = style.find('{'); open != std::string::npos; open = style.find('{', open + 1)) {
    std::size_t begin = style.rfind('\n', open) + 1;
    std::string selectors = style.substr(begin, open - begin);
    // The media query has a brace but no selector of its own. The rules inside it are still
    // checked, because the search goes on right after its brace.
    if (selectors.starts_with("@media")) continue;
    ++rules;
    // The list is split at commas, since a single selector without the wrapper class would restyle
    // the page around the listing.
    std::istringstream list(selectors);
    for (std::string selector; std::getline(list, selector, ',');)
      EXPECT_TRUE(selector.find_first_not_of(' ') != std::string::npos &&
                  selector.substr(selector.find_first_not_of(' ')).starts_with(".bf-listing"))
          << selector;
  }
  // Keeps the test from passing on a sheet in which the loop found next to nothing to check.
  EXPECT_GE(rules, 10u);
  EXPECT_NE(style.find("  .bf-listing table, .bf-listing tbody, .bf-listing td, .bf-listing th { display: block "
                       "!important;"),
            std::string::npos)
      << style;
  EXPECT_NE(style.find(".bf-listing a[BFID=\"TL\"] font { font-family: inherit; font-size: inherit; }"),
            std::string::npos);
}

TEST(AuctionListingTest, PhoneSnippetOfTheTitleAndFirstParagraph) {
  page::Document doc = page::Document::Parse(
      "<body><table><tr><td><h1> Oak <b>desk</b></h1><div>NEW</div><p></p><p>Solid oak,\n 1950s &amp; "
      "sturdy.</p><p>More.</p></td></tr></table></body>");
  // The empty paragraph and the div are passed over, and the line break inside the text collapses
  // to one blank.
  EXPECT_EQ(SuggestedSnippetText(doc), "Oak\nSolid oak, 1950s & sturdy.") << "the title is the first text";
  // The blank line gives a single br, and the text is escaped, so "<old>" is shown as words and
  // not read as a tag.
  EXPECT_EQ(PhoneSnippetMarkup("Oak desk\n\nSolid & <old>"),
            "<div vocab=\"https://schema.org/\" typeof=\"Product\" class=\"bf-snippet\"><span "
            "property=\"description\">Oak desk<br>Solid &amp; &lt;old&gt;</span></div>");
  EXPECT_EQ(PhoneSnippetMarkup(" \n "), "");
  // A long text is cut at a word so that the snippet fits.
  std::string words;
  // Makes 2290 characters: 10 words of 6 with their blank, 90 of 7 and 200 of 8.
  for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
  const std::string snippet = PhoneSnippetMarkup(words);
  // Finds the text of the description span: it starts two characters after the first quote and
  // bracket that follow "property", and ends at the closing tag.
  const std::size_t begin = snippet.find("\">", snippet.find("property")) + 2;
  const std::string inner = snippet.substr(begin, snippet.find("</span>") - begin);
  EXPECT_LE(page::CharacterCount(inner), kSnippetLimit);
  // A word with its blank takes at most 8 characters, so a cut at the last word that fits stays
  // within 12 of the limit.
  EXPECT_GT(page::CharacterCount(inner), kSnippetLimit - 12);
  // These three bytes are the ellipsis in UTF-8, which counts as one character.
  EXPECT_TRUE(inner.ends_with("\xE2\x80\xA6"));
  // Cutting and checking must agree: a snippet shortened here may not be reported as too long by
  // CheckListing.
  EXPECT_TRUE(CheckListing(AuctionHtml("<p>x</p>", std::nullopt, std::nullopt, words), 500000).empty());
}

// Problems of one kind are gathered into one entry with a count and an example, and the order of
// the kinds is compared too.
TEST(ListingCheckTest, NamesEachKindOfProblemOnce) {
  const std::string ok = "<img BFID=\"UI\" src=\"https://ex.com/a.jpg\" alt=\"A lamp\">";
  struct Case {
    const char* name;
    std::string html;
    std::vector<ListingProblemKind> kinds;
    std::string example;
  };
  using K = ListingProblemKind;
  // The counts come from the markup. "script" is 2 for the element and the onclick attribute.
  // "plain http" is 4 for the src, the srcset entry, the mailto link and the address starting with
  // "//". "no alt" is 2 for a missing and a blank alt; the picture marked PH is not counted
  // although its alt is empty.
  const Case cases[] = {
      {"clean", ok + "<a href=\"https://ex.com/a.htm\">x</a><a href=\"#top\">top</a>", {}, ""},
      {"script", ok + "<script>x()</script><p onclick=\"y()\">", {K::Script}, "(2), e.g. <script>"},
      {"form", "<form><input name=\"q\"></form>", {K::Form}, "(2)"},
      {"frames", "<iframe src=\"https://ex.com\"></iframe><object></object>", {K::Frame}, "(2)"},
      {"script address", "<a href=\" JavaScript:go()\">x</a>", {K::ScriptAddress}, ": "},
      {"outside style and font",
       "<link rel=\"stylesheet\" href=\"https://ex.com/s.css\"><style>@import url(https://ex.com/t.css); "
       "@font-face { src: url(https://ex.com/f.woff) }</style>",
       {K::OutsideStyle, K::OutsideFont}, "(2)"},
      {"local pictures",
       "<img src=\"./shop/a.jpg\"><img src=\"file:///home/me/b.jpg\"><table><tr><td background=\"c.gif\">"
       "</td></tr></table><div style=\"background:url('/d.png')\">",
       {K::LocalPicture}, "(4), e.g. ./shop/a.jpg"},
      {"plain http", "<img src=\"http://ex.com/a.jpg\" srcset=\"http://ex.com/a@2x.jpg 2x\"><a href=\"mailto:me@ex.com\">"
       "<img src=\"//cdn.ex.com/b.jpg\">",
       {K::NotHttps}, "(4), e.g. http://ex.com/a.jpg"},
      {"no alt", "<img BFID=\"UI\" src=\"https://ex.com/shop/a.jpg\"><img BFID=\"UI\" src=\"https://ex.com/b.jpg\" "
       "alt=\" \"><img BFID=\"PH\" src=\"https://ex.com/placeholder.jpg\" alt=\"\">",
       {K::MissingAlt}, "(2), e.g. a.jpg"},
      {"snippet", "<div typeof=\"Product\"><span property=\"description\">" + std::string(801, 'x') +
       "<b>bold</b><ul><li>ok</li></ul></span></div>",
       {K::SnippetTooLong, K::SnippetMarkup}, ""},
  };
  for (const Case& c : cases) {
    std::vector<ListingProblem> problems = CheckListing(c.html, 500000);
    std::vector<ListingProblemKind> kinds;
    for (const ListingProblem& problem : problems) kinds.push_back(problem.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    // The clean row has no problems, so there is no first entry to look at.
    if (!problems.empty()) {
      EXPECT_NE(problems.front().text.find(c.example), std::string::npos) << c.name << ": " << problems.front().text;
    }
  }
  // Characters, not bytes.
  const std::string longer = ok + "<p>" + std::string(40, 'x') + "\xC3\xA9</p>";
  // 55 for the image, 3 for the opening tag, 40 letters, one accented letter and 4 for the closing
  // tag. That letter takes two bytes, so a count of bytes would give 104.
  ASSERT_EQ(page::CharacterCount(longer), 103u);
  EXPECT_TRUE(CheckListing(longer, 103).empty());
  // The limit itself is still allowed: 103 characters pass at 103 and fail at 102.
  std::vector<ListingProblem> large = CheckListing(longer, 102);
  ASSERT_EQ(large.size(), 1u);
  EXPECT_EQ(large[0].text, "Too large: 103 characters, more than the 102 the ListingSizeLimit setting allows");
}

// The position decides: a placeholder followed by a real picture is not asked about. The thumbnail
// of AdditionalImages.jpg, with its bfth_ prefix, counts as a placeholder as well.
TEST(QuickPostRulesTest, PlaceholderWarningAsksOnlyForATrailingPlaceholder) {
  struct Case {
    std::vector<std::string> images;
    bool asked;
  };
  const Case cases[] = {
      {{"./page/a.jpg", "./page/placeholder.jpg"}, true},
      {{"./page/a.jpg", "./page/bfth_AdditionalImages.jpg"}, true},
      {{"./page/placeholder.jpg", "./page/a.jpg"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    test::RecordingPrompter prompter;
    // The answer is No, so a row that is asked about must return false; a row that is not asked
    // about returns true without using the answer.
    prompter.script = {Answer::No};
    EXPECT_EQ(ConfirmPlaceholders(c.images, prompter), !c.asked);
    EXPECT_EQ(prompter.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(prompter.shown[0].text.starts_with("WARNING! The current HTML page contains placeholder images."));
    }
  }
}

TEST(QuickPostRulesTest, SubFolderIsTypedOrTheLastOneCleaned) {
  // Declared before settings, so it is destroyed after them.
  test::TestEnvironment env;
  JSettings settings;
  EXPECT_EQ(QuickPostSubFolder(settings, std::nullopt), "");
  EXPECT_EQ(QuickPostSubFolder(settings, "my shop/2004"), "my_shop\\2004");
  ASSERT_TRUE(settings.SetDefaultUploadFolder("/spring sale/2004 "));
  // Without a typed folder the last one is cleaned: "/spring sale/2004 " loses its first slash and
  // last blank, the inner blank becomes an underscore and the inner slash a backslash.
  EXPECT_EQ(QuickPostSubFolder(settings, std::nullopt), "spring_sale\\2004");
}

} // namespace
} // namespace brimfold
