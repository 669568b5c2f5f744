#include "PageFixture.h"

#include "page/DomWriter.h"
#include "page/PageMarkup.h"
#include "publish/QuickPost.h"
#include "publish/Sharing.h"

#include <gtest/gtest.h>

namespace brimfold {
namespace {
using test::PageFixture;

std::vector<std::string> Sources(const page::JHtmlPage& page) {
  std::vector<std::string> sources;
  for (page::Node* img : page.Doc().ElementsByTag("img"))
    sources.push_back(img->GetAttribute("src").value_or(""));
  return sources;
}

TEST(PageAddressTest, JoinsTheUploadAddressAndThePageName) {
  struct Case {
    const char* name;
    std::optional<std::string> upload;
    std::optional<std::string> address;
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
    test::RecordingPrompter prompter;
    EXPECT_EQ(GetPageAddress(c.upload, c.location, prompter), c.address) << c.name;
    if (!c.address) {
      ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
      EXPECT_EQ(prompter.shown[0].text,
                "Error: You must upload your page to the Internet before getting the address.");
    }
  }
}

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
  void MakePage(const std::string& bodyAttributes = "", bool thumbnails = false) {
    fixture.OpenTemplate(3, 1, "page", bodyAttributes);
    fixture.AddPictures({fixture.Picture("Beach Day.png", 80, 60), fixture.Picture("lamp.jpg")});
    if (thumbnails)
      fixture.page->ThumbnailsOn(fixture.ImageFolder());
  }
  PageFixture fixture;
};

TEST_F(SharingTest, AuctionListNamesTheFullPicturesAndTheirAddresses) {
  MakePage("", true);
  std::vector<std::string> names;
  for (const AuctionImage& image : AuctionImages(*fixture.page))
    names.push_back(image.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Beach_Day.jpg", "lamp.jpg"}));

  test::RecordingPrompter prompter;
  EXPECT_EQ(CopyImageAddress("http://example.com/shop/", *fixture.page, "lamp.jpg", prompter),
            "http://example.com/shop/page/lamp.jpg");
  EXPECT_EQ(CopyImageAddress("http://example.com/shop", *fixture.page, std::nullopt, prompter), std::nullopt);
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "Error: No image currently selected.");
}

TEST_F(SharingTest, AuctionHtmlPointsIntoTheWebSpaceAndLeavesThePageLocal) {
  MakePage(" bgcolor=\"#FFFFCC\" background=\"./page/bg.gif\"");
  std::vector<std::string> before = Sources(*fixture.page);
  fixture.page->SetDirty(false);
  test::RecordingPrompter prompter;
  std::optional<std::string> html = CopyAuctionHtml("https://example.com/shop/", *fixture.page, prompter);
  ASSERT_TRUE(html);
  EXPECT_TRUE(html->starts_with("<div align=\"center\">\r\n  <center>\r\n  <table ID=\"BFD_AC_TABLE\" border=\"0\" "
                                "width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#FFFFCC\" "
                                "background=\"https://example.com/shop/page/bg.gif\">\r\n\t<tr>\r\n      <td "
                                "width=\"100%\">\r\n " +
                                page::PhoneStyleMarkup() + "\r\n"))
      << *html;
  EXPECT_TRUE(html->ends_with("</td>\r\n    </tr>\r\n  </table>\r\n  </center>\r\n</div>\r\n"));
  EXPECT_NE(html->find("src=\"https://example.com/shop/page/Beach_Day.jpg\""), std::string::npos);
  EXPECT_NE(html->find("src=\"https://example.com/shop/page/lamp.jpg\""), std::string::npos);
  EXPECT_EQ(html->find("./page/"), std::string::npos);
  EXPECT_EQ(Sources(*fixture.page), before);
  EXPECT_FALSE(fixture.page->IsDirty());
  EXPECT_TRUE(prompter.shown.empty());

  // A web folder with a blank: every address is one a browser takes as it is.
  html = CopyAuctionHtml("https://example.com/empty box", *fixture.page, prompter);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("src=\"https://example.com/empty%20box/page/lamp.jpg\""), std::string::npos) << *html;
  EXPECT_EQ(html->find("empty box"), std::string::npos);
  EXPECT_EQ(CopyImageAddress("https://example.com/empty box", *fixture.page, "Beach Day.jpg", prompter),
            "https://example.com/empty%20box/page/Beach%20Day.jpg");
  EXPECT_EQ(Sources(*fixture.page), before);
}

TEST_F(SharingTest, AuctionHtmlWithoutColoursOrAddress) {
  MakePage();
  test::RecordingPrompter prompter;
  std::optional<std::string> html = CopyAuctionHtml("http://example.com/shop", *fixture.page, prompter);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("cellspacing=\"0\">\r\n\t<tr>"), std::string::npos);
  EXPECT_FALSE(CanOpenAuctionWindow(std::nullopt, prompter));
  EXPECT_EQ(CopyAuctionHtml(std::nullopt, *fixture.page, prompter), std::nullopt);
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text,
            "Error: You must upload your page to a web server prior to extracting HTML for auctions.");
  EXPECT_EQ(prompter.shown[1].text, "Error: A valid web address for images must be specified.");
}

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
    prompter.script = {Answer::No};
    EXPECT_EQ(ConfirmPlaceholders(c.images, prompter), !c.asked);
    EXPECT_EQ(prompter.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(prompter.shown[0].text.starts_with("WARNING! The current HTML page contains placeholder images."));
    }
  }
}

TEST(QuickPostRulesTest, SubFolderIsTypedOrTheLastOneCleaned) {
  test::TestEnvironment env;
  JSettings settings;
  EXPECT_EQ(QuickPostSubFolder(settings, std::nullopt), "");
  EXPECT_EQ(QuickPostSubFolder(settings, "my shop/2004"), "my_shop\\2004");
  ASSERT_TRUE(settings.SetDefaultUploadFolder("/spring sale/2004 "));
  EXPECT_EQ(QuickPostSubFolder(settings, std::nullopt), "spring_sale\\2004");
}

} // namespace
} // namespace brimfold
