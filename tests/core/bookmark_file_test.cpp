/*
 * Checks the one-line text form in which a bookmark is stored and the rules that make a record fit
 * for it. A line has six quoted texts followed by six bare words: server, login, password, port,
 * login type and manual-edit flag. ReadBookmarkLine returns either the record or a text saying
 * what is wrong. On the writing side NormalizeBookmark tidies a record and CheckStorable finds
 * values that would not survive the line, such as a space in a bare word or a quote in a quoted
 * text.
 */
#include "publish/BookmarkFile.h"
#include "publish/BookmarkRules.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace brimfold {
namespace {

// The support page and the information are left empty on purpose, as empty texts have a written
// form of their own.
ServerBookmark Sample() {
  ServerBookmark b;
  b.name = "My shop";
  b.provider = "USER_DEFINED_BOOKMARK";
  b.server = "ftp.example.net";
  b.login = "jo";
  b.password = "0123456789ABCDEF";
  b.serverFolder = "/www";
  b.webFolder = "https://www.example.net/jo";
  b.port = 2121;
  b.normalLogin = 0;
  b.needsManualEdit = 1;
  return b;
}

TEST(BookmarkFile, WritesTheLineFormatWithAQuotedSpaceForEmptyTexts) {
  EXPECT_EQ(FormatBookmarkLine(Sample()),
            "\"My shop\" \"USER_DEFINED_BOOKMARK\" \"/www\" \"https://www.example.net/jo\" \" \" "
            "\" \" ftp.example.net jo 0123456789ABCDEF 2121 0 1\n");
}

TEST(BookmarkFile, ReadsBackWhatItWrites) {
  ServerBookmark b = Sample();
  std::string line = FormatBookmarkLine(b);
  // Cuts off the final line feed. The second read below passes the line with it, and both ways
  // must give the same record.
  auto read = ReadBookmarkLine(line.substr(0, line.size() - 1));
  // The text after << is evaluated only if the check fails. On success std::get<std::string> would
  // throw, because the variant then holds the record.
  ASSERT_TRUE(std::holds_alternative<ServerBookmark>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<ServerBookmark>(read), b); // empty support page and information read back empty

  b.supportPage = "http://help.example.net/a, b";
  b.extraInfo = "Switch the web space on first, then upload.";
  line = FormatBookmarkLine(b);
  EXPECT_EQ(std::get<ServerBookmark>(ReadBookmarkLine(line)), b);
}

TEST(BookmarkFile, ReadsHandEditedLinesByTheReadingRule) {
  // Text between quoted fields is skipped, CR LF ends are white space, the login
  // type is 1 only for exactly 1, any non-zero manual-edit flag is 1.
  auto read = ReadBookmarkLine("\"A\"x\"P\" \"/f\"  \"http://w\"\t\"s  \" \"i \" srv lg AB 21 2 7\r");
  ASSERT_TRUE(std::holds_alternative<ServerBookmark>(read)) << std::get<std::string>(read);
  const auto& b = std::get<ServerBookmark>(read);
  EXPECT_EQ(b.name, "A");
  EXPECT_EQ(b.provider, "P");
  // Blanks before the closing quote are dropped. The same rule turns the quoted space written for
  // an empty text back into an empty one.
  EXPECT_EQ(b.supportPage, "s");
  EXPECT_EQ(b.extraInfo, "i");
  EXPECT_EQ(b.password, "AB");
  EXPECT_EQ(b.normalLogin, 0);
  EXPECT_EQ(b.needsManualEdit, 1);
}

TEST(BookmarkFile, RefusesLinesItCannotReadWhole) {
  // The cases below depart from this line in one place each. It is read successfully first, so
  // that their refusal can be put down to that one change.
  const std::string good = "\"A\" \"P\" \"/\" \"http://w\" \" \" \" \" s l p 21 1 0";
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"missing quote", "\"A\" \"P\" \"/\" \"http://w\" \" \" s l p 21 1 0"},
      {"missing value", "\"A\" \"P\" \"/\" \"http://w\" \" \" \" \" s l p 21 1"},
      {"not a number", "\"A\" \"P\" \"/\" \"http://w\" \" \" \" \" s l p 21 x 0"},
      {"empty name", "\"\" \"P\" \"/\" \"http://w\" \" \" \" \" s l p 21 1 0"},
      {"word over 1023", "\"A\" \"P\" \"/\" \"http://w\" \" \" \" \" " + std::string(1024, 's') +
                             " l p 21 1 0"},
      {"line over 4095", "\"A\" \"P\" \"/\" \"http://w\" \" \" \"" + std::string(4096, 'i') +
                             "\" s l p 21 1 0"},
  };
  EXPECT_TRUE(std::holds_alternative<ServerBookmark>(ReadBookmarkLine(good)));
  for (const Case& c : cases)
    EXPECT_TRUE(std::holds_alternative<std::string>(ReadBookmarkLine(c.line))) << c.what;
  // The longest word that fits is still read.
  std::string longest = "\"A\" \"P\" \"/\" \"http://w\" \" \" \" \" " + std::string(1023, 's') + " l p 21 1 0";
  EXPECT_TRUE(std::holds_alternative<ServerBookmark>(ReadBookmarkLine(longest)));
}

TEST(BookmarkRules, NormalizesNamesAndFolders) {
  struct Case {
    std::string serverFolder, webFolder, wantServer, wantWeb;
  } cases[] = {
      {"www\\shop\\", "http://www.example.net/shop/", "/www/shop", "http://www.example.net/shop"},
      {"/", "http://w", "/", "http://w"},
      {"\\", "http://w", "/", "http://w"},
      {"", "http://w", "/", "http://w"},
      {"  \"/a\"  ", " https://w/\"x\" ", "/a", "https://w/x"},
  };
  for (const Case& c : cases) {
    ServerBookmark b;
    b.name = "  \"Shop\" ";
    b.server = " ftp.x ";
    b.login = " \"jo\"";
    b.serverFolder = c.serverFolder;
    b.webFolder = c.webFolder;
    NormalizeBookmark(b);
    EXPECT_EQ(b.name, "Shop");
    EXPECT_EQ(b.server, "ftp.x");
    EXPECT_EQ(b.login, "jo");
    EXPECT_EQ(b.serverFolder, c.wantServer) << c.serverFolder;
    EXPECT_EQ(b.webFolder, c.wantWeb) << c.webFolder;
  }
}

TEST(BookmarkRules, AcceptsHttpAndHttpsWebFoldersByTheSameRules) {
  // The scheme must be in small letters, have something after it and not be followed by a second
  // scheme, whichever of the two that is.
  struct Case {
    const char* address;
    bool valid;
  } cases[] = {
      {"http://www.example.net/shop", true},
      {"https://www.example.net/shop", true},
      {"http://", false},
      {"https://", false},
      {"HTTP://www.example.net", false},
      {"Https://www.example.net", false},
      {"http://http://www.example.net", false},
      {"https://https://www.example.net", false},
      {"http://https://www.example.net", false},
      {"www.example.net", false},
      {"", false},
      {"ftp://www.example.net", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidWebFolder(c.address), c.valid) << c.address;
}

TEST(BookmarkRules, RefusesRecordsTheFileCannotHold) {
  ServerBookmark ok = Sample();
  // An empty result means that the record can be stored.
  EXPECT_FALSE(CheckStorable(ok));
  // Captureless lambdas convert to a plain function pointer. In the last case the text has no word
  // limit of its own, but with 4000 characters the line comes to 4121 and passes the limit of
  // 4095, so the whole line is named and not one field.
  struct Case {
    const char* what;
    void (*change)(ServerBookmark&);
    BookmarkPart part;
  } cases[] = {
      {"space in login", [](ServerBookmark& b) { b.login = "jo smith"; }, BookmarkPart::Login},
      {"empty server", [](ServerBookmark& b) { b.server.clear(); }, BookmarkPart::Server},
      {"long server", [](ServerBookmark& b) { b.server = std::string(1024, 's'); }, BookmarkPart::Server},
      {"quote in support page", [](ServerBookmark& b) { b.supportPage = "a\"b"; }, BookmarkPart::SupportPage},
      {"long line", [](ServerBookmark& b) { b.extraInfo = std::string(4000, 'i'); }, BookmarkPart::WholeLine},
  };
  for (const Case& c : cases) {
    ServerBookmark b = Sample();
    c.change(b);
    auto problem = CheckStorable(b);
    // Has to stop the test here, because the next check reads through the optional.
    ASSERT_TRUE(problem) << c.what;
    EXPECT_EQ(problem->part, c.part) << c.what;
  }
  ServerBookmark b = Sample();
  b.login = "jo smith";
  EXPECT_EQ(CheckStorable(b)->message, "Error: The User name value cannot contain spaces, please re-enter.");
}

} // namespace
} // namespace brimfold
