#include "publish/FtpComponent.h"
#include "publish/FtpListing.h"
#include "publish/WebFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace brimfold {
namespace {

// Sets TZ for one test and restores it after.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ"))
      m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> m_old;
};

struct ListingCase {
  const char* label;
  const char* line;
  bool mlsd;
  std::optional<FtpListingItem> expected;
};

class ListingLines : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingLines, ParseAsExpected) {
  const auto& c = GetParam();
  auto item = c.mlsd ? ParseMlsdLine(c.line) : ParseListLine(c.line);
  EXPECT_EQ(item, c.expected) << c.line;
}

using T = FtpItemType;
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
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "tab\there", "bell\x07", "del\x7f"})
    EXPECT_FALSE(IsSafeRemoteName(bad)) << bad;
  for (const char* good : {"photo.jpg", "my photo.jpg", "..hidden", "a..b", ".htaccess"})
    EXPECT_TRUE(IsSafeRemoteName(good)) << good;
}

TEST(ServerNames, SchemeChoosesTheProtocol) {
  EXPECT_EQ(ParseServerName("ftp.example.com").protocol, FtpProtocol::Ftp);
  EXPECT_EQ(ParseServerName("ftps://ftp.example.com").protocol, FtpProtocol::Ftps);
  EXPECT_EQ(ParseServerName("FTPS://ftp.example.com/").host, "ftp.example.com");
  EXPECT_EQ(ParseServerName("sftp://10.0.0.1").protocol, FtpProtocol::Sftp);
  EXPECT_EQ(ParseServerName("http://x").protocol, FtpProtocol::Unknown);
}

TEST(SessionLog, PasswordCommandIsMasked) {
  EXPECT_EQ(MaskPasswordLine("PASS hunter2"), "PASS ********");
  EXPECT_EQ(MaskPasswordLine("pass hunter2"), "PASS ********");
  EXPECT_EQ(MaskPasswordLine("PASV"), "PASV");
  EXPECT_EQ(MaskPasswordLine("USER seller"), "USER seller");
}

TEST(WebFolder, SanitizeReplacesEveryListedCharacter) {
  EXPECT_EQ(SanitizeFolderName(" ~!@#$%^&*()=+{}[]><,'?:;`\"a\\b-c.d"), std::string(27, '_') + "a\\b-c.d");
}

TEST(WebFolder, DialogRules) {
  EXPECT_EQ(CleanTypedSubFolder("my shop/2004"), "my_shop\\2004");
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/www"), CleanTypedSubFolder("my shop/2004")), "\\www\\my_shop\\2004");
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/"), CleanTypedSubFolder("shop")), "\\shop");
  EXPECT_EQ(LocationTarget(CleanLocationRoot("/www/"), ""), "\\www");
  EXPECT_EQ(CleanLocationRoot("/"), "\\");
  EXPECT_EQ(CleanTypedSubFolder("/\\shop\\ \t"), "shop\\_");
  EXPECT_EQ(CleanProposedSubFolder("  \\my shop/2004 \n"), "my shop\\2004");
}

TEST(ListingDates, ReadAsYearMonthDayAndTime) {
  ScopedTimeZone utc("UTC");
  struct Case {
    const char* given;
    const char* shown;
  };
  for (const Case& c : {Case{"20261215134800", "2026-12-15 13:48"}, Case{"20261215134800.123", "2026-12-15 13:48"},
                        Case{"Dec 15 2025", "2025-12-15 00:00"}, Case{"12-15-26 01:48PM", "2026-12-15 13:48"},
                        Case{"12-15-2026 12:05AM", "2026-12-15 00:05"}, Case{"yesterday", "yesterday"},
                        Case{"Foo 15 13:48", "Foo 15 13:48"}})
    EXPECT_EQ(ListingDateText(c.given), c.shown) << c.given;
  // Without a year: within the last twelve months.
  std::string recent = ListingDateText("Jan 01 00:00");
  EXPECT_TRUE(recent.ends_with("-01-01 00:00")) << recent;
}

} // namespace
} // namespace brimfold
