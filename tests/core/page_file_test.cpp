/*
 * Follows a page from its bytes on disk to a document and back, and checks which files a page may
 * take in. Bytes are decoded to UTF-8 first; ReadPageFile then refuses what is no page or is
 * nested too deeply before it returns a document, and WritePageFile saves with a UTF-8
 * declaration. Failures give an empty result or false plus a message, which the tests read from a
 * RecordingPrompter. The last test covers the rule for files named by a page, which depends on
 * where a path really leads.
 */
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "page/DomWriter.h"
#include "page/PageFile.h"
#include "page/PageFileRule.h"
#include "page/TextEncoding.h"

#include <gtest/gtest.h>

namespace brimfold::page {
namespace {
using test::RecordingPrompter;
using test::TestEnvironment;
namespace fs = std::filesystem;

TEST(TextEncodingTest, DecodesPageBytes) {
  // The bytes are held as std::string because the UTF-16 cases contain zeros; those are built with
  // an explicit length, since a plain literal would end at the first zero. In the surrogate case
  // D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is the four UTF-8
  // bytes expected.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"invalid UTF-8 read as Windows-1252", "caf\xE9 \x80 \x93", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"},
      {"overlong form is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBFx\xC3\xA9", "x\xC3\xA9"},
      {"UTF-16 LE", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"UTF-16 BE with a surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePageBytes(c.bytes), c.text) << c.name;
  // After the byte-order mark the two bytes read as DC00, half of a pair with nothing before it.
  // Text marked as UTF-16 does not fall back to Windows-1252 as invalid UTF-8 does; it gives no
  // result.
  EXPECT_EQ(DecodePageBytes(std::string("\xFF\xFE\x00\xDC", 4)), std::nullopt) << "lone low surrogate";
}

TEST(PageFileTest, ReadsWindows1252AndWritesDeclaredUtf8) {
  TestEnvironment env;
  auto path = env.Root() / "old.htm";
  TestEnvironment::WriteFile(path, "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                   "charset=windows-1252\"></head><body>Caf\xE9\xA0!</body></html>");
  RecordingPrompter prompter;
  auto doc = ReadPageFile(path, prompter);
  ASSERT_TRUE(doc);
  // Byte E9 has become the two UTF-8 bytes of the accented e, and byte A0, a no-break space, is
  // written out as &nbsp; so that it stays visible in the markup.
  EXPECT_EQ(InnerHtml(*doc->Body()), "Caf\xC3\xA9&nbsp;!");
  // Saving replaces the charset in the existing meta tag. Adding a second declaration, or leaving
  // windows-1252 over UTF-8 bytes, would make a browser misread the text.
  ASSERT_TRUE(WritePageFile(*doc, path, prompter));
  EXPECT_EQ(TestEnvironment::ReadFile(path),
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
            "<body>Caf\xC3\xA9&nbsp;!</body></html>");

  // A page that declares nothing gets the declaration at the top of its head.
  Document bare = Document::Parse("<title>t</title><p>x</p>");
  ASSERT_TRUE(WritePageFile(bare, path, prompter));
  EXPECT_EQ(TestEnvironment::ReadFile(path),
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>t</title>"
            "</head><body><p>x</p></body></html>");
  EXPECT_TRUE(prompter.shown.empty());
}

TEST(PageFileTest, BadFilesGiveAMessageAndNoDocument) {
  TestEnvironment env;
  auto picture = env.Root() / "photo.htm";
  // The file has a page's name but begins with the bytes of a JPEG, so it is the content that
  // decides. The length is given because of the zeros inside.
  TestEnvironment::WriteFile(picture, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
  RecordingPrompter prompter;
  EXPECT_FALSE(ReadPageFile(picture, prompter));
  EXPECT_FALSE(ReadPageFile(env.Root() / "missing.htm", prompter));
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[0].text, "Error: The file is not an HTML page : " + picture.string());
  EXPECT_EQ(prompter.shown[1].text, "Error: Unable to open : " + (env.Root() / "missing.htm").string());

  Document doc = Document::Parse("<p>x</p>");
  // The parent folder does not exist, so the file cannot be created; the writer reports this and
  // does not make the folder.
  auto unwritable = env.Root() / "no-such-folder" / "page.htm";
  EXPECT_FALSE(WritePageFile(doc, unwritable, prompter));
  EXPECT_EQ(prompter.shown.back().text, "Error: Unable to save file to " + unwritable.string());
}

// Parsing time grows with the square of the nesting, so a page nested deeper than the
// limit is refused before it is parsed; pages of ordinary depth, with unclosed p, li
// and td that do not nest, still open.
TEST(PageFileTest, DeeplyNestedPagesAreRefusedBeforeParsing) {
  TestEnvironment env;
  // Repeats the opening text, puts an x in the middle and repeats the closing text. An empty
  // closing text leaves the elements open, which is how the unclosed cases are made.
  auto nested = [](const std::string& open, const std::string& close, std::size_t levels) {
    std::string html = "<html><body>";
    for (std::size_t i = 0; i < levels; ++i) html += open;
    html += "x";
    for (std::size_t i = 0; i < levels; ++i) html += close;
    return html + "</body></html>";
  };
  struct Case {
    const char* name;
    std::string html;
    bool opens;
  };
  // html and body take two levels themselves, so kMaxPageDepth - 2 divs reach the limit exactly
  // and still open. Tags inside a script or a comment are text and must not be counted, but
  // counting has to resume after a closing </SCRIPT> in capitals. Void elements such as br and img
  // open no level.
  const Case cases[] = {
      {"divs at the limit", nested("<div>", "</div>", kMaxPageDepth - 2), true},
      {"divs past the limit", nested("<div>", "</div>", kMaxPageDepth + 1), false},
      {"a hundred thousand unclosed fonts", nested("<font size=\"2\">", "", 100'000), false},
      {"tables nesting through their cells", nested("<table><tr><td>", "</td></tr></table>", 5000), false},
      {"unclosed paragraphs and items", nested("<p>one<li>two<td>three", "", 20'000), true},
      {"tags in a script and a comment",
       "<html><body><script>" + nested("<div>", "", 5000) + "</script><!--" + nested("<b>", "", 5000) +
           "--><p>x</p></body></html>",
       true},
      {"deep after a script closed in capitals", "<SCRIPT>x</SCRIPT>" + nested("<div>", "", kMaxPageDepth + 1), false},
      {"self-closing and void elements", nested("<span/><br><img src=\"a.jpg\">", "", 20'000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = env.Root() / "deep.htm";
    TestEnvironment::WriteFile(path, c.html);
    RecordingPrompter prompter;
    EXPECT_EQ(ReadPageFile(path, prompter).has_value(), c.opens);
    if (c.opens) {
      EXPECT_TRUE(prompter.shown.empty());
    } else {
      // A refused page gives exactly one message, and it names the nesting, so a refusal for any
      // other reason fails here.
      ASSERT_EQ(prompter.shown.size(), 1u);
      EXPECT_EQ(prompter.shown[0].text, "Error: The page " + path.string() + " nests its elements too deeply to be opened.");
    }
  }
}

TEST(PageFileTest, TwentyMegabytePageLoads) {
  TestEnvironment env;
  std::string caption(400, 'w');
  std::string row = "<tr><td BFW=\"100\">" + caption + " &amp; more</td><td><img BFID=\"UI\" src=\"./p/a.jpg\"></td></tr>\n";
  std::string html = "<html><body><table>";
  std::size_t rows = 0;
  // Each row is 480 bytes, so this makes nearly 44,000 rows and passes 20 MB by less than one row.
  // The count is kept because each row holds one img, which lets the last check prove that no row
  // was lost in parsing.
  for (; html.size() < 20u * 1024 * 1024; ++rows) html += row;
  html += "</table></body></html>";
  auto path = env.Root() / "big.htm";
  TestEnvironment::WriteFile(path, html);
  RecordingPrompter prompter;
  auto doc = ReadPageFile(path, prompter);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_EQ(doc->ElementsByTag("img").size(), rows);
}

// What a page names from its own folder it may take in; from elsewhere only pictures,
// however the path gets there (a link to a file, a linked folder, ".."). One rule judges
// many files, with the folders it has resolved, as one call per file does.
TEST(PageFileRuleTest, TakesTheFoldersFilesAndOnlyPicturesFromElsewhere) {
  TestEnvironment env;
  const fs::path shop = env.Root() / "shop";
  const fs::path outside = env.Root() / "private";
  fs::create_directories(shop / "page");
  fs::create_directories(outside);
  // Text under a picture's name: inside the page's own folder the content does not matter, so it
  // may be taken.
  TestEnvironment::WriteFile(shop / "page" / "notes.jpg", "the page's own, whatever it holds");
  TestEnvironment::WriteFile(outside / "secret.txt", "not for the web");
  test::WriteBytes(outside / "photo.jpg", test::JpegBytes(test::PatternImage(8, 8)));
  TestEnvironment::WriteFile(outside / "anim.gif", "GIF89a and the rest");
  // The link lies in the page's folder and is called .jpg, but it leads to a text file outside.
  // Neither its place nor its name may count, only the file it ends at.
  fs::create_symlink(outside / "secret.txt", shop / "page" / "linked.jpg");
  fs::create_symlink(outside / "photo.jpg", shop / "page" / "linked-photo.jpg");
  fs::create_directory_symlink(outside, shop / "door");
  // "door" is a link to the private folder, so door/secret.txt is judged as private/secret.txt and
  // refused, while door/photo.jpg is a real picture and taken. A missing file in the page's own
  // folder is allowed too. The door/secret.txt case comes again at the end, when the rule has
  // already resolved that folder, and must get the same answer.
  const struct {
    fs::path file;
    bool taken;
  } cases[] = {
      {shop / "page" / "notes.jpg", true},
      {shop / "./page/notes.jpg", true},
      {shop / "page" / "linked.jpg", false},
      {shop / "page" / "linked-photo.jpg", true},
      {shop / "door" / "secret.txt", false},
      {shop / "door" / "photo.jpg", true},
      {shop / "page" / ".." / ".." / "private" / "secret.txt", false},
      {outside / "secret.txt", false},
      {outside / "anim.gif", true},
      {shop / "page" / "missing.jpg", true},
      {shop / "door" / "secret.txt", false},
  };
  // One rule object serves the whole loop, so an answer kept from an earlier file would show up as
  // a wrong result for a later one. The free function is asked about the same file each time and
  // must agree.
  const PageFileRule rule(shop);
  for (const auto& c : cases) {
    EXPECT_EQ(rule.MayTake(c.file), c.taken) << c.file;
    EXPECT_EQ(MayTakeIntoPage(c.file, shop), c.taken) << c.file;
  }
}

} // namespace
} // namespace brimfold::page
