/*
 * Tests a map whose text keys match without regard to ASCII case and are handed back in lower
 * case. Writing under another spelling reaches the same entry.
 */
#include "base/NameToImage.h"

#include <gtest/gtest.h>

namespace brimfold {
namespace {

TEST(NameToImageTest, KeysIgnoreCaseAndAreHandedOutLowerCase) {
  JNameToImage<int> map;
  map.SetAt("photo.jpg", 1);
  ASSERT_NE(map.Lookup("PHOTO.JPG"), nullptr);
  EXPECT_EQ(*map.Lookup("PHOTO.JPG"), 1);
  EXPECT_EQ(map.LookupKey("Photo.JPG"), "photo.jpg");
  map.SetAt("PHOTO.jpg", 2);
  EXPECT_EQ(map.GetCount(), 1u);
  for (const auto& [key, value] : map) {
    EXPECT_EQ(key, "photo.jpg");
    EXPECT_EQ(value, 2);
  }
}

TEST(NameToImageTest, OnlyAsciiLettersAreFolded) {
  JNameToImage<int> map;
  // PFEL is folded to pfel but the bytes of Ä stay, so the spelling with ä is a different key.
  map["ÄPFEL.JPG"] = 3;
  EXPECT_EQ(map.LookupKey("ÄPFEL.jpg"), "Äpfel.jpg");
  EXPECT_EQ(map.Lookup("äpfel.jpg"), nullptr);
}

TEST(NameToImageTest, SubscriptCreatesAndRemoveReports) {
  JNameToImage<std::string> map;
  EXPECT_TRUE(map.IsEmpty());
  // The subscript creates an empty string first, then finds it again: x, then xy.
  map["A.jpg"] += "x";
  map["a.JPG"] += "y";
  EXPECT_EQ(*map.Lookup("a.jpg"), "xy");
  EXPECT_TRUE(map.RemoveKey("A.JPG"));
  EXPECT_FALSE(map.RemoveKey("a.jpg"));
  EXPECT_TRUE(map.IsEmpty());
  JNameSet names;
  names["One.jpg"];
  names["two.jpg"];
  EXPECT_TRUE(names.Contains("ONE.JPG"));
  names.RemoveAll();
  EXPECT_EQ(names.GetCount(), 0u);
}

} // namespace
} // namespace brimfold
