/*
 * Checks the text rules behind publishing without a server: reading listing lines and dates,
 * judging and choosing names, wording questions, and turning typed servers, ports and folders into
 * usable values. Nearly every test passes literal input to a free function and compares the whole
 * result, so user-visible wording and spacing are pinned exactly. The tests share no state of
 * their own. Where the process time zone or a user's answer matters, a scoped helper or a scripted
 * callback supplies it inside the test.
 */
#include "publish/BookmarkRules.h"
#include "publish/FtpBrowserRules.h"
#include "publish/FtpComponent.h"
#include "publish/FtpListing.h"
#include "publish/WebFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>

namespace brimfold {
namespace {

// Sets TZ for one test and restores it after.
class ScopedTimeZone {
public:
  // The old value is copied into a string because the pointer from getenv may stop being valid
  // once setenv changes the variable. The C library's time functions pick up the new zone through
  // tzset.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ"))
      m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that was unset before has to be unset again, since an empty TZ is not the same as
  // none.
  ~ScopedTimeZone() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  // Empty when TZ was not set at construction.
  std::optional<std::string> m_old;
};

struct ListingCase {
  // Becomes the end of the test's name, so GoogleTest needs it unique and made of letters, digits
  // or underscores.
  const char* label;
  const char* line;
  bool mlsd;
  // No value means the line must yield no item, as for totals, the current and parent folders, and
  // text in no known format.
  std::optional<FtpListingItem> expected;
};

class ListingLines : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingLines, ParseAsExpected) {
  const auto& c = GetParam();
  auto item = c.mlsd ? ParseMlsdLine(c.line) : ParseListLine(c.line);
  EXPECT_EQ(item, c.expected) << c.line;
}

using T = FtpItemType;
// MLSD facts may come in either order, and the name starts after the space that ends them, so "my
// photo.jpg" keeps its own space and loses the trailing carriage return. A missing size reads as 0
// and a missing date as empty. In the other format the date's columns are joined by single spaces
// ("Dec 13  2004" gives "Dec 13 2004"), and a link's name stops before the arrow.
INSTANTIATE_TEST_SUITE_P(
    Formats, ListingLines,
    ::testing::Values(
        ListingCase{"MlsdFile", "modify=20040105103000;perm=r;size=1234;type=file; my photo.jpg\r", true,
                    FtpListingItem{"my photo.jpg", "20040105103000", 1234, T::File}},
        ListingCase{"MlsdFolder", "type=dir;modify=20040105103000; shop", true,
                    FtpListingItem{"shop", "20040105103000", 0, T::Folder}},
        ListingCase{"MlsdLink", "type=OS.unix=slink:/x;size=3; link", true, FtpListingItem{"link", "", 3, T::Link}},
        ListingCase{"MlsdCurrentFolderSkipped", "type=cdir;modify=1; /www", true, std::nullopt},
        ListingCase{"MlsdParentSkipped", "type=pdir;modify=1; ..", true, std::nullopt},
        ListingCase{"UnixFile", "-rw-r--r--   1 owner group     1234 Jan 05 10:30 my photo.jpg", false,
                    FtpListingItem{"my photo.jpg", "Jan 05 10:30", 1234, T::File}},
        ListingCase{"UnixFolder", "drwxr-xr-x 2 owner group 4096 Dec 13  2004 shop", false,
                    FtpListingItem{"shop", "Dec 13 2004", 4096, T::Folder}},
        ListingCase{"UnixLink", "lrwxrwxrwx 1 o g 7 Jan 05 10:30 www -> htdocs", false,
                    FtpListingItem{"www", "Jan 05 10:30", 7, T::Link}},
        ListingCase{"UnixTotal", "total 12", false, std::nullopt},
        ListingCase{"DosFolder", "01-05-04  10:30AM       <DIR>          shop", false,
                    FtpListingItem{"shop", "01-05-04 10:30AM", 0, T::Folder}},
        ListingCase{"DosFile", "01-05-2004  10:30PM            1234 my photo.jpg", false,
                    FtpListingItem{"my photo.jpg", "01-05-2004 10:30PM", 1234, T::File}},
        ListingCase{"Garbage", "hello", false, std::nullopt}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(RemoteNames, OnlyPlainNamesAreSafe) {
  // Separators and control characters are refused anywhere in a name, but dots only when they are
  // the whole name: ".." fails while "..hidden" and "a..b" pass.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "tab\there", "bell\x07", "del\x7f"})
    EXPECT_FALSE(IsSafeRemoteName(bad)) << bad;
  for (const char* good : {"photo.jpg", "my photo.jpg", "..hidden", "a..b", ".htaccess"})
    EXPECT_TRUE(IsSafeRemoteName(good)) << good;
}

TEST(ServerNames, SchemeChoosesTheProtocol) {
  EXPECT_EQ(ParseServerName("ftp.example.com").protocol, FtpProtocol::Ftp);
  EXPECT_EQ(ParseServerName("ftps://ftp.example.com").protocol, FtpProtocol::Ftps);
  // The scheme is matched without regard to case, and the closing slash does not become part of
  // the host.
  EXPECT_EQ(ParseServerName("FTPS://ftp.example.com/").host, "ftp.example.com");
  EXPECT_EQ(ParseServerName("sftp://10.0.0.1").protocol, FtpProtocol::Sftp);
  EXPECT_EQ(ParseServerName("http://x").protocol, FtpProtocol::Unknown);
}

TEST(BrowserNames, NewAndRenamedNamesArePlainNames) {
  for (const char* good : {"pics", "my pics", ".htaccess", "a..b"})
    EXPECT_EQ(ItemNameProblem(good), std::nullopt) << good;
  // The expected texts are compared in full, so rewording a message means changing it here too. A
  // name of nothing but spaces gets the same message as an empty one.
  const std::pair<const char*, const char*> bad[] = {
      {"", "Error: Please type a name."},
      {"  ", "Error: Please type a name."},
      {".", "Error: \".\" cannot be used as a name."},
      {"..", "Error: \"..\" cannot be used as a name."},
      {"a/b", "Error: A name cannot contain / or \\."},
      {"a\\b", "Error: A name cannot contain / or \\."},
      {"a\nb", "Error: A name cannot contain control characters."},
  };
  for (const auto& [name, message] : bad)
    EXPECT_EQ(ItemNameProblem(name), std::optional<std::string>(message)) << name;
}

// Counting starts at 2. With "a.jpg" and "a (2).jpg" both taken, the result is "a (3).jpg". Only
// the last dot starts an extension, so "v1.tar.gz" becomes "v1.tar (2).gz".
TEST(BrowserNames, FreeNameCountsUpBeforeTheExtension) {
  const std::set<std::string> taken{"a.jpg", "a (2).jpg", "pics", ".htaccess", "v1.tar.gz"};
  auto isTaken = [&taken](const std::string& name) { return taken.count(name) > 0; };
  struct Case {
    const char* name;
    bool folder;
    const char* expected;
  } cases[] = {
      {"b.jpg", false, "b.jpg"},            // not taken: itself
      {"a.jpg", false, "a (3).jpg"},        // the next free number
      {"pics", true, "pics (2)"},
      {".htaccess", false, ".htaccess (2)"}, // a leading dot is no extension
      {"v1.tar.gz", false, "v1.tar (2).gz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FreeName(c.name, c.folder, isTaken), c.expected) << c.name;
}

TEST(BrowserNames, DeleteQuestionNamesWhatGoes) {
  EXPECT_EQ(DeleteQuestion({"\\pics"}, {"\\index.html"}),
            "These will be removed from the server:\n  /pics  (folder, with everything in it)\n  /index.html"
            "\nContinue?");
  // Twelve files, f0 to f11, go over the limit of ten listed names: f9 is the last one shown, and
  // the other two are summed up as "and 2 more".
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i)
    many.push_back("\\f" + std::to_string(i));
  const std::string text = DeleteQuestion({}, many);
  EXPECT_NE(text.find("/f9\n"), std::string::npos);
  EXPECT_EQ(text.find("/f10"), std::string::npos);
  EXPECT_NE(text.find("and 2 more"), std::string::npos);
}

TEST(BrowserNames, ForAllAnswersTheRestWithoutAsking) {
  std::vector<OverwriteChoice> answers = {{OverwriteAnswer::Skip, false}, {OverwriteAnswer::Rename, true}};
  std::vector<std::string> asked;
  // The question is stored before the answer is picked, so the first call reads index 0. A third
  // question would make at() throw, which is how an unwanted prompt would show up.
  OverwriteRule rule([&](const std::string& text, const std::string& renamed) {
    asked.push_back(text + " [" + renamed + "]");
    return answers.at(asked.size() - 1);
  });
  EXPECT_EQ(rule.Decide("a.jpg", false, "\\pics", true, "a (2).jpg"), OverwriteAnswer::Skip);
  EXPECT_EQ(rule.Decide("b", true, "/home/jo", false, "b (2)"), OverwriteAnswer::Rename);
  // The second answer was given for all, so this call returns Rename without a prompt, although
  // the earlier item was a folder on the local side and this is a file on the server.
  EXPECT_EQ(rule.Decide("c.jpg", false, "\\pics", true, "c (2).jpg"), OverwriteAnswer::Rename);
  EXPECT_EQ(asked, (std::vector<std::string>{"The file \"a.jpg\" already exists in /pics on the server. [a (2).jpg]",
                                             "The folder \"b\" already exists in /home/jo.\nOverwriting replaces the "
                                             "files in it that have the same names. [b (2)]"}));

  // A prompter without the three choices asks Yes (overwrite) or No (skip).
  struct YesPrompter : Prompter {
    void Message(const std::string&, MessageIcon) override {}
    Answer Ask(const std::string& text, AskButtons) override {
      asked = text;
      return Answer::Yes;
    }
    std::string asked;
  } yes;
  EXPECT_EQ(OverwriteRule(AskThroughPrompter(yes)).Decide("a.jpg", false, "\\", true, "a (2).jpg"),
            OverwriteAnswer::Overwrite);
  EXPECT_EQ(yes.asked, "The file \"a.jpg\" already exists in / on the server.\nOverwrite it?");
}

TEST(BookmarkPorts, ParsedAndDefaultedByProtocol) {
  EXPECT_EQ(ParsePort("2222"), 2222);
  // A port is 1 to 65535 written in digits alone; a leading space, a sign or a trailing letter
  // makes it no port at all.
  for (const char* bad : {"", "0", "65536", "21a", " 21", "-1"})
    EXPECT_EQ(ParsePort(bad), std::nullopt) << bad;
  EXPECT_EQ(DefaultPort("ftp.example.net"), 21);
  EXPECT_EQ(DefaultPort("ftps://ftp.example.net"), 21);
  EXPECT_EQ(DefaultPort("sftp://ssh.example.net"), 22);
  EXPECT_EQ(DefaultPort("sftp://"), 22);
}

// The command matches in either case and is written back in capitals. Seven password letters
// become eight stars, so the mask does not give the length away. PASV shares its first three
// letters and must stay readable.
TEST(SessionLog, PasswordCommandIsMasked) {
  EXPECT_EQ(MaskPasswordLine("PASS hunter2"), "PASS ********");
  EXPECT_EQ(MaskPasswordLine("pass hunter2"), "PASS ********");
  EXPECT_EQ(MaskPasswordLine("PASV"), "PASV");
  EXPECT_EQ(MaskPasswordLine("USER seller"), "USER seller");
}

TEST(WebFolder, SanitizeReplacesEveryListedCharacter) {
  // The 27 listed characters, the leading space among them, each become one underscore, while the
  // backslash, hyphen and dot stay.
  EXPECT_EQ(SanitizeFolderName(" ~!@#$%^&*()=+{}[]><,'?:;`\"a\\b-c.d"), std::string(27, '_') + "a\\b-c.d");
}

TEST(WebFolder, DialogRules) {
  EXPECT_EQ(CleanTypedSubFolder("my shop/2004"), "my_shop\\2004");
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/www"), CleanTypedSubFolder("my shop/2004")), "\\www\\my_shop\\2004");
  // A root of "/" cleans to a lone backslash, and joining must not double it.
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/"), CleanTypedSubFolder("shop")), "\\shop");
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/www/"), ""), "\\www");
  EXPECT_EQ(CleanLocationRoot("/"), "\\");
  // Leading separators go and the tab disappears, but the space after the last separator remains
  // as an underscore. The proposed folder below keeps its inner space instead.
  EXPECT_EQ(CleanTypedSubFolder("/\\shop\\ \t"), "shop\\_");
  EXPECT_EQ(CleanProposedSubFolder("  \\my shop/2004 \n"), "my shop\\2004");
}

TEST(ListingDates, ReadAsYearMonthDayAndTime) {
  // Fixes the zone for the whole test so that the expected hours do not depend on the machine
  // running it.
  ScopedTimeZone utc("UTC");
  struct Case {
    const char* given;
    const char* shown;
  };
  // Fractions of a second are dropped, a two-digit 26 means 2026, and 12:05AM is 00:05. Text that
  // cannot be read as a date comes back unchanged.
  for (const Case& c : {Case{"20261215134800", "2026-12-15 13:48"}, Case{"20261215134800.123", "2026-12-15 13:48"},
                        Case{"Dec 15 2025", "2025-12-15 00:00"}, Case{"12-15-26 01:48PM", "2026-12-15 13:48"},
                        Case{"12-15-2026 12:05AM", "2026-12-15 00:05"}, Case{"yesterday", "yesterday"},
                        Case{"Foo 15 13:48", "Foo 15 13:48"}})
    EXPECT_EQ(ListingDateText(c.given), c.shown) << c.given;
  // Without a year: within the last twelve months.
  std::string recent = ListingDateText("Jan 01 00:00");
  // The year depends on today's date, so only the rest is compared.
  EXPECT_TRUE(recent.ends_with("-01-01 00:00")) << recent;
}

} // namespace
} // namespace brimfold
