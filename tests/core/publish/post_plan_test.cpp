// What a quick post sends, decided without a server: the page's own files, and
// which of them the server still has as they were sent.
#include "TestEnvironment.h"

#include "publish/PostPlan.h"
#include "publish/UploadList.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

TEST(PostPlan, OnlyThePagesOwnFilesOfWebKindsArePublished) {
  TestEnvironment env;
  const fs::path folder = env.Root() / "pages";
  const fs::path page = folder / "lamp.htm";
  TestEnvironment::WriteFile(page, "<html></html>");
  TestEnvironment::WriteFile(folder / "lamp" / "a.jpg", "a");
  TestEnvironment::WriteFile(folder / "lamp" / "a.htm", "enlarged");
  TestEnvironment::WriteFile(folder / "logo.png", "logo");
  TestEnvironment::WriteFile(folder / "notes.txt", "notes");
  TestEnvironment::WriteFile(env.Root() / "private" / "id_secret.jpg", "secret");
  // The link itself lies in the picture folder but its target does not. It must be refused, so
  // comparing path text alone would not be enough.
  fs::create_symlink(env.Root() / "private" / "id_secret.jpg", folder / "lamp" / "linked.jpg");
  const std::string outside = (env.Root() / "private" / "id_secret.jpg").string();

  // Eight references go in: three are accepted and four refused with a reason. The missing
  // gone.jpg appears in neither list.
  const PageFiles own = SelectOwnFiles({"./lamp/a.jpg", "lamp/a.htm", "logo.png", "notes.txt", "../private/id_secret.jpg",
                                        outside, "./lamp/linked.jpg", "./lamp/gone.jpg"},
                                       page);
  std::vector<std::string> names;
  for (const auto& [name, path] : own.files)
    names.push_back(name + " " + fs::path(path).lexically_relative(folder).string());
  // Sorted so that the comparison does not depend on the order in which the files are kept. The
  // refused list below is compared unsorted and follows the order of the references.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.htm lamp/a.htm", "a.jpg lamp/a.jpg", "logo.png logo.png"}));
  const std::string outsideWhy = "not sent, as it is not inside the page's folder or its picture folder";
  EXPECT_EQ(own.refused, (std::vector<RefusedFile>{{"notes.txt", "not sent, as it is not a picture or a page"},
                                                   {"../private/id_secret.jpg", outsideWhy},
                                                   {outside, outsideWhy},
                                                   {"./lamp/linked.jpg", outsideWhy}}));

  // The plan sends them all, the page last, into its picture folder named as the page names it.
  const PostPlan plan = PlanPost(page.string(), own, {});
  // The three accepted files plus the page itself.
  ASSERT_EQ(plan.files.size(), 4u);
  EXPECT_EQ(plan.files.back().key, "lamp.htm");
  EXPECT_EQ(plan.files.front().key.substr(0, 5), "lamp/");
  EXPECT_EQ(plan.refused, own.refused);
  // The folder name is the page's file name without its extension, with the space kept.
  EXPECT_EQ(PictureFolderName((folder / "Red Lamp.htm").string()), "Red Lamp");
}

TEST(PostPlan, TheServerListingDecidesWhatIsSentAgain) {
  TestEnvironment env;
  const fs::path page = env.Root() / "lamp.htm";
  TestEnvironment::WriteFile(page, "<html></html>");
  TestEnvironment::WriteFile(env.Root() / "lamp" / "a.jpg", "picture a");
  PageFiles own;
  own.files.SetAt("a.jpg", (env.Root() / "lamp" / "a.jpg").string());
  const PostPlan fresh = PlanPost(page.string(), own, {});
  // The page comes last in a plan, so index 0 is the picture. Its stamp is taken from a real plan
  // because the cases below need the value the code computes for this file.
  const FileStamp picture = fresh.files[0].stamp;
  // A record pairs the stamp of the local file as it was sent with the date the server then gave
  // it. The listing entry below has the same size and date, so together they describe an untouched
  // file.
  const PublishedFiles::Files sent{{"lamp/a.jpg", {picture, "20270102101500"}}};
  const ServerEntry there{picture.size, "20270102101500"};

  struct Case {
    const char* name;
    PublishedFiles::Files record;
    // No value means that no listing was available, while an empty listing means the server has
    // none of the files. Both lead to sending.
    std::optional<ServerListing> listing;
    bool everything;
    // The picture is left out only when its stamp matches the record and the server still lists it
    // with the same size and no conflicting date. A date missing on either side is not a conflict,
    // so the size decides alone. Asking for everything overrides a full match.
    bool sent;
  } cases[] = {
      {"as it was sent", sent, ServerListing{{"lamp/a.jpg", there}}, false, false},
      {"never sent there", {}, ServerListing{{"lamp/a.jpg", there}}, false, true},
      {"changed here", {{"lamp/a.jpg", {{picture.size, "other"}, there.date}}}, ServerListing{{"lamp/a.jpg", there}},
       false, true},
      {"gone from the server", sent, ServerListing{}, false, true},
      {"another size there", sent, ServerListing{{"lamp/a.jpg", {picture.size + 1, there.date}}}, false, true},
      {"written since, by someone", sent, ServerListing{{"lamp/a.jpg", {picture.size, "20270105090000"}}}, false,
       true},
      {"a server without dates", sent, ServerListing{{"lamp/a.jpg", {picture.size, ""}}}, false, false},
      {"recorded without a date", {{"lamp/a.jpg", {picture, ""}}}, ServerListing{{"lamp/a.jpg", there}}, false, false},
      {"no listing to go by", sent, std::nullopt, false, true},
      {"everything asked for", sent, ServerListing{{"lamp/a.jpg", there}}, true, true},
  };
  for (const Case& c : cases) {
    // DecideSends writes its decisions into the plan, so each case starts from a new one.
    PostPlan plan = PlanPost(page.string(), own, c.record);
    DecideSends(plan, c.record, c.listing, c.everything);
    EXPECT_EQ(plan.files[0].queued, c.sent) << c.name;
    // The page is in the plan too but has no record in these cases, so the count covers the
    // picture alone: 1 when it is skipped, 0 when it is sent.
    EXPECT_EQ(plan.unchanged, c.sent ? 0u : 1u) << c.name;
  }
}

TEST(PostPlan, PicturesTheLastPostPutThereAndThePageNoLongerUsesAreOffered) {
  TestEnvironment env;
  const fs::path page = env.Root() / "lamp.htm";
  TestEnvironment::WriteFile(page, "<html></html>");
  // Of the four recorded keys only "lamp/old.jpg" is offered, and without its folder. The page
  // itself is not a leftover picture, "other/x.jpg" lies outside this page's picture folder, and
  // "lamp/../y.jpg" begins with the right folder but climbs out of it.
  const PublishedFiles::Files before{{"lamp.htm", {}}, {"lamp/old.jpg", {}}, {"other/x.jpg", {}}, {"lamp/../y.jpg", {}}};
  EXPECT_EQ(PlanPost(page.string(), {}, before).unused, std::vector<std::string>{"old.jpg"});
}

TEST(UploadListLines, AnyPathReadsBackAndOldLinesStillRead) {
  struct Case {
    std::string page;
    std::string address;
  } cases[] = {{"/home/me/lamp.htm", "http://example.com/shop"},
               {"/home/me/we\"ird/pa\"ge.htm", "http://example.com/shop"},
               {"/home/me/two\nlines.htm", "https://example.com/~me"},
               {"/home/me/Red Lamp.htm", "http://example.com/empty box"}};
  for (const Case& c : cases) {
    const std::string line = FormatUploadLine(c.page, c.address);
    // The list holds one entry per line, so a line break inside a path has to be written in
    // another form and restored on reading.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(ParseUploadLine(line), (std::pair{c.page, c.address})) << line;
  }
  // Lines of the format before: the path as it is between the quotes.
  EXPECT_EQ(ParseUploadLine("\"/home/me/lamp.htm\" \"http://example.com/shop\""),
            (std::pair<std::string, std::string>{"/home/me/lamp.htm", "http://example.com/shop"}));
  // Older lines hold quotes inside the path unescaped, so the first inner quote cannot be taken as
  // the end of the path. The carriage return at the end is dropped.
  EXPECT_EQ(ParseUploadLine("\"/home/me/we\"ird/pa\"ge.htm\" \"http://example.com/shop\"\r"),
            (std::pair<std::string, std::string>{"/home/me/we\"ird/pa\"ge.htm", "http://example.com/shop"}));
  // Two quoted parts with no space between them are refused as well.
  for (const char* bad : {"", "no quotes", "\"only one\"", "\"a\"\"b\""})
    EXPECT_FALSE(ParseUploadLine(bad)) << bad;
}

TEST(UploadListLines, ANewAddressGoesOnTopAndTheFileStaysBounded) {
  TestEnvironment env;
  const fs::path file = env.Root() / "UploadList.txt";
  std::string old;
  // 1200 entries are more than the list keeps, so the next recording has to shorten the file.
  for (int i = 0; i < 1200; ++i)
    old += FormatUploadLine("/p" + std::to_string(i) + ".htm", "http://example.com") + "\n";
  TestEnvironment::WriteFile(file, old);
  const UploadList list(file);
  ASSERT_TRUE(list.Record("/p5.htm", "http://example.com/new"));
  EXPECT_EQ(list.AddressOf("/p5.htm"), "http://example.com/new");
  // Another page's entry near the top survives the shortening with its address unchanged.
  EXPECT_EQ(list.AddressOf("/p6.htm"), "http://example.com");
  const std::string now = TestEnvironment::ReadFile(file);
  // The new line plus 1000 of the older ones. Counting line breaks works because each entry ends
  // with one.
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 1001);
  // The same address again changes nothing.
  ASSERT_TRUE(list.Record("/p5.htm", "http://example.com/new"));
  // Recording an address the page already has still reports success, but the file must stay the
  // same byte for byte, so repeated posts do not make it grow.
  EXPECT_EQ(TestEnvironment::ReadFile(file), now);
}

} // namespace
} // namespace brimfold
