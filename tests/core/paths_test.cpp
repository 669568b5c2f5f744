/*
 * Checks the path helpers by table: a file name is cut after the last slash or backslash, and page
 * addresses convert to paths and back without loss.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

namespace brimfold {
namespace {

TEST(PathsTest, FileNameOf) {
  EXPECT_EQ(FileNameOf("/home/u/page/photo.jpg"), "photo.jpg");
  EXPECT_EQ(FileNameOf("./page\\photo.jpg"), "photo.jpg");
  EXPECT_EQ(FileNameOf("photo.jpg"), "photo.jpg");
  EXPECT_EQ(FileNameOf("/home/u/"), "");
}

TEST(PathsTest, PageAddressToPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///home/u/My%20Page.htm", "/home/u/My Page.htm"},
      {"FILE:///home/u/a%25b%23c.htm", "/home/u/a%b#c.htm"},
      {"file://localhost/tmp/x.htm", "/tmp/x.htm"},
      {"file:///home/u/%C3%BCber.htm#top", "/home/u/über.htm"},
      {"file:///bad%zz%2", "/bad%zz%2"},
      {"/already/a%20path.htm", "/already/a%20path.htm"},
  };
  for (const auto& [address, path] : cases)
    EXPECT_EQ(PageAddressToPath(address), path) << address;
}

TEST(PathsTest, PathToPageAddressRoundTrips) {
  for (const char* path : {"/home/u/My Page (1).htm", "/tmp/a%b#c?d.htm", "/home/u/über/ß.htm"}) {
    std::string address = PathToPageAddress(path);
    EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
    EXPECT_EQ(address.find_first_of(" #?%", 8), address.find('%', 8)) << address;
    EXPECT_EQ(PageAddressToPath(address), path);
  }
}

} // namespace
} // namespace brimfold
