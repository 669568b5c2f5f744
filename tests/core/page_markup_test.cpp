/*
 * Pins the text that the page module writes and reads: picture markup, enlarged-image pages, the
 * template head, the phone styles and the sidecar lines kept beside a page. Many checks compare
 * whole strings, so a changed space, tab or attribute order in a writer fails here. Others parse a
 * small page into a Document, run the code on that tree and look at its nodes or its serialized
 * form. The sidecar tests go round trip, from a line to its text and back. The tests share no
 * state and can run in any order.
 */
#include "TestEnvironment.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/ImageSidecar.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"

#include <gtest/gtest.h>

#include <clocale>

namespace brimfold::page {
namespace {
using test::TestEnvironment;

TEST(PageMarkupTest, ThumbnailAndPlainImage) {
  EXPECT_EQ(ThumbnailLinkMarkup("./p/a.htm", "PH", 100, 75, "./p/bfth_a.jpg"),
            "<A BFID=\"TL\" HREF=\"./p/a.htm\"><img BFID=\"PH\" width=100 height=75 src=\"./p/bfth_a.jpg\">\n\t\t\t"
            "<font FACE=\"Tahoma\" size=\"1\"><br>Click image to view larger version</font></a>\n");
  EXPECT_EQ(PlainImageMarkup("UI", "./p/a.jpg"), "<img BFID=\"UI\" src=\"./p/a.jpg\">");
}

// What a slot's picture takes along into the markup that replaces the slot.
TEST(PageMarkupTest, SlotOwnAttributesGoIntoTheMarkup) {
  struct Case {
    const char* name;
    const char* slot;
    const char* carried; // as the plain image markup writes it
  };
  // BFID, src, width, height and srcset stay behind, in any letter case, because the new markup
  // brings its own or the old values would describe the old picture. Only the size declarations
  // leave a style, and a style with nothing else in it goes entirely. An attribute whose name
  // holds a quote is dropped without losing the one after it.
  const Case cases[] = {
      {"NothingOfItsOwn", "<img BFID=\"PH\" src=\"a.jpg\" width=\"9\" height=\"9\" srcset=\"a@2x.jpg 2x\">", ""},
      {"BorderAltAndMark", "<img bfid=\"UI\" border=\"0\" SRC=\"a.jpg\" alt=\"A &quot;red&quot; lamp\" BFAL=\"auto\">",
       " border=\"0\" alt=\"A &quot;red&quot; lamp\" BFAL=\"auto\""},
      {"StyleWithoutSizes", "<img BFID=\"UI\" style=\"height: 9px; border-radius: 4px; WIDTH: 9px\" class=\"shot\">",
       " style=\"border-radius: 4px\" class=\"shot\""},
      {"StyleOfSizesOnly", "<img BFID=\"UI\" style=\"height: 9px; width: 9px\" loading=\"lazy\">", " loading=\"lazy\""},
      {"NameThatIsNotPlain", "<img BFID=\"UI\" a\"b=\"1\" title=\"t\">", " title=\"t\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = Document::Parse(std::string("<html><body>") + c.slot + "</body></html>");
    const Node& img = *doc.ElementsByTag("img").at(0);
    EXPECT_EQ(PlainImageMarkup("UI", "./p/b.jpg", SlotOwnAttributes(img)),
              std::string("<img BFID=\"UI\" src=\"./p/b.jpg\"") + c.carried + ">");
    const std::string link = ThumbnailLinkMarkup("./p/b.htm", "UI", 10, 8, "./p/bfth_b.jpg", SlotOwnAttributes(img));
    // The closing bracket and line break in the searched text show that the carried attributes
    // come last in the img tag, with nothing of the slot's own after them.
    EXPECT_NE(link.find(std::string("src=\"./p/bfth_b.jpg\"") + c.carried + ">\n"), std::string::npos) << link;
  }
}

TEST(PageMarkupTest, EnlargedImagePage) {
  // Starts with the bracket that closes the img tag, so the expected strings below stop inside
  // that tag, right after its last attribute.
  const std::string tail = "><a href=\"javascript:history.go(-1)\">\t\t\t <br><b><font face=\"Tahoma\" size=\"4\">"
                           "Previous Page</font></b></a></div>\n</BODY>\n</HTML>\n ";
  // The viewport and style texts come from the functions under test, so this helper checks their
  // place and order in the head, not their wording.
  auto head = [](const std::string& html, const std::string& font) {
    return html + "\n <HEAD> \n<TITLE>Enlarged Image Window</TITLE>\n" + ViewportMetaMarkup() + "\n" +
           PhoneStyleMarkup() + "\n" + EnlargedPageStyleMarkup(font) + "\n\t\t\t </HEAD>\n";
  };
  // Zero sizes and an empty srcset or language leave their attributes out, while an empty alt is
  // still written as alt="".
  EnlargedPicture plain{"a.jpg", "", 0, 0, "", "", ""};
  EXPECT_EQ(EnlargedImagePageText(std::string("#ffffff"), std::string("bg.gif"), plain),
            head("<HTML>", "") + "<BODY bgColor=#ffffff background=./bg.gif  BFID=\"LT\">\n<div ALIGN=CENTER>\n\t\t\t "
            "<img BFID=\"UI\" src=\"./a.jpg\" alt=\"\"" + tail);
  // The picture named AdditionalImages.JPG is marked PH where a.jpg gets UI. Without a colour and
  // background the body tag keeps both spaces before BFID, which the exact comparison includes.
  EnlargedPicture placeholder{"AdditionalImages.JPG", "", 576, 432, "", "en", ""};
  EXPECT_EQ(EnlargedImagePageText(std::nullopt, std::nullopt, placeholder),
            head("<HTML lang=\"en\">", "") + "<BODY  BFID=\"LT\">\n<div ALIGN=CENTER>\n\t\t\t <img BFID=\"PH\" "
            "src=\"./AdditionalImages.JPG\" width=\"576\" height=\"432\" alt=\"\"" + tail);
  EnlargedPicture described{"a.jpg", "./a@2x.jpg 2x", 576, 384, "A \"red\" lamp & shade", "de-DE", ""};
  const std::string text = EnlargedImagePageText(std::nullopt, std::nullopt, described);
  EXPECT_NE(text.find("<img BFID=\"UI\" src=\"./a.jpg\" srcset=\"./a@2x.jpg 2x\" width=\"576\" height=\"384\" "
                      "alt=\"A &quot;red&quot; lamp &amp; shade\">"), std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("<HTML lang=\"de-DE\">"));

  // This overload takes colour, background and font from the page's body. The enlarged page lies
  // inside the picture folder, so ./page/bg.gif has to become ./bg.gif to reach the same file.
  Document page = Document::Parse("<body bgColor=\"#ffffff\" background=\"./page/bg.gif\" "
                                  "style=\"font-family:Georgia, 'Times New Roman', serif\">x</body>");
  EXPECT_EQ(EnlargedImagePageText(page, plain),
            head("<HTML>", "Georgia, 'Times New Roman', serif") + "<BODY bgColor=#ffffff background=./bg.gif  BFID=\"LT\">"
            "\n<div ALIGN=CENTER>\n\t\t\t <img BFID=\"UI\" src=\"./a.jpg\" alt=\"\"" + tail);
  EXPECT_EQ(EnlargedImagePagePath("/x/page", "a"), std::filesystem::path("/x/page/a.htm"));
}

TEST(PageMarkupTest, EnlargedPageShowsItsSmallTextsInThePageFont) {
  // The second rule is aimed at the font tags with face Tahoma in the enlarged page's own markup,
  // which would otherwise override the font set on the body.
  EXPECT_EQ(EnlargedPageStyleMarkup("Georgia, serif"),
            "<style id=\"bf-enlarged\">\nbody { font-family: Georgia, serif; }\n"
            "font[face=\"Tahoma\"] { font-family: inherit; font-size: inherit; }\n</style>");
  // A font list from the page that is more than names cannot end the style sheet early.
  EXPECT_EQ(EnlargedPageStyleMarkup("x}</style><script>alert(1)</script>"), EnlargedPageStyleMarkup(""));
}

TEST(PageMarkupTest, GenericBlockGoesInAsOneImageBlockWithItsMarker) {
  Document doc = Document::Parse("<body><p>x</p></body>");
  ASSERT_TRUE(Document::InsertHtml(*doc.Body(), InsertPosition::BeforeEnd, GenericBlockHtml()));
  int placeholders = 0;
  int markers = 0;
  for (Node* n : doc.AllNodes()) {
    if (n->IsElement() && GetBFID(*n) == "PH") ++placeholders;
    if (IsLayoutMarker(*n)) {
      ++markers;
      // CommentText gives the comment with its delimiters, so the expected text includes them.
      EXPECT_EQ(n->CommentText(), "<!-- BFLD_GENERIC_1 -->");
    }
  }
  EXPECT_EQ(placeholders, 1);
  EXPECT_EQ(markers, 1);
  // The block holds more than one table, and the BFSQ mark sits on the second one found.
  EXPECT_EQ(doc.ElementsByTag("table").at(1)->GetAttribute("BFSQ"), "GENERIC_1");
  EXPECT_NE(GenericBlockHtml().find("<tr>\t<td> <P>&nbsp;</P>"), std::string::npos);
}

TEST(PageMarkupTest, TemplateHead) {
  // The old head is replaced whole, title included, and the layout name and both numbers end up in
  // the BFIM meta. The alignment values change as well: vAlign=center becomes middle, and
  // align=middle becomes center.
  std::string text = ApplyTemplateHead(
      "<html><HEAD><title>old</title></HEAD>\n<body><td vAlign=center><p align=middle>x</p></td></body></html>",
      "SHOWCASE_1", 3, 2);
  std::string head = "<HEAD>\n<meta name=\"BFIM\" content=\"BFLD_SHOWCASE_1,3,2\">\n" + ViewportMetaMarkup() + "\n" +
                     PhoneStyleMarkup() + "\n <TITLE>INSERT YOUR TEXT HERE</TITLE>\n</HEAD>";
  EXPECT_EQ(text.substr(0, 7), "<html>\n");
  EXPECT_NE(text.find("-->\n" + head + "\n<body><td vAlign=middle><p align=center>x</p></td></body></html>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("<title>old"), std::string::npos);
}

// The phone rules live only under a narrow-screen media rule, and the
// enlarged-page editing that searches for "bgColor=" and "background=" must
// never find them in the style sheet.
TEST(PageMarkupTest, PhoneRulesOnlyForNarrowScreens) {
  const std::string& style = PhoneStyleMarkup();
  ASSERT_TRUE(style.starts_with("<style id=\"bf-phone\">\n@media screen and (max-width: 600px) {\n"));
  EXPECT_TRUE(style.ends_with("}\n</style>"));
  // Every rule sits inside the one @media block: the braces close to the top level only at its end.
  int depth = 0;
  int closedToTop = 0;
  for (char c : style) {
    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    closedToTop += c == '}' && depth == 0;
    // Checked at each character because a stray closing brace could be balanced by a later opening
    // one: "}{" also ends at depth 0.
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  // For "@media {a{}}" the depth runs 1, 2, 1, 0 and reaches the top once. A rule placed after the
  // block would bring a second return to 0.
  EXPECT_EQ(closedToTop, 1);
  EXPECT_EQ(style.rfind('}'), style.size() - std::string("}\n</style>").size());
  for (const char* absent : {"bgColor=", "background", "BFLD_", "BFLI_", "BFID=", "<!--"})
    EXPECT_EQ(style.find(absent), std::string::npos) << absent;
}

TEST(PageMarkupTest, PhoneStylesAreAddedToTheHeadOnce) {
  const std::string viewport = ViewportMetaMarkup();
  const struct {
    const char* name;
    std::string page;
  } cases[] = {
      {"bare page", "<html><head><title>t</title></head><body>x</body></html>"},
      {"no head at all", "<p>x</p>"},
      {"own viewport kept", "<html><head><meta name=\"Viewport\" content=\"width=500\"></head><body>x</body></html>"},
      {"already complete", "<html><head>" + viewport + PhoneStyleMarkup() + "</head><body>x</body></html>"},
  };
  for (const auto& c : cases) {
    Document doc = Document::Parse(c.page);
    AddPhoneStyles(doc);
    // The second call must find what the first one added and leave the page alone; otherwise the
    // counts below would be 2.
    AddPhoneStyles(doc);
    std::vector<Node*> metas = doc.ElementsByTag("meta");
    // The page with its own "Viewport" meta also ends with one, so the name is matched without
    // regard to letter case.
    ASSERT_EQ(metas.size(), 1u) << c.name;
    EXPECT_EQ(metas[0]->Parent(), doc.Head()) << c.name;
    std::vector<Node*> styles = doc.ElementsByTag("style");
    ASSERT_EQ(styles.size(), 1u) << c.name;
    EXPECT_EQ(styles[0]->Parent(), doc.Head()) << c.name;
    EXPECT_EQ(OuterHtml(*styles[0]), PhoneStyleMarkup()) << c.name;
    EXPECT_EQ(InnerHtml(*doc.Body()).find("<style"), std::string::npos) << c.name;
  }
  Document own = Document::Parse("<html><head><meta name=\"viewport\" content=\"width=500\"></head></html>");
  AddPhoneStyles(own);
  // The count above would not notice a replaced meta, so the content is compared too.
  EXPECT_EQ(own.ElementsByTag("meta")[0]->GetAttribute("content"), "width=500");
}

TEST(ImageSidecarTest, LinesReadBackAsWritten) {
  // The source path holds a comma, so a parser that simply split the line at commas would cut it
  // short. The factor 1.125 needs a third decimal, while 0.5 is padded to two.
  SidecarLine line{"My_Photo__1_.jpg", "/home/u/Pictures/My Photo (1),copy.JPEG", {0.5, 1.125}, {640, 480, 85, -90, 0}};
  EXPECT_EQ(FormatSidecarLine(line), "My_Photo__1_.jpg,/home/u/Pictures/My Photo (1),copy.JPEG,0.50,1.125,640,480,85,-90,0\n");
  auto back = ParseSidecarLine(FormatSidecarLine(line));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path, line.path);
  EXPECT_EQ(back->factors, line.factors);
  EXPECT_EQ(back->numbers, line.numbers);
  // In order: an empty line, four closing numbers instead of five, a factor that is no number, and
  // a fraction where a whole number belongs.
  for (const char* bad : {"", "a.jpg,path,1.0,1.0,1,2,3,4", "a.jpg,p,1.0,x,1,2,3,4,5", "a.jpg,p,1.0,1.0,1,2,3,4,5.5"})
    EXPECT_FALSE(ParseSidecarLine(bad)) << bad;

  TestEnvironment env;
  auto path = SidecarPath(env.Root() / "page.htm");
  EXPECT_EQ(path, env.Root() / "page.inf");
  std::vector<SidecarLine> lines{line, SidecarLine{"b.jpg", "/b.png", {1, 1}, {1, 2, 3, 4, 5}}};
  lines[0].factors = {0.5, 1.25};
  ASSERT_TRUE(WriteImageSidecar(path, lines));
  EXPECT_EQ(ReadImageSidecar(path), lines);
  // One unreadable line rejects the whole sidecar, although the line before it is good. A missing
  // file gives the same empty result.
  TestEnvironment::WriteFile(path, "b.jpg,/b.png,1.00,1.00,1,2,3,4,5\r\ngarbage\n");
  EXPECT_EQ(ReadImageSidecar(path), std::nullopt);
  EXPECT_EQ(ReadImageSidecar(env.Root() / "none.inf"), std::nullopt);
}

// Factors travel as the exact 32-bit floats the image manager computed (a reopened
// page re-renders at the same sizes), and the two-decimal lines of older pages still read.
TEST(ImageSidecarTest, FactorsReadBackAsTheSameFloat) {
  struct Case {
    const char* name;
    float factor;
    const char* written;
  };
  // A factor is written with as few decimals as still read back to the same float, but at least
  // two and without an exponent. So 1.7f gives 1.70, a third needs 0.33333334, and 1e-7f is
  // spelled out as 0.0000001.
  const Case cases[] = {
      {"one keeps two decimals", 1.0f, "1.00"},
      {"half keeps two decimals", 0.5f, "0.50"},
      {"234 of 640 below its decimal", 234.0f / 640.0f, "0.365625"},
      {"cap of 2048", 0.375f, "0.375"},
      {"234 of 768", 0.3046875f, "0.3046875"},
      {"224 of 800", 0.28f, "0.28"},
      {"thumbnail 163 of 1000", 0.163f, "0.163"},
      {"no short decimal", 1.0f / 3.0f, "0.33333334"},
      {"tiny", 1e-7f, "0.0000001"},
      {"above one", 1.7f, "1.70"},
  };
  for (const Case& c : cases) {
    SidecarLine line{"a.jpg", "/p/a.jpg", {c.factor, c.factor}, {50, -1, 0, 1, 1}};
    std::string text = FormatSidecarLine(line);
    EXPECT_EQ(text, std::string("a.jpg,/p/a.jpg,") + c.written + "," + c.written + ",50,-1,0,1,1\n") << c.name;
    auto back = ParseSidecarLine(text);
    ASSERT_TRUE(back) << c.name;
    // Exact equality is intended: a tolerance would hide the rounding that can shift a re-rendered
    // picture by a pixel.
    EXPECT_EQ(back->factors[0], c.factor) << c.name;
  }
  // Also covers a space in the path and a Windows line ending, which must not spoil the last
  // number.
  auto old = ParseSidecarLine("IMG_1.jpg,/p/IMG 1.JPG,0.37,0.30,50,-1,0,234,175\r\n");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->factors[0], 0.37f);
  EXPECT_EQ(old->factors[1], 0.30f);
  EXPECT_EQ(old->numbers, (std::array<int, 5>{50, -1, 0, 234, 175}));
}

} // namespace
} // namespace brimfold::page
