// brimfold-cli end to end: the built tool in its own process, real JPEG photos
// and a real FTP server on loopback.
#include "FtpTestServer.h"
#include "SshTestServer.h"
#include "PhonePictures.h"
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "base/PageLock.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "base/TempFolder.h"
#include "base/Version.h"
#include "images/ImageRecord.h"

#include "images/ImageDecoder.h"
#include "base/AsciiCase.h"
#include "document/CorePageHost.h"
#include "document/DocManager.h"
#include "document/EditSession.h"
#include "document/FileDialogHost.h"
#include "document/ShowloomDoc.h"
#include "page/DownloadEstimate.h"
#include "tools/TemplateConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <pty.h>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brimfold {
namespace {
namespace fs = std::filesystem;
using test::TestEnvironment;

// The result of one run of the tool. The status is the exit status, or -1 when the process waited
// for was ended by a signal. A run through Cli keeps the two streams apart; a run through
// OnTerminal has both mixed in `out`, as a terminal shows them, and leaves `err` empty.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any argument. Nothing is special between single quotes except the quote
// itself, which is written as close, escaped quote, reopen: it's becomes 'it'\''s'. An empty
// argument becomes '' and so still reaches the tool as an argument, which the --alt "" case relies
// on.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Splits at line feeds. The last line feed ends a line and does not start another, so "a\nb\n"
// gives two elements and an empty text gives none; an empty line in the middle is kept. Tests that
// count lines rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// What a terminal was shown between redraws of the progress line: each element is one
// drawn line (an empty one where the line was cleared), messages included.
std::vector<std::string> Redraws(const std::string& terminal) {
  // Carriage return and the terminal's "erase to end of line": what the tool writes before it
  // draws its line anew. Text before the first of these is not part of the result.
  const std::string redraw = "\r\x1b[K";
  std::vector<std::string> lines;
  for (std::size_t at = terminal.find(redraw); at != std::string::npos;) {
    // Stepping over the marker first makes two markers in a row give an empty element, the sign of
    // a cleared line: marker, "ab", marker gives "ab" and "".
    at += redraw.size();
    const std::size_t next = terminal.find(redraw, at);
    // Without a further marker the count is npos, which takes the rest of the text.
    lines.push_back(terminal.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return lines;
}

// Every file and folder under `root` with its bytes ("name/" for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // Keyed by relative path, so two snapshots compare with == whatever order the folder is walked
  // in, and a copy of a folder equals its original. Names and bytes count, empty folders too;
  // times and permissions do not.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    files[entry.is_directory() ? name + "/" : name] = entry.is_directory() ? "" : TestEnvironment::ReadFile(entry.path());
  }
  return files;
}

// The picture slots of a page in document order as "UI photo1.jpg" / "PH placeholder.jpg";
// every picture a slot shows is in the page's picture folder.
std::vector<std::string> SlotsOf(const fs::path& page) {
  // Reads the slots from the saved file and not through the tool, so a test sees the page as it is
  // on disk. Placeholders are listed along with user pictures, and the order is that of the tags
  // in the file.
  const std::string html = TestEnvironment::ReadFile(page);
  std::vector<std::string> slots;
  // Matches a slot whose BFID comes first in the tag and whose address has the form ./folder/file.
  // Group 1 is the kind, group 2 the file name without its folder. Since [^>] cannot leave the
  // tag, the BFID of one picture is not paired with the address of the next.
  std::regex slot(R"re(<img BFID="(UI|PH)"[^>]*? src="\./[^/"]+/([^"]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), slot); it != std::sregex_iterator(); ++it) {
    slots.push_back((*it)[1].str() + " " + (*it)[2].str());
    // The picture folder has the page's name without its extension: shop.htm looks in shop. An
    // EXPECT and not an ASSERT, as an ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(fs::exists(page.parent_path() / page.stem() / (*it)[2].str())) << (*it)[2].str();
  }
  return slots;
}

// The shared ground of the tests: a private environment, a folder that the FTP server serves, a
// work folder for pages and five photos of 1024x768. The tool itself runs as a separate process
// through Cli or OnTerminal, so nothing passes from one command to the next but files. No server
// runs until StartServer is called.
class CliWorkflowTest : public ::testing::Test {
protected:
  CliWorkflowTest() {
    // The tool finds the install data beside itself, as a user runs it.
    env.Env().Set("BRIMFOLD_INSTALL", std::nullopt);
    // The bookmarks of these tests use /www as their server folder, so it has to exist before a
    // publish. The work folder is not made here: `new` is expected to cope with a page path whose
    // folder does not exist yet.
    fs::create_directories(Served() / "www");
    fs::create_directories(env.Root() / "photos");
    // The names count from 1 and the vector from 0: photos[0] is photo1.jpg and photos[4] is
    // photo5.jpg.
    for (int i = 1; i <= 5; ++i)
      photos.push_back(Photo("photo" + std::to_string(i) + ".jpg", 1024, 768));
  }

  fs::path Served() const { return env.Root() / "served"; }
  fs::path Work() const { return env.Root() / "work"; }
  // The page's name sets the names beside it: shop is its picture folder and shop.inf its sidecar.
  fs::path PagePath() const { return Work() / "shop.htm"; }
  std::string Page() const { return PagePath().string(); }

  // Writes a made picture of the given size as JPEG, whatever the extension of `name` says, and
  // returns its path as the tool takes it on the command line.
  std::string Photo(const std::string& name, std::uint32_t width, std::uint32_t height) {
    fs::path path = env.Root() / "photos" / name;
    test::WriteBytes(path, test::JpegBytes(test::PatternImage(width, height)));
    return path.string();
  }

  // `environment` goes before the command ("NAME=value ...").
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = "", const std::string& environment = "") {
    // Standard input comes from a file and standard error goes to one, so the tool finds no
    // terminal there and cannot wait for an answer. It also keeps the run from blocking: only
    // standard output is a pipe, and that one is read to its end.
    fs::path in = env.Root() / "stdin.txt";
    fs::path err = env.Root() / "stderr.txt";
    TestEnvironment::WriteFile(in, input);
    // `environment` is put in unquoted, since the shell must read it as assignments; a caller
    // quotes the values itself and ends the text with a blank. The assignments hold for the tool
    // alone and not for the shell that starts it.
    std::string command = environment + Quote((test::BuiltInstall() / "bin/brimfold-cli").string());
    for (const std::string& arg : args)
      command += " " + Quote(arg);
    command += " <" + Quote(in.string()) + " 2>" + Quote(err.string());
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    // Read to the end before pclose, or the tool could be cut off while it is still writing.
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
      run.out.append(buffer, n);
    // The status is that of the shell, which passes on the exit status of the tool.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = TestEnvironment::ReadFile(err);
    return run;
  }

  // Runs the tool on a terminal of its own (a pseudo-terminal), typing each reply
  // once the output shows its prompt; everything the terminal showed is `out`.
  CliRun OnTerminal(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> replies) {
    std::vector<std::string> argv{(test::BuiltInstall() / "bin/brimfold-cli").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers are taken once argv is complete, as adding to it could move the strings. execv
    // wants a null pointer after the last one.
    std::vector<char*> pointers;
    for (std::string& arg : argv)
      pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int master = -1;
    // The child gets the new terminal as its standard input, output and error, so the tool behaves
    // as it does for a user at a keyboard: it asks its questions and draws its progress line.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      execv(pointers[0], pointers.data());
      // Reached only when execv fails. _exit ends the child at once, without running the exit
      // handlers it has copied from the test process.
      _exit(127);
    }
    CliRun run;
    std::size_t answered = 0;
    char buffer[4096];
    for (;;) {
      // On Linux a read from the master side fails once the child's side is closed, instead of
      // returning 0, so both count as the end.
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0)
        break; // the tool has ended and closed the terminal
      run.out.append(buffer, static_cast<std::size_t>(n));
      // Searched in what has gathered so far and not in the last piece alone, since a prompt can
      // arrive split over two reads. The replies are given in their order, and a reply waits until
      // its prompt has been shown.
      if (answered < replies.size() && run.out.find(replies[answered].first) != std::string::npos) {
        const std::string line = replies[answered].second + "\n";
        // What was shown up to and including the prompt is dropped. A later reply to the same
        // prompt text then waits for a new prompt, and `out` ends up holding what came after the
        // last prompt answered, which is where an echoed secret would stand.
        run.out.erase(0, run.out.find(replies[answered].first) + replies[answered].first.size());
        EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ++answered;
      }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A prompt that did not come up is a failure of its own, even if the tool ended well. Without
    // replies both sides are 0.
    EXPECT_EQ(answered, replies.size()) << "not asked: " << run.out;
    return run;
  }

  // Serves the `served` folder as the root, so /www on the server is served/www on disk and a test
  // can look at uploads directly. `readOnly` names a folder in which the server is to refuse
  // writing; `throttle` slows transfers down for the tests that need to watch one.
  void StartServer(fs::path readOnly = {}, long throttle = 0) {
    test::FtpTestServer::Options options;
    options.root = Served();
    options.readOnly = std::move(readOnly);
    options.throttleBytesPerSecond = throttle;
    server = std::make_unique<test::FtpTestServer>(options);
  }

  // The server's files under `folder` with their last-modified times.
  std::map<std::string, fs::file_time_type> ServerTimes(const fs::path& folder) {
    // Folders are left out. The map sorts by name, so a list of files drawn from it can be
    // compared with a fixed list.
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        times[fs::relative(entry.path(), folder).string()] = entry.last_write_time();
    return times;
  }

  // Needs StartServer first, as the port is read from the running server. The password goes in on
  // the first line of standard input. The web folder is just the start of the addresses that the
  // tool prints; no web server runs behind it. The result is returned unchecked, so the caller
  // asserts the status.
  CliRun AddBookmark(const std::string& name, const std::string& password, const std::string& webFolder) {
    return Cli({"bookmarks", "add", name, "--server", "127.0.0.1", "--port", std::to_string(server->Port()),
                "--user", "seller", "--password-stdin", "--server-folder", "/www", "--web-folder", webFolder},
               password + "\n");
  }

  // A page of the five photos in the three-placeholder template.
  void MakePage() {
    // Five photos for three placeholders: the two left over make the tool add slots, so the tests
    // start from a page that has already grown past its template.
    std::vector<std::string> args{"new", "--template", "showcase/alternating.htm", "-o", Page()};
    args.insert(args.end(), photos.begin(), photos.end());
    CliRun made = Cli(args);
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // The rows of `images` by picture name. A row has the columns name, shown size, bytes and kind,
  // so at(1) is a size such as 234x175. A failed command gives an empty table, and at() on a
  // missing name then throws, which fails the test.
  std::map<std::string, std::vector<std::string>> ImageTable() {
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : Lines(Cli({"images", Page()}).out)) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
      rows[fields.at(0)] = fields;
    }
    return rows;
  }

  // The members go in reverse order, so the server stops before the environment it serves from is
  // taken down.
  TestEnvironment env;
  std::vector<std::string> photos;
  std::unique_ptr<test::FtpTestServer> server;
};

// One page from start to finish, each step building on the files of the one before: made, changed,
// given thumbnails, published, then its addresses and its auction listing read back and held
// against what lies on the server.
TEST_F(CliWorkflowTest, BuildsPublishesAndSharesAPage) {
  MakePage();
  CliRun images = Cli({"images", Page()});
  EXPECT_EQ(images.status, 0);
  std::vector<std::string> names;
  // Joins the first and the last column, the picture's name and its kind, and passes over the size
  // and byte columns between.
  for (const std::string& line : Lines(images.out))
    names.push_back(line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"photo1.jpg UI", "photo2.jpg UI", "photo3.jpg UI", "photo4.jpg UI",
                                             "photo5.jpg UI"}));
  // The size follows from the two factors in the sidecar: 1024 x 0.75 x 0.3046875 = 234, and 768 x
  // 0.75 x 0.3046875 = 175.5, shown as 175.
  EXPECT_EQ(ImageTable().at("photo2.jpg").at(1), "234x175");

  CliRun modified = Cli({"modify", Page(), "photo2.jpg", "--quality", "85", "--rotate", "right"});
  ASSERT_EQ(modified.status, 0) << modified.err;
  // Turned right: the copy stands upright now, at the size placing gave it.
  EXPECT_EQ(ImageTable().at("photo2.jpg").at(1), "175x234");
  // The change must reach the named picture alone.
  EXPECT_EQ(ImageTable().at("photo1.jpg").at(1), "234x175");
  std::string sidecar = TestEnvironment::ReadFile(Work() / "shop.inf");
  // The record after the change: the source path, the two factors, quality 85, the turn of 90 and,
  // at the end, the shown size with its sides exchanged. The factors equal those of photo1, so
  // turning has not scaled the picture again.
  EXPECT_NE(sidecar.find("photo2.jpg," + photos[1] + ",0.75,0.3046875,85,90,0,175,234\n"), std::string::npos)
      << sidecar;
  // An untouched record for comparison: quality 50 and -1 where the turned picture has 90.
  EXPECT_NE(sidecar.find("photo1.jpg," + photos[0] + ",0.75,0.3046875,50,-1,0,234,175\n"), std::string::npos)
      << sidecar;

  ASSERT_EQ(Cli({"thumbnails", "on", Page()}).status, 0);
  // With thumbnails on, the page shows the bfth_ copy, and the picture folder gains a page named
  // after the photo, which shows it enlarged.
  EXPECT_EQ(ImageTable().count("bfth_photo2.jpg"), 1u);
  EXPECT_TRUE(fs::exists(Work() / "shop" / "photo2.htm"));

  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "http://example.com/~seller").status, 0);
  // The star is a mark of the listing in front of the name and no part of it.
  EXPECT_EQ(Cli({"bookmarks", "list"}).out,
            "*shop\t127.0.0.1\t" + std::to_string(server->Port()) + "\t/www\thttp://example.com/~seller\n");

  // The blank in the folder name becomes an underscore, on the server and in the address alike.
  // Standard output holds the address and nothing else; messages go to standard error.
  CliRun published = Cli({"publish", Page(), "--folder", "spring sale"});
  ASSERT_EQ(published.status, 0) << published.err;
  const std::string folder = "http://example.com/~seller/spring_sale";
  EXPECT_EQ(published.out, folder + "/shop.htm\n");
  // The page is uploaded byte for byte; its addresses are turned into full ones in the auction
  // listing alone.
  EXPECT_EQ(TestEnvironment::ReadFile(Served() / "www/spring_sale/shop.htm"), TestEnvironment::ReadFile(PagePath()));

  EXPECT_EQ(Cli({"address", Page()}).out, folder + "/shop.htm\n");
  CliRun image = Cli({"image-address", Page(), "photo2.jpg"});
  EXPECT_EQ(image.status, 0);
  EXPECT_EQ(image.out, folder + "/shop/photo2.jpg\n");
  EXPECT_TRUE(fs::exists(Served() / "www/spring_sale/shop/photo2.jpg"));
  // The web folder is plain http, so the command still succeeds but adds a remark about https on
  // standard error. HttpsWebFolderGivesNoWarning checks the opposite case.
  EXPECT_NE(image.err.find("https"), std::string::npos) << image.err;

  CliRun auction = Cli({"auction", Page()});
  ASSERT_EQ(auction.status, 0) << auction.err;
  // A listing is a fragment to paste into another page: it starts at a div and not at an html tag.
  EXPECT_TRUE(auction.out.starts_with("<div align=\"center\" class=\"bf-listing\">\r\n  <center>\r\n  "
                                      "<table ID=\"BFD_AC_TABLE\""));
  EXPECT_NE(auction.err.find("https"), std::string::npos);
  // Picks out the addresses of pictures and pages from the listing, whether they stand in src,
  // href or background.
  std::regex address(R"re((?:src|href|background)="([^"]*\.(?:jpg|gif|png|htm))")re", std::regex::icase);
  int addresses = 0;
  for (auto it = std::sregex_iterator(auction.out.begin(), auction.out.end(), address); it != std::sregex_iterator();
       ++it, ++addresses) {
    std::string found = (*it)[1];
    // An ASSERT, because the next line cuts the prefix off: with the folder address and its slash
    // gone, .../spring_sale/shop/photo1.htm leaves shop/photo1.htm, which is then looked up on the
    // server's disk.
    ASSERT_TRUE(found.starts_with(folder + "/")) << found;
    EXPECT_TRUE(fs::exists(Served() / "www/spring_sale" / found.substr(folder.size() + 1))) << found;
  }
  EXPECT_GE(addresses, 10); // five thumbnails and their five enlarged pages
  // The page itself still shows its local pictures.
  EXPECT_EQ(TestEnvironment::ReadFile(PagePath()).find("http://example.com"), std::string::npos);

  CliRun listed = Cli({"ls", "shop", "spring_sale"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The name is the last column, between a tab and the line end. The picture folder must show as a
  // row of kind d, which may be the first row or a later one.
  EXPECT_NE(listed.out.find("\tshop.htm\n"), std::string::npos) << listed.out;
  EXPECT_TRUE(listed.out.starts_with("d\t") || listed.out.find("\nd\t") != std::string::npos) << listed.out;
}

TEST_F(CliWorkflowTest, EditsThePicturesAndSavesUnderANewName) {
  MakePage();
  std::string tall = Photo("tall.jpg", 600, 800);
  // The name is given in capitals on purpose: pictures are found without regard to case.
  ASSERT_EQ(Cli({"remove", Page(), "PHOTO3.JPG"}).status, 0);
  ASSERT_EQ(Cli({"replace", Page(), "photo1.jpg", tall}).status, 0);
  ASSERT_EQ(Cli({"swap", Page(), "photo2.jpg", "photo5.jpg"}).status, 0);
  std::vector<std::string> order;
  // Keeps the text up to the second tab, that is the name and the shown size.
  for (const std::string& line : Lines(Cli({"images", Page()}).out))
    order.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
  // The order follows from the three commands: 1 2 3 4 5 loses photo3 and becomes 1 2 4 5,
  // tall.jpg takes the place of photo1, and the swap exchanges 2 and 5, which leaves tall 5 4 2.
  // The 600x800 picture is shown 168x224, the others keep their size.
  EXPECT_EQ(order, (std::vector<std::string>{"tall.jpg\t168x224", "photo5.jpg\t234x175", "photo4.jpg\t234x175",
                                             "photo2.jpg\t234x175"}));

  CliRun estimate = Cli({"estimate", Page()});
  EXPECT_EQ(estimate.status, 0);
  // The modem figures depend on how many bytes the JPEG encoder writes, so only their form is
  // fixed.
  EXPECT_TRUE(std::regex_match(estimate.out, std::regex("28k Modem: \\d+ sec\n56k Modem: \\d+ sec\nCable/DSL: 0 sec\n")))
      << estimate.out;

  CliRun saved = Cli({"save-as", Page(), (Work() / "my copy").string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The blank becomes an underscore and the missing extension is added. Page, picture folder and
  // sidecar take the new name together; the two checks on the files show that the sidecar still
  // names the original photo while the page names the new folder.
  EXPECT_EQ(saved.out, (Work() / "my_copy.htm").string() + "\n");
  EXPECT_TRUE(fs::exists(Work() / "my_copy" / "tall.jpg"));
  EXPECT_NE(TestEnvironment::ReadFile(Work() / "my_copy.inf").find("tall.jpg," + tall), std::string::npos);
  EXPECT_NE(TestEnvironment::ReadFile(Work() / "my_copy.htm").find("./my_copy/tall.jpg"), std::string::npos);
}

// Every command reopens the page, so each change below starts from the sidecar.
TEST_F(CliWorkflowTest, SizesSurviveReopeningThePage) {
  // One photo and the size expected after each step. The steps add up: the quality change keeps
  // the size, the turn exchanges the sides, and the last size is that of the picture already
  // turned.
  struct Case {
    const char* photo;
    std::uint32_t width, height;
    const char* placed;
    const char* afterQuality;
    const char* afterRotation;
    const char* afterHalfSize;
  };
  // The half sizes show what --size 50 is half of. 640x480 gives 320x240, turned 240x320. The
  // 2048x1536 photo gives 384x288, turned 288x384, which is half of 768x576 and not of the photo's
  // full size. The upright 600x800 gives 300x400, turned 400x300.
  const Case cases[] = {
      {"small.jpg", 640, 480, "233x175", "233x175", "175x233", "240x320"},
      {"large.jpg", 2048, 1536, "234x175", "234x175", "175x234", "288x384"},
      {"tall.jpg", 600, 800, "168x224", "168x224", "224x168", "400x300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    // --force, as the three cases write the same page one after the other.
    CliRun made = Cli({"new", "--force", "-o", Page(), Photo(c.photo, c.width, c.height)});
    ASSERT_EQ(made.status, 0) << made.err;
    // Reads the size through a new run of the tool, so it comes from the saved files and not from
    // anything kept in memory.
    auto shown = [&] { return ImageTable().at(c.photo).at(1); };
    EXPECT_EQ(shown(), c.placed);
    ASSERT_EQ(Cli({"modify", Page(), c.photo, "--quality", "80"}).status, 0);
    EXPECT_EQ(shown(), c.afterQuality);
    ASSERT_EQ(Cli({"modify", Page(), c.photo, "--rotate", "right"}).status, 0);
    EXPECT_EQ(shown(), c.afterRotation);
    ASSERT_EQ(Cli({"modify", Page(), c.photo, "--size", "50"}).status, 0);
    EXPECT_EQ(shown(), c.afterHalfSize);
  }
}

TEST_F(CliWorkflowTest, SpellReportsEachProblem) {
  // Neither page has picture slots: spelling also works on pages that were not made with the tool.
  TestEnvironment::WriteFile(Work() / "typo.htm", "<html><body><p>This is teh lamp for sale.</p></body></html>");
  TestEnvironment::WriteFile(Work() / "fine.htm", "<html><body><p>This lamp is for sale.</p></body></html>");
  CliRun typo = Cli({"spell", (Work() / "typo.htm").string()});
  // A misspelling gives exit status 1 and one line on standard output; a page without mistakes
  // gives 0 and no output, so a script can tell the two apart by the status alone.
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.out, "Not in dictionary: teh\n");
  CliRun fine = Cli({"spell", (Work() / "fine.htm").string()});
  EXPECT_EQ(fine.status, 0) << fine.out;
  EXPECT_EQ(fine.out, "");
}

TEST_F(CliWorkflowTest, DuplicateQuestionFollowsYesAndNo) {
  MakePage();
  std::string other = env.Root() / "other";
  fs::create_directories(other);
  std::string twin = (fs::path(other) / "photo1.jpg").string();
  // The same file name as a photo on the page but an upright shape, so the shown size tells which
  // of the two the page holds: 234x175 for the old one, 112x224 for this one (300x600 brought down
  // to a height of 224).
  test::WriteBytes(twin, test::JpegBytes(test::PatternImage(300, 600)));
  auto shown = [&] { return ImageTable().at("photo1.jpg").at(1); };

  // Standard input is a file here, so the question is printed but nobody can answer it. Keeping
  // the picture is not an error, hence status 0.
  CliRun asked = Cli({"add", Page(), twin});
  EXPECT_EQ(asked.status, 0);
  EXPECT_NE(asked.err.find("Duplicate file names encountered"), std::string::npos);
  EXPECT_EQ(shown(), "234x175"); // no terminal: the safe answer keeps the picture
  ASSERT_EQ(Cli({"--no", "add", Page(), twin}).status, 0);
  EXPECT_EQ(shown(), "234x175");
  // Only a clear yes replaces the picture.
  ASSERT_EQ(Cli({"--yes", "add", Page(), twin}).status, 0);
  EXPECT_EQ(shown(), "112x224");
}

TEST_F(CliWorkflowTest, FailuresPrintTheirMessages) {
  MakePage();
  // A page without the BFID marks of a slot, for the case that a page made elsewhere is given to
  // `add`.
  TestEnvironment::WriteFile(Work() / "plain.htm", "<html><body><p>Not made here.</p></body></html>");
  // One command line, the exit status it must give and a piece of the message it must print on
  // standard error.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Status 1 stands for requests that were understood and refused, 2 for command lines that could
  // not be understood; the latter answer with the usage of the command concerned. --force allows
  // replacing a page but not a folder: shop is the page's own picture folder.
  std::vector<Case> cases{
      {"missing photo", {"new", "-o", (Work() / "new.htm").string(), (env.Root() / "photos/none.jpg").string()}, 1,
       "none.jpg"},
      {"not a page", {"add", (Work() / "plain.htm").string(), photos[0]}, 1,
       "Error: Current HTML page is not a valid Brimfold file, unable to insert images.\n"},
      {"address before publish", {"address", Page()}, 1,
       "Error: You must upload your page to the Internet before getting the address.\n"},
      {"auction before publish", {"auction", Page()}, 1,
       "Error: You must upload your page to a web server prior to extracting HTML for auctions.\n"},
      {"unknown picture", {"swap", Page(), "photo1.jpg", "nothere.jpg"}, 1, "nothere.jpg"},
      {"existing page", {"new", "-o", Page()}, 1, "--force"},
      {"folder as the page", {"new", "--force", "-o", (Work() / "shop").string(), photos[0]}, 1, "is a folder"},
      {"saving into the templates", {"save-as", Page(), (test::BuiltInstall() / "content/templates/x").string()}, 1,
       "Error: Saving to Brimfold template, background, or clipart folders\nis not allowed. Please save to a "
       "different location.\n"},
      {"no output", {"new", photos[0]}, 2, "usage: brimfold-cli new"},
      {"bad rotation", {"modify", Page(), "photo1.jpg", "--rotate", "sideways"}, 2, "usage: brimfold-cli modify"},
      {"password on the command line", {"bookmarks", "add", "x", "--password", "secret"}, 2, "unknown option"},
  };
  // The checks are EXPECTs that name their case, so one wrong message does not hide the cases
  // after it.
  for (const Case& c : cases) {
    CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
  }
  // Refused commands must leave nothing behind: no page, no file among the templates, and the
  // foreign page with its bytes unchanged.
  EXPECT_FALSE(fs::exists(Work() / "new.htm"));
  EXPECT_FALSE(fs::exists(test::BuiltInstall() / "content/templates/x.htm"));
  EXPECT_EQ(TestEnvironment::ReadFile(Work() / "plain.htm"), "<html><body><p>Not made here.</p></body></html>");
}

// Command lines as users of other tools write them get a clear answer and the
// exit status of the conventions: 0 done, 1 refused or failed, 2 wrong usage.
TEST_F(CliWorkflowTest, OddCommandLinesGetClearAnswers) {
  MakePage();
  // shop.txt would share its base name, and so its sidecar, with shop.htm. The text is kept here
  // to show at the end that the refused name has not touched it.
  const std::string sidecar = TestEnvironment::ReadFile(Work() / "shop.inf");
  const std::string version = "brimfold-cli " + std::string(kVersion) + "\n";
  // An empty `out` or `err` matches whatever was printed, since every text starts with and
  // contains the empty one. Such a case checks the other stream and the status.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out; // the start of standard output
    std::string err; // a part of standard error
  };
  // The refused settings are read back after the loop, so the cases for HiDpiCopies and
  // DefaultTemplate check more than a message: a value turned down must not be stored. `help` for
  // a command that does not exist counts as wrong usage, while `help` by itself is a success.
  const std::vector<Case> cases{
      {"images of the root folder", {"images", "/"}, 1, "", "/ is a folder, not a page"},
      {"images of a folder", {"images", Work().string()}, 1, "", Work().string() + " is a folder, not a page"},
      {"a page that is no .htm", {"new", "-o", (Work() / "shop.txt").string(), photos[0]}, 1, "",
       "shop.txt is no page name: a page ends in .htm or .html"},
      {"a flag that is no flag", {"settings", "set", "HiDpiCopies", "maybe"}, 1, "",
       "HiDpiCopies takes true or false, not \"maybe\"; nothing was stored"},
      {"a template that is not there", {"settings", "set", "DefaultTemplate", (Work() / "none.htm").string()}, 1, "",
       "DefaultTemplate names a file, and there is none at " + (Work() / "none.htm").string()},
      {"a folder that is not there", {"settings", "set", "PlaceHolderDirectory", (Work() / "none").string()}, 1, "",
       "PlaceHolderDirectory names a folder"},
      {"a number that is no number", {"settings", "set", "ListingSizeLimit", "lots"}, 1, "",
       "ListingSizeLimit takes a whole number, not \"lots\""},
      {"a language that is no language", {"settings", "set", "PageLanguage", "en<script>"}, 1, "",
       "PageLanguage takes a language tag such as en or de-DE"},
      {"an unknown setting", {"settings", "get", "NoSuchSetting"}, 1, "", "unknown setting \"NoSuchSetting\""},
      {"help", {"help"}, 0, "usage: brimfold-cli [--yes | --no] COMMAND [ARGUMENTS]\n", ""},
      {"help of a command", {"help", "bookmarks", "add"}, 0, "usage: brimfold-cli bookmarks add NAME", ""},
      {"help of no command", {"help", "frobnicate"}, 2, "", "no command \"frobnicate\""},
      {"version", {"version"}, 0, version, ""},
      {"-V", {"-V"}, 0, version, ""},
      {"an option the tool does not have", {"--verbose", "images", Page()}, 2, "", "unknown option --verbose\n"},
      {"a password not given", {"bookmarks", "add", "shop", "--server", "127.0.0.1", "--user", "u", "--server-folder",
                                "/www", "--web-folder", "http://example.com"}, 1, "",
       "Error: The Password value is invalid, please re-enter.\nbrimfold-cli: give the password on the first line "
       "of standard input with --password-stdin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  EXPECT_EQ(TestEnvironment::ReadFile(Work() / "shop.inf"), sidecar) << "the page beside shop.txt keeps its sidecar";
  EXPECT_FALSE(fs::exists(Work() / "shop.txt"));
  EXPECT_EQ(Cli({"settings", "get", "HiDpiCopies"}).out, "true\n") << "as it was: on unless set off";
  // The template that does not exist was turned down, so the setting still gives the one that
  // comes with the install.
  EXPECT_EQ(Cli({"settings", "get", "DefaultTemplate"}).out,
            (test::BuiltInstall() / "content/templates/default.htm").string() + "\n");
}

// A folder given as a photo stands for its pictures, in name order (its other files
// and sub-folders left out); one without pictures is refused.
TEST_F(CliWorkflowTest, AFolderOfPhotosAddsItsPicturesInNameOrder) {
  const fs::path folder = env.Root() / "pics";
  fs::create_directories(folder / "inner");
  // Made in an order that is not the order of the names, so the sorting shows. The contents are
  // JPEG in each case, also in A.png.
  for (const char* name : {"b.jpg", "A.png", "c.JPG"})
    test::WriteBytes(folder / name, test::JpegBytes(test::PatternImage(320, 240)));
  test::WriteBytes(folder / "inner" / "d.jpg", test::JpegBytes(test::PatternImage(320, 240)));
  TestEnvironment::WriteFile(folder / "notes.txt", "not a picture");
  CliRun made = Cli({"new", "-o", Page(), folder.string(), photos[0]});
  ASSERT_EQ(made.status, 0) << made.err;
  // The pictures of the folder take the place of the folder argument, ahead of photo1. The copies
  // end in .jpg, whatever the photo's extension was: A.png becomes A.jpg and c.JPG becomes c.jpg.
  // notes.txt and inner/d.jpg are missing, as they should be.
  EXPECT_EQ(SlotsOf(PagePath()),
            (std::vector<std::string>{"UI A.jpg", "UI b.jpg", "UI c.jpg", "UI photo1.jpg"}));
  // Leaves `inner` without a picture for the refusal below.
  fs::remove(folder / "inner" / "d.jpg");
  CliRun none = Cli({"add", Page(), (folder / "inner").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no pictures in the folder " + (folder / "inner").string()), std::string::npos) << none.err;
}

// A save that fails names the page and why, never a staging folder, and says what to
// do on the command line; a file where the picture folder goes is never taken.
TEST_F(CliWorkflowTest, AFailedSaveSaysWhyAndWhatToDo) {
  fs::create_directories(Work());
  // A file stands where the page's picture folder would go, so the save cannot be completed.
  TestEnvironment::WriteFile(Work() / "shop", "the seller's own notes");
  CliRun made = Cli({"new", "-o", Page(), photos[0]});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("Unable to save document to " + Page() + ". Please try file \"Save As\" to a different "
                          "location.\n" + (Work() / "shop").string() + " is a file, not the page's picture folder.\n"
                          "brimfold-cli: no page was made; give -o a page where it can be written"),
            std::string::npos)
      << made.err;
  // The save works in a folder of its own before it puts things in place; its name means nothing
  // to the user and must not appear in the message.
  EXPECT_EQ(made.err.find(".saving-"), std::string::npos) << made.err;
  // The file in the way keeps its contents, and no half of a page is left beside it.
  EXPECT_EQ(TestEnvironment::ReadFile(Work() / "shop"), "the seller's own notes");
  EXPECT_FALSE(fs::exists(PagePath()));
}

TEST_F(CliWorkflowTest, PhonePhotosBecomeJpegCopies) {
  // One picture in three encodings. At 4:3 it comes out as 234x175, like the other photos of that
  // shape.
  const RgbImage photo = test::PatternImage(1600, 1200);
  const std::vector<std::pair<std::string, std::string>> files{
      {"iphone.HEIC", test::HeifBytes(photo)},
      {"download.avif", test::HeifBytes(photo, {.av1 = true})},
      {"android.webp", test::WebpBytes(photo)}};
  std::vector<std::string> args{"new", "-o", Page()};
  for (const auto& [name, bytes] : files) {
    test::WriteBytes(env.Root() / "photos" / name, bytes);
    args.push_back((env.Root() / "photos" / name).string());
  }
  CliRun made = Cli(args);
  ASSERT_EQ(made.status, 0) << made.err;
  auto table = ImageTable();
  for (const char* copy : {"iphone.jpg", "download.jpg", "android.jpg"}) {
    EXPECT_EQ(table[copy].at(1), "234x175") << copy;
    // The listing shows what the page says. Opening the copy shows that it really is a JPEG of
    // that many pixels and not the original under a new name.
    auto info = ProbeImageFile((Work() / "shop" / copy).string());
    ASSERT_TRUE(info) << copy;
    EXPECT_EQ(info->format, ImageFormat::Jpeg) << copy;
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(234u, 175u)) << copy;
  }
}

TEST_F(CliWorkflowTest, WrongPasswordFailsAndRecordsNothing) {
  MakePage();
  StartServer();
  // Adding a bookmark does not try the password, so this succeeds; the mistake comes out when the
  // publish logs in.
  ASSERT_EQ(AddBookmark("shop", "not-the-password", "https://example.com/~seller").status, 0);
  CliRun published = Cli({"publish", Page()});
  EXPECT_EQ(published.status, 1);
  EXPECT_EQ(published.out, "");
  EXPECT_TRUE(published.err.starts_with("Error: ")) << published.err;
  EXPECT_FALSE(fs::exists(Served() / "www/shop.htm"));
  // No address may be on record after a failed publish, or the user would be given a link to a
  // page that is not there.
  EXPECT_EQ(Cli({"address", Page()}).status, 1);
}

TEST_F(CliWorkflowTest, HttpsWebFolderGivesNoWarning) {
  MakePage();
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  ASSERT_EQ(Cli({"publish", Page()}).status, 0);
  // The same command as in BuildsPublishesAndSharesAPage, with an https web folder: standard error
  // must stay empty here, where the http address drew a remark.
  CliRun image = Cli({"image-address", Page(), "photo1.jpg"});
  EXPECT_EQ(image.out, "https://example.com/~seller/shop/photo1.jpg\n");
  EXPECT_EQ(image.err, "");
}

TEST_F(CliWorkflowTest, PublishIntoAFolderTheServerWillNotWriteFails) {
  MakePage();
  fs::create_directories(Served() / "www/locked");
  // The login works and the folder exists, so the failure comes at the upload itself.
  StartServer(Served() / "www/locked");
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  // Neither answer may carry the publish past a server that refuses: a yes must not turn the
  // failure into a success.
  for (const char* answers : {"--yes", "--no"}) {
    CliRun published = Cli({answers, "publish", Page(), "--folder", "locked"});
    EXPECT_EQ(published.status, 1) << answers;
    EXPECT_EQ(published.out, "") << answers;
    // The server's own reply is passed on, followed by the file that did not go.
    EXPECT_NE(published.err.find("550 Not enough privileges."), std::string::npos) << answers << published.err;
    EXPECT_NE(published.err.find("shop.htm: not sent"), std::string::npos) << answers << published.err;
    // None of the messages of a successful publish may appear, nor a count of files sent, and no
    // address is recorded.
    EXPECT_EQ(published.err.find("posted to the Internet"), std::string::npos) << answers << published.err;
    EXPECT_EQ(published.err.find("Sent "), std::string::npos) << answers << published.err;
    EXPECT_TRUE(fs::is_empty(Served() / "www/locked")) << answers;
    EXPECT_EQ(Cli({"address", Page()}).status, 1) << answers;
  }
}

// The alt texts buyers' screen readers read: the photo's own description, else words of
// its file name; the seller's text stays through thumbnails on and off and Save As.
TEST_F(CliWorkflowTest, AltTextsAreKeptInThePage) {
  // Written into the photo before the page is made, since the description is read when the picture
  // is placed. The other four photos have none and fall back to their file names.
  test::SetMetadata(photos[1], {"set Iptc.Application2.Caption Brass lamp, side view"});
  MakePage();
  // The alt texts of the user pictures as they stand in the file, character references included. A
  // quote inside a text is stored as &quot;, so reading up to the next plain quote gives the whole
  // text.
  auto alts = [](const std::string& html) {
    std::vector<std::string> found;
    std::regex alt(R"re(<img [^>]*BFID="UI"[^>]*alt="([^"]*)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), alt); it != std::sregex_iterator(); ++it)
      found.push_back((*it)[1]);
    return found;
  };
  EXPECT_EQ(alts(TestEnvironment::ReadFile(PagePath())),
            (std::vector<std::string>{"photo1", "Brass lamp, side view", "photo3", "photo4", "photo5"}));
  // An ampersand and quotes, to show that the text is escaped in the page; unescaped, the first
  // quote would end the attribute.
  ASSERT_EQ(Cli({"modify", Page(), "photo3.jpg", "--alt", "Lamp & shade, \"front\""}).status, 0);
  ASSERT_EQ(Cli({"thumbnails", "on", Page()}).status, 0);
  // The enlarged page carries the seller's text as well.
  EXPECT_NE(TestEnvironment::ReadFile(Work() / "shop/photo3.htm").find("alt=\"Lamp &amp; shade, &quot;front&quot;\""),
            std::string::npos);
  ASSERT_EQ(Cli({"thumbnails", "off", Page()}).status, 0);
  CliRun saved = Cli({"save-as", Page(), (Work() / "lamp.htm").string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string html = TestEnvironment::ReadFile(Work() / "lamp.htm");
  // photo3 still has its text after the pictures were exchanged for thumbnails and back and the
  // page was saved under another name.
  EXPECT_EQ(alts(html), (std::vector<std::string>{"photo1", "Brass lamp, side view", "Lamp &amp; shade, &quot;front&quot;",
                                                  "photo4", "photo5"}));
  EXPECT_NE(html.find("<html lang=\""), std::string::npos);
  // An empty text gives the picture its made one again.
  ASSERT_EQ(Cli({"modify", (Work() / "lamp.htm").string(), "photo3.jpg", "--alt", ""}).status, 0);
  EXPECT_EQ(alts(TestEnvironment::ReadFile(Work() / "lamp.htm")).at(2), "photo3");
}

// What marketplaces refuse: a page published to an https web folder passes; one with a
// script, published to plain http, fails with each problem named.
TEST_F(CliWorkflowTest, AuctionCheckNamesWhatMarketplacesRefuse) {
  MakePage();
  StartServer();
  ASSERT_EQ(AddBookmark("secure", "s3cret-Pass", "https://example.com/~seller").status, 0);
  ASSERT_EQ(Cli({"publish", Page(), "--bookmark", "secure"}).status, 0);
  // With --check, standard output holds the problems alone, so a listing that passes leaves it
  // empty; the good news goes to standard error.
  CliRun passed = Cli({"auction", Page(), "--check"});
  EXPECT_EQ(passed.status, 0) << passed.out;
  EXPECT_EQ(passed.out, "");
  EXPECT_NE(passed.err.find("The listing passes the marketplace check."), std::string::npos) << passed.err;
  // The snippet is plain text: its line break becomes a br tag and its ampersand is escaped.
  CliRun html = Cli({"auction", Page(), "--snippet", "Five photos\nof one lamp & more"});
  EXPECT_NE(html.out.find("<span property=\"description\">Five photos<br>of one lamp &amp; more</span>"),
            std::string::npos);

  std::string text = TestEnvironment::ReadFile(PagePath());
  // The 7 characters of </body> are replaced by a script and the same tag, so the page stays well
  // formed.
  text.replace(text.find("</body>"), 7, "<script>track()</script></body>");
  TestEnvironment::WriteFile(PagePath(), text);
  ASSERT_EQ(AddBookmark("plain", "s3cret-Pass", "http://example.com/~seller").status, 0);
  // The listing uses the addresses of the latest publish, so from here on they are plain http.
  ASSERT_EQ(Cli({"publish", Page(), "--bookmark", "plain", "--folder", "old"}).status, 0);
  CliRun failed = Cli({"auction", Page(), "--check"});
  EXPECT_EQ(failed.status, 1);
  const std::vector<std::string> problems = Lines(failed.out);
  // Two lines for the whole listing: all the addresses that are not https make up one problem,
  // with one of them as the example.
  ASSERT_EQ(problems.size(), 2u) << failed.out;
  EXPECT_TRUE(problems[0].starts_with("Script: ")) << problems[0];
  EXPECT_TRUE(problems[1].starts_with("Not https: ")) << problems[1];
  EXPECT_NE(problems[1].find("e.g. http://example.com/~seller/old/shop/"), std::string::npos) << problems[1];
}

TEST_F(CliWorkflowTest, RepublishSendsTheChangedPictureAndThePageOnly) {
  MakePage();
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  CliRun first = Cli({"publish", Page()});
  ASSERT_EQ(first.status, 0) << first.err;
  // The page, its five photos with their 2x copies and the template's divider.
  EXPECT_NE(first.err.find("Sent 12 files, 0 unchanged."), std::string::npos) << first.err;
  // What is sent again gets a time after this.
  const auto before = fs::file_time_type::clock::now();

  // Turning exchanges the width and height written in the page, so the page changes along with the
  // picture.
  ASSERT_EQ(Cli({"modify", Page(), "photo2.jpg", "--rotate", "right"}).status, 0);
  CliRun again = Cli({"publish", Page()});
  ASSERT_EQ(again.status, 0) << again.err;
  // Of the 12 files three are new: the page, the copy of photo2 and its 2x copy. That leaves 9.
  EXPECT_NE(again.err.find("Sent 3 files, 9 unchanged."), std::string::npos) << again.err;
  std::vector<std::string> sent;
  for (const auto& [name, time] : ServerTimes(Served() / "www"))
    if (time > before)
      sent.push_back(name);
  EXPECT_EQ(sent, (std::vector<std::string>{"shop.htm", "shop/photo2.jpg", "shop/photo2@2x.jpg"}));
  EXPECT_TRUE(TestEnvironment::ReadFile(Served() / "www/shop/photo2.jpg") ==
              TestEnvironment::ReadFile(Work() / "shop/photo2.jpg"));

  // A picture taken off the page: its server copy goes with --yes.
  ASSERT_EQ(Cli({"remove", Page(), "photo5.jpg"}).status, 0);
  // --yes also answers the question whether files that the page no longer uses should go from the
  // server.
  CliRun removed = Cli({"--yes", "publish", Page()});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.err.find("photo5.jpg"), std::string::npos) << removed.err;
  EXPECT_FALSE(fs::exists(Served() / "www/shop/photo5.jpg"));
  EXPECT_TRUE(fs::exists(Served() / "www/shop/photo4.jpg"));

  // --all sends files that are known to be on the server already.
  CliRun all = Cli({"publish", Page(), "--all"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.err.find(" 0 unchanged."), std::string::npos) << all.err;
}

TEST_F(CliWorkflowTest, PublishSendsOnlyThePagesOwnFiles) {
  MakePage();
  TestEnvironment::WriteFile(env.Root() / "private/id_secret.jpg", "not for the web");
  TestEnvironment::WriteFile(Work() / "notes.txt", "mine");
  // The link lies inside the picture folder but leads out of it, so a check of the path's text
  // alone would let it through.
  fs::create_symlink(env.Root() / "private/id_secret.jpg", Work() / "shop/linked.jpg");
  std::string html = TestEnvironment::ReadFile(PagePath());
  // Six references that must not be followed: two absolute ones, the second as a file: address,
  // one that climbs out with .., one by full path, one beside the page that is neither picture nor
  // page, and the link.
  const std::string hidden = "<img src=\"/etc/passwd\" width=\"1\"><img src=\"file:///etc/hostname\">"
                             "<img src=\"../private/id_secret.jpg\"><img src=\"" + (env.Root() / "private/id_secret.jpg").string() +
                             "\"><img src=\"notes.txt\"><img src=\"./shop/linked.jpg\">";
  html.insert(html.find("</body>"), hidden);
  TestEnvironment::WriteFile(PagePath(), html);
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);

  CliRun published = Cli({"publish", Page()});
  // The publish counts as failed, since the page refers to files that are not on the server,
  // though its own files have been sent.
  EXPECT_EQ(published.status, 1) << published.err;
  EXPECT_EQ(published.out, "");
  for (const std::string& named : std::vector<std::string>{"/etc/passwd", "/etc/hostname", "../private/id_secret.jpg",
                                   (env.Root() / "private/id_secret.jpg").string(), "./shop/linked.jpg"})
    EXPECT_NE(published.err.find("  " + named + ": not sent, as it is not inside the page's folder"), std::string::npos)
        << named << "\n" << published.err;
  EXPECT_NE(published.err.find("  notes.txt: not sent, as it is not a picture or a page"), std::string::npos)
      << published.err;
  EXPECT_EQ(published.err.find("posted to the Internet"), std::string::npos) << published.err;
  std::set<std::string> served;
  for (const auto& [name, time] : ServerTimes(Served()))
    served.insert(name);
  // The comparison is for the whole served folder and not just /www, so a file that strayed
  // elsewhere would show as well. These are the page, the divider and five photos with their 2x
  // copies.
  EXPECT_EQ(served, (std::set<std::string>{"www/shop.htm", "www/shop/divider.png", "www/shop/photo1.jpg",
                                           "www/shop/photo1@2x.jpg", "www/shop/photo2.jpg", "www/shop/photo2@2x.jpg",
                                           "www/shop/photo3.jpg", "www/shop/photo3@2x.jpg", "www/shop/photo4.jpg",
                                           "www/shop/photo4@2x.jpg", "www/shop/photo5.jpg", "www/shop/photo5@2x.jpg"}));
  // The page lies on the server, but as the publish did not succeed its address is not given out.
  EXPECT_EQ(Cli({"address", Page()}).status, 1);
}

TEST_F(CliWorkflowTest, PictureOfAnotherHostKeepsItsAddressThroughChangesAndSaves) {
  MakePage();
  std::string html = TestEnvironment::ReadFile(PagePath());
  // An address without a scheme belongs to another host and must not be taken for a path on this
  // disk. The style names a picture that does not exist, which must not stop a save either.
  html.insert(html.find("</body>"), "<img src=\"//cdn.example.com/z.png\"><p style=\"background:url(x)\"></p>");
  TestEnvironment::WriteFile(PagePath(), html);
  CliRun added = Cli({"add", Page(), Photo("photo6.jpg", 800, 600)});
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(Cli({"modify", Page(), "photo1.jpg", "--quality", "70"}).status, 0);
  CliRun copied = Cli({"save-as", Page(), (Work() / "copy.htm").string()});
  ASSERT_EQ(copied.status, 0) << copied.err;
  // Three saves lie behind these pages: the addition, the change of quality and Save As. The
  // address has to come through each of them as it was written.
  for (const fs::path& page : {PagePath(), Work() / "copy.htm"})
    EXPECT_NE(TestEnvironment::ReadFile(page).find("src=\"//cdn.example.com/z.png\""), std::string::npos) << page;
  EXPECT_EQ(ImageTable().count("photo6.jpg"), 1u);
}

TEST_F(CliWorkflowTest, ChangesCopyOnlyPicturesFromOutsideThePage) {
  MakePage();
  const fs::path elsewhere = env.Root() / "elsewhere";
  fs::create_directories(elsewhere);
  test::WriteBytes(elsewhere / "logo.jpg", test::JpegBytes(test::PatternImage(40, 30)));
  // Named like a picture, but its contents are text.
  TestEnvironment::WriteFile(elsewhere / "fake.jpg", "a key, not a picture");
  std::string html = TestEnvironment::ReadFile(PagePath());
  // Three references out of the page's folder: a system file, a real picture by full path and the
  // text file by a file: address. Only the real picture may be copied.
  html.insert(html.find("</body>"), "<img src=\"/etc/passwd\"><img src=\"" + (elsewhere / "logo.jpg").string() +
                                        "\"><img src=\"file://" + (elsewhere / "fake.jpg").string() + "\">");
  TestEnvironment::WriteFile(PagePath(), html);
  ASSERT_EQ(Cli({"add", Page(), Photo("photo6.jpg", 800, 600)}).status, 0);
  ASSERT_EQ(Cli({"save-as", Page(), (Work() / "copy.htm").string()}).status, 0);
  // Checked for the page's own folder after `add` and for the new one after Save As, since both
  // commands gather pictures.
  for (const fs::path& folder : {Work() / "shop", Work() / "copy"}) {
    EXPECT_TRUE(TestEnvironment::ReadFile(folder / "logo.jpg") == TestEnvironment::ReadFile(elsewhere / "logo.jpg"))
        << folder;
    EXPECT_FALSE(fs::exists(folder / "passwd")) << folder;
    EXPECT_FALSE(fs::exists(folder / "fake.jpg")) << folder;
  }
}

TEST_F(CliWorkflowTest, PublishesAtOnceKeepEveryRecord) {
  constexpr int kPages = 6;
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  std::vector<fs::path> pages;
  // Six pages from five photos: i % 5 gives the last page photo1 again.
  for (int i = 0; i < kPages; ++i) {
    pages.push_back(Work() / ("page" + std::to_string(i) + ".htm"));
    ASSERT_EQ(Cli({"new", "-o", pages.back().string(), photos[static_cast<std::size_t>(i % 5)]}).status, 0);
  }
  // Started together, so their records are written at about the same moment.
  std::vector<FILE*> runs;
  // popen returns without waiting, so the six commands run side by side; Cli would run them one
  // after the other.
  const std::string cli = Quote((test::BuiltInstall() / "bin/brimfold-cli").string());
  for (const fs::path& page : pages)
    runs.push_back(popen((cli + " publish " + Quote(page.string()) + " --folder together 2>&1").c_str(), "r"));
  // Each run is read to its end and then collected, while the others go on.
  for (FILE* run : runs) {
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, run))
      out.append(buffer, n);
    EXPECT_EQ(pclose(run), 0) << out;
  }
  for (const fs::path& page : pages) {
    CliRun address = Cli({"address", page.string()});
    // A record lost to another run that wrote at the same time would show here as an address that
    // cannot be given.
    EXPECT_EQ(address.out, "https://example.com/~seller/together/" + page.filename().string() + "\n") << address.err;
  }
  // Every page's files are on record: publishing again sends nothing.
  for (const fs::path& page : pages) {
    CliRun again = Cli({"publish", page.string()});
    // The three files are the page, the copy of its photo and the 2x copy. Without --folder the
    // page goes back to where its record says it went.
    EXPECT_NE(again.err.find("Sent 0 files, 3 unchanged."), std::string::npos) << page << again.err;
  }
}

TEST_F(CliWorkflowTest, PagesNamedWithBlanksAndQuotesPublishEveryPicture) {
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  // A double quote in both the folder and the page name: it has to be escaped in the page's HTML,
  // percent-encoded in addresses and left as it is on disk.
  const fs::path quoted = Work() / "we\"ird" / "pa\"ge.htm";
  const fs::path blank = Work() / "Red Lamp.htm";
  for (const fs::path& page : {quoted, blank}) {
    SCOPED_TRACE(page.string());
    fs::create_directories(page.parent_path());
    ASSERT_EQ(Cli({"new", "--template", "showcase/alternating.htm", "--thumbnails", "-o", page.string(), photos[0],
                   photos[1], photos[2]})
                  .status,
              0);
    CliRun published = Cli({"publish", page.string(), "--folder", "sale"});
    ASSERT_EQ(published.status, 0) << published.err;
    // The server's copy finds every picture and enlarged page it names.
    const fs::path served = Served() / "www/sale" / page.filename();
    const std::string html = TestEnvironment::ReadFile(served);
    // Collects the addresses that start at the page's own folder. They are looked up beside the
    // served page, as a browser would resolve them.
    std::regex reference(R"re((?:src|href)="(\./[^"]+)")re", std::regex::icase);
    int found = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it, ++found) {
      // As a browser reads it: the attribute's character references, then the address's escapes.
      const std::string address = std::regex_replace(std::string((*it)[1]), std::regex("&quot;"), "\"");
      EXPECT_TRUE(fs::is_regular_file(served.parent_path() / DecodeAddress(address))) << address;
    }
    // Three photos with thumbnails give three src and three href addresses. The lower bound also
    // keeps the loop above from passing because it found nothing.
    EXPECT_GE(found, 6); // three thumbnails and their enlarged pages
    CliRun address = Cli({"address", page.string()});
    EXPECT_EQ(address.status, 0) << address.err;
    // The file on the server keeps its plain name, while the printed address has it encoded.
    EXPECT_EQ(address.out, "https://example.com/~seller/sale/" + EncodeAddress(page.filename().string()) + "\n");
  }
}

TEST_F(CliWorkflowTest, ServerCopiesChangedBehindOurBackAreSentAgain) {
  MakePage();
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  // Puts the twelve files on the server and on record. From here on the record alone would say
  // that there is nothing to send.
  ASSERT_EQ(Cli({"publish", Page()}).status, 0);
  // Deleted by the host, and replaced by someone else's upload.
  fs::remove(Served() / "www/shop/photo2.jpg");
  TestEnvironment::WriteFile(Served() / "www/shop/photo3.jpg", "another account's picture");
  CliRun again = Cli({"publish", Page()});
  ASSERT_EQ(again.status, 0) << again.err;
  // The missing file and the changed one go again, the other ten do not: the publish looks at what
  // the server holds and does not rely on its record alone.
  EXPECT_NE(again.err.find("Sent 2 files, 10 unchanged."), std::string::npos) << again.err;
  for (const char* name : {"photo2.jpg", "photo3.jpg"})
    EXPECT_TRUE(TestEnvironment::ReadFile(Served() / "www/shop" / name) == TestEnvironment::ReadFile(Work() / "shop" / name))
        << name;
  // The whole folder gone: everything again.
  fs::remove_all(Served() / "www");
  // The folder that the bookmark names is set up anew, but empty.
  fs::create_directories(Served() / "www");
  CliRun gone = Cli({"publish", Page()});
  ASSERT_EQ(gone.status, 0) << gone.err;
  EXPECT_NE(gone.err.find("Sent 12 files, 0 unchanged."), std::string::npos) << gone.err;
}

TEST_F(CliWorkflowTest, SelfSignedFtpsCertificateIsTrustedOnlyByItsFingerprint) {
  MakePage();
  // A key and a certificate that it signs itself, made for this test. -nodes leaves the key
  // without a passphrase, so the server can start unattended.
  const fs::path certificate = env.Root() / "server.pem";
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=shop.example -keyout '" +
                         certificate.string() + "' -out '" + certificate.string() + ".crt' >/dev/null 2>&1")
                            .c_str()),
            0);
  // The server takes key and certificate from a single file, so the certificate is added after the
  // key.
  TestEnvironment::WriteFile(certificate, TestEnvironment::ReadFile(certificate) +
                                              TestEnvironment::ReadFile(certificate.string() + ".crt"));
  test::FtpTestServer::Options options;
  options.root = Served();
  options.certificate = certificate;
  server = std::make_unique<test::FtpTestServer>(options);
  ASSERT_EQ(Cli({"bookmarks", "add", "shop", "--server", "ftps://127.0.0.1", "--port", std::to_string(server->Port()),
                 "--user", "seller", "--password-stdin", "--server-folder", "/www", "--web-folder",
                 "https://example.com/~seller"},
                "s3cret-Pass\n")
                .status,
            0);
  // --yes answers questions about the page; it must not accept an unknown certificate, any more
  // than --no does. The refusal describes the certificate, and nothing is uploaded.
  for (const char* answers : {"--no", "--yes"}) {
    CliRun refused = Cli({answers, "publish", Page()});
    EXPECT_EQ(refused.status, 1) << answers;
    EXPECT_NE(refused.err.find("Subject: CN=shop.example"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(Served() / "www/shop.htm")) << answers;
  }
  CliRun refused = Cli({"publish", Page()});
  std::smatch found;
  // The refusal itself shows the option to use next. A SHA-256 fingerprint has 32 bytes: 64
  // hexadecimal digits and the 31 colons between them make 95 characters.
  const std::regex option("--trust-certificate (SHA256:[0-9A-F:]{95})");
  ASSERT_TRUE(std::regex_search(refused.err, found, option)) << refused.err;
  const std::string fingerprint = found[1];
  // The fingerprint in the description and the one in the suggested option must be the same, so
  // that the user compares what is then accepted.
  EXPECT_NE(refused.err.find("SHA-256 fingerprint: " + fingerprint), std::string::npos) << refused.err;

  CliRun wrong = Cli({"publish", Page(), "--trust-certificate", "SHA256:" + std::string(64, '0')});
  EXPECT_EQ(wrong.status, 1) << wrong.err;
  CliRun trusted = Cli({"publish", Page(), "--trust-certificate", fingerprint});
  ASSERT_EQ(trusted.status, 0) << trusted.err;
  EXPECT_EQ(TestEnvironment::ReadFile(Served() / "www/shop.htm"), TestEnvironment::ReadFile(PagePath()));
  // Remembered for that server.
  TestEnvironment::WriteFile(Served() / "www/shop.htm", "changed on the server");
  // Without the option this time, so the fingerprint must have been kept. The page on the server
  // was altered just before, so there is a file to send and the connection is really used: 1 sent,
  // 11 unchanged.
  CliRun again = Cli({"publish", Page()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Sent 1 file, 11 unchanged."), std::string::npos) << again.err;
}

TEST_F(CliWorkflowTest, CtrlCStopsThePublishAndRemovesTheFileHalfSent) {
  MakePage();
  // A background far larger than the throttle's first allowance: it takes seconds.
  std::string noise(2 << 20, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  // Put straight into the picture folder and named in the body tag below. The contents need not be
  // a real picture for the publish to send them.
  TestEnvironment::WriteFile(Work() / "shop/backdrop.png", noise);
  std::string html = TestEnvironment::ReadFile(PagePath());
  html.replace(html.find("<body"), 5, "<body background=\"./shop/backdrop.png\"");
  TestEnvironment::WriteFile(PagePath(), html);
  StartServer({}, 256 * 1024);
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);

  const fs::path err = env.Root() / "publish.err";
  // Started without the shell that Cli uses, since the signal has to reach the tool itself and the
  // test needs its process id.
  const pid_t pid = test::SpawnLogged({(test::BuiltInstall() / "bin/brimfold-cli").string(), "publish", Page()}, err,
                                      "cannot start brimfold-cli");
  // Interrupted while a picture is on its way: it is on the server, not yet whole.
  auto halfSent = [&] {
    // The folder may not exist on the server yet. With an error code the loop then finds nothing
    // and does not throw.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Served() / "www/shop", ec))
      if (fs::file_size(entry.path(), ec) < fs::file_size(Work() / "shop" / entry.path().filename(), ec))
        return true;
    return false;
  };
  // Looks every 20 ms for up to 20 seconds. The ASSERT after the loop tells a file caught halfway
  // from a time that ran out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!halfSent() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(halfSent());
  // The same signal that Ctrl+C sends.
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The tool must end by itself after cleaning up and not be ended by the signal. 130 is 128 plus
  // 2, the number of SIGINT, as shells report it.
  ASSERT_TRUE(WIFEXITED(status)) << TestEnvironment::ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 130) << TestEnvironment::ReadFile(err);
  EXPECT_NE(TestEnvironment::ReadFile(err).find("Stopped;"), std::string::npos) << TestEnvironment::ReadFile(err);
  // What is left on the server must be whole: each file there equals the local one, so the one cut
  // off has been removed.
  for (const auto& [name, time] : ServerTimes(Served() / "www"))
    EXPECT_TRUE(TestEnvironment::ReadFile(Served() / "www" / name) == TestEnvironment::ReadFile(Work() / name)) << name;
  // The page is not up yet when the pictures are still travelling, so visitors do not get a page
  // with pictures missing.
  EXPECT_FALSE(fs::exists(Served() / "www/shop.htm"));
  EXPECT_EQ(Cli({"address", Page()}).status, 1);
}

TEST_F(CliWorkflowTest, RepublishGoesWhereThePageWentLast) {
  MakePage();
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  ASSERT_EQ(Cli({"publish", Page(), "--folder", "spring"}).status, 0);
  const fs::path other = Work() / "other.htm";
  ASSERT_EQ(Cli({"new", "-o", other.string(), photos[0]}).status, 0);
  // A second page goes elsewhere in between, with the same bookmark. If the tool remembered one
  // last folder for everything, the first page would now follow it to autumn.
  ASSERT_EQ(Cli({"publish", other.string(), "--folder", "autumn"}).status, 0);
  CliRun again = Cli({"publish", Page()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "https://example.com/~seller/spring/shop.htm\n");
  // All 12 files are found in their old place, so nothing has to be sent.
  EXPECT_NE(again.err.find("Sent 0 files, 12 unchanged."), std::string::npos) << again.err;
  EXPECT_FALSE(fs::exists(Served() / "www/autumn/shop.htm"));
}

// One user picture as the page shows it: its copy and the srcset offering its 2x copy.
struct ShownPicture {
  // Both are the texts of the attributes as they stand in the tag; an empty one means that the tag
  // has no such attribute.
  std::string src;
  std::string srcset;
};

// The user pictures of a page (or an enlarged page) file, in order.
std::vector<ShownPicture> ShownPictures(const fs::path& page) {
  // Finds whole img tags first and then looks for the attributes in each, so their order in the
  // tag does not matter. Tags without the BFID of a user picture, placeholders among them, are
  // passed over.
  std::vector<ShownPicture> shown;
  std::string html = TestEnvironment::ReadFile(page);
  std::regex img(R"re(<img\b[^>]*>)re", std::regex::icase);
  // The = right after src keeps this from matching srcset.
  std::regex src(R"re(\bsrc="([^"]*)")re");
  std::regex srcset(R"re(\bsrcset="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), img); it != std::sregex_iterator(); ++it) {
    std::string tag = (*it)[0];
    if (tag.find("BFID=\"UI\"") == std::string::npos)
      continue;
    std::smatch found;
    ShownPicture picture;
    if (std::regex_search(tag, found, src))
      picture.src = found[1];
    if (std::regex_search(tag, found, srcset))
      picture.srcset = found[1];
    shown.push_back(picture);
  }
  return shown;
}

// The size is read from the file itself. A file that is missing or cannot be read gives 0x0, which
// no size expected in these tests equals, so a check on it fails without a crash.
std::pair<std::uint32_t, std::uint32_t> PixelSize(const fs::path& file) {
  auto info = ProbeImageFile(file.string());
  return info ? std::pair{info->width, info->height} : std::pair{0u, 0u};
}

using PixelSizes = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;

// Every user picture of the page (and, with thumbnails, of its enlarged pages) whose source
// is wider than its copy offers a 2x copy that exists and is twice the copy's size, or as
// large as the source when that is less; the others, and those named in `off`, offer none.
// `sources` gives each picture's source size. Returns the 2x files offered.
std::set<std::string> CheckTwiceCopies(const fs::path& page, const PixelSizes& sources,
                                       const std::set<std::string>& off = {}) {
  // Works in two passes: first it gathers the pictures of the page and of the enlarged pages
  // behind its thumbnails, then it checks each one against the size of its source.
  std::set<std::string> offered;
  // Each picture goes with the folder of the file it was found in, as its address is relative to
  // that file: ./shop/bfth_photo1.jpg counts from the page's folder, a picture of an enlarged page
  // from the folder of that page.
  std::vector<std::pair<fs::path, ShownPicture>> pictures;
  for (const ShownPicture& picture : ShownPictures(page)) {
    pictures.emplace_back(page.parent_path(), picture);
    if (fs::path(picture.src).filename().string().starts_with("bfth_")) {
      // bfth_ has 5 characters, so bfth_photo1.jpg leads to photo1.htm in the same folder.
      fs::path enlarged = page.parent_path() / fs::path(picture.src).parent_path() /
                          (fs::path(picture.src).stem().string().substr(5) + ".htm");
      EXPECT_TRUE(fs::exists(enlarged)) << enlarged;
      for (const ShownPicture& large : ShownPictures(enlarged))
        pictures.emplace_back(enlarged.parent_path(), large);
    }
  }
  for (const auto& [base, picture] : pictures) {
    SCOPED_TRACE(picture.src);
    const std::string name = fs::path(picture.src).filename().string();
    // `sources` and `off` go by the photo's name, so a thumbnail is looked up without its prefix
    // and shares the entry of its large copy.
    const std::string plain = name.starts_with("bfth_") ? name.substr(5) : name;
    const auto single = PixelSize(base / picture.src);
    EXPECT_GT(single.first, 0u);
    // The source's width as the copy stands (a turned copy stands on the source's height).
    auto [sourceWidth, sourceHeight] = sources.at(plain);
    // A copy that stands the other way round from its source has been turned. A 175x234 copy of a
    // 1024x768 photo is measured against 768x1024, so the width to compare with is 768. The values
    // are copies; `sources` keeps its own.
    if ((single.first < single.second) != (sourceWidth < sourceHeight))
      std::swap(sourceWidth, sourceHeight);
    const fs::path twiceFile = base / fs::path(picture.src).parent_path() / HiDpiName(name);
    // With 2x copies off for this picture, or a source no wider than the copy, both the attribute
    // and the file must be missing. An old 2x file left in the folder would fail here.
    if (off.contains(plain) || sourceWidth <= single.first) {
      EXPECT_EQ(picture.srcset, "");
      EXPECT_FALSE(fs::exists(twiceFile));
      continue;
    }
    EXPECT_NE(picture.srcset, "");
    const std::string address = picture.srcset.substr(0, picture.srcset.find(' '));
    const std::string density = picture.srcset.substr(picture.srcset.find(' ') + 1);
    EXPECT_EQ(address, (fs::path(picture.src).parent_path() / HiDpiName(name)).string());
    const auto twice = PixelSize(twiceFile);
    // The usual case: a 234x175 copy of a 1024 wide source needs 468 pixels, the source has them,
    // and the 2x copy is exactly 468x350.
    if (2 * single.first <= sourceWidth) {
      EXPECT_EQ(twice, std::pair(2 * single.first, 2 * single.second));
      EXPECT_EQ(density, "2x");
    } else {
      // The source falls short of twice the width, so the 2x copy is as wide as the source and the
      // density says how much sharper it is. A 312 wide source behind a 234 wide copy gives 312 /
      // 234, about 1.333.
      EXPECT_EQ(twice.first, sourceWidth);
      EXPECT_NEAR(std::stod(density), static_cast<double>(twice.first) / single.first, 0.001) << density;
    }
    // Collected by file name without the folder, so the results for a page and for its copy under
    // another name can be compared.
    offered.insert(fs::path(address).filename().string());
  }
  return offered;
}

TEST_F(CliWorkflowTest, TwiceCopiesFollowEveryOperation) {
  ASSERT_EQ(Cli({"settings", "set", "HiDpiCopies", "1"}).status, 0);
  // A flag may be set as 1 or 0 and reads back as true or false.
  EXPECT_EQ(Cli({"settings", "get", "HiDpiCopies"}).out, "true\n");
  // The source sizes by file name. small.jpg is wider than its copy but not twice as wide,
  // tiny.jpg is no wider at all; together with the photos they cover the three cases of
  // CheckTwiceCopies.
  PixelSizes widths{{"small.jpg", {312, 232}}, {"tiny.jpg", {200, 150}}};
  for (int i = 1; i <= 5; ++i)
    widths["photo" + std::to_string(i) + ".jpg"] = {1024, 768};
  const std::string small = Photo("small.jpg", 312, 232);
  const std::string tiny = Photo("tiny.jpg", 200, 150);
  CliRun made = Cli({"new", "--template", "showcase/alternating.htm", "-o", Page(), photos[0], photos[1], photos[2],
                     small, tiny});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ShownPictures(PagePath()).size(), 5u);
  // The source of tiny.jpg is no larger than its copy: nothing sharper to offer.
  EXPECT_EQ(CheckTwiceCopies(PagePath(), widths),
            (std::set<std::string>{"photo1@2x.jpg", "photo2@2x.jpg", "photo3@2x.jpg", "small@2x.jpg"}));

  struct Step {
    const char* name;
    std::vector<std::string> args;
    const char* rewritten; // a 2x copy that the step writes again
  };
  // The steps build on one another, so their order matters: photo1 is resized before photo4
  // replaces it, photo3 is brightened before it is removed, and the thumbnails cover the pictures
  // that are left by then.
  const std::vector<Step> steps{
      {"size", {"modify", Page(), "photo1.jpg", "--size", "50"}, "photo1@2x.jpg"},
      {"rotate", {"modify", Page(), "photo2.jpg", "--rotate", "right"}, "photo2@2x.jpg"},
      {"brightness", {"modify", Page(), "photo3.jpg", "--brightness", "40"}, "photo3@2x.jpg"},
      {"quality", {"modify", Page(), "small.jpg", "--quality", "90"}, "small@2x.jpg"},
      {"replace", {"replace", Page(), "photo1.jpg", photos[3]}, "photo4@2x.jpg"},
      {"remove", {"remove", Page(), "photo3.jpg"}, nullptr},
      {"swap", {"swap", Page(), "photo2.jpg", "small.jpg"}, nullptr},
      {"add", {"add", Page(), photos[4]}, "photo5@2x.jpg"},
      {"thumbnails on", {"thumbnails", "on", Page()}, "bfth_photo2@2x.jpg"},
      {"thumbnails off", {"thumbnails", "off", Page()}, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const fs::path rewritten = Work() / "shop" / (step.rewritten ? step.rewritten : "none");
    // The bytes before the step. A 2x copy that is merely still there would be a stale one, so the
    // check below asks for other bytes as well as for its being offered.
    const std::string before = TestEnvironment::ReadFile(rewritten);
    CliRun run = Cli(step.args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Looks at the whole page after each step and not just at the picture changed, so a step that
    // spoils a neighbour is caught at once.
    std::set<std::string> offered = CheckTwiceCopies(PagePath(), widths);
    if (step.rewritten) {
      EXPECT_TRUE(offered.contains(step.rewritten));
      EXPECT_NE(TestEnvironment::ReadFile(rewritten), before);
    }
  }
  std::vector<std::string> order;
  for (const ShownPicture& picture : ShownPictures(PagePath()))
    order.push_back(fs::path(picture.src).filename().string());
  // From 1 2 3 small tiny: photo4 replaces photo1, photo3 goes, photo2 and small change places,
  // and photo5 joins at the end. Size, turn, brightness, quality and thumbnails leave the order
  // alone.
  EXPECT_EQ(order, (std::vector<std::string>{"photo4.jpg", "small.jpg", "photo2.jpg", "tiny.jpg", "photo5.jpg"}));

  // Saved under another name, the page takes its 2x copies along.
  CliRun saved = Cli({"save-as", Page(), (Work() / "my copy").string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::set<std::string> savedCopies = CheckTwiceCopies(Work() / "my_copy.htm", widths);
  // The copy under the new name offers the same 2x files as the page it was made from.
  EXPECT_EQ(savedCopies, CheckTwiceCopies(PagePath(), widths));
  EXPECT_TRUE(savedCopies.contains("photo4@2x.jpg"));
  EXPECT_NE(TestEnvironment::ReadFile(Work() / "my_copy.htm").find("srcset=\"./my_copy/photo4@2x.jpg "),
            std::string::npos);

  // Turned off, a picture changed next loses its 2x copy; the others keep theirs.
  ASSERT_EQ(Cli({"settings", "set", "HiDpiCopies", "0"}).status, 0);
  ASSERT_EQ(Cli({"modify", Page(), "photo4.jpg", "--quality", "70"}).status, 0);
  EXPECT_FALSE(fs::exists(Work() / "shop/photo4@2x.jpg"));
  // The pictures are checked again with photo4 as the one without a 2x copy. One file fewer is
  // offered than before, so switching the setting off has not touched the rest.
  EXPECT_EQ(CheckTwiceCopies(PagePath(), widths, {"photo4.jpg"}).size() + 1, savedCopies.size());
}

TEST_F(CliWorkflowTest, TwiceCopiesArePublishedAndOfferedInTheAuction) {
  ASSERT_EQ(Cli({"settings", "set", "HiDpiCopies", "1"}).status, 0);
  CliRun made = Cli({"new", "--thumbnails", "-o", Page(), photos[0], photos[1]});
  ASSERT_EQ(made.status, 0) << made.err;
  const PixelSizes widths{{"photo1.jpg", {1024, 768}}, {"photo2.jpg", {1024, 768}}};
  const std::set<std::string> offered = CheckTwiceCopies(PagePath(), widths);
  // Two files for each photo: the thumbnail on the page and the large copy on the enlarged page
  // both get a sharper version.
  EXPECT_EQ(offered, (std::set<std::string>{"bfth_photo1@2x.jpg", "photo1@2x.jpg", "bfth_photo2@2x.jpg", "photo2@2x.jpg"}));

  // A screen of ordinary density loads the page and its copies only.
  std::vector<std::string> loaded{Page()};
  for (const ShownPicture& picture : ShownPictures(PagePath()))
    loaded.push_back((Work() / picture.src).string());
  // The expected figures come from the estimate function itself, so what is tested is which files
  // the command counts.
  page::DownloadEstimate expected = page::EstimateDownloadTime(loaded, PagePath());
  EXPECT_EQ(Cli({"estimate", Page()}).out,
            "28k Modem: " + expected.modem28k + "\n56k Modem: " + expected.modem56k + "\nCable/DSL: " + expected.cable + "\n");

  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  CliRun published = Cli({"publish", Page()});
  ASSERT_EQ(published.status, 0) << published.err;
  for (const std::string& file : offered)
    EXPECT_EQ(TestEnvironment::ReadFile(Served() / "www/shop" / file), TestEnvironment::ReadFile(Work() / "shop" / file))
        << file;

  CliRun auction = Cli({"auction", Page()});
  ASSERT_EQ(auction.status, 0) << auction.err;
  // Takes the address in front of " 2x", which by now must be a full one.
  std::regex srcset(R"re(srcset="([^" ]*) 2x")re");
  std::set<std::string> addresses;
  for (auto it = std::sregex_iterator(auction.out.begin(), auction.out.end(), srcset); it != std::sregex_iterator(); ++it)
    addresses.insert((*it)[1]);
  // The listing shows the thumbnails, so their 2x copies are offered; those of the large pictures
  // belong to the enlarged pages.
  EXPECT_EQ(addresses, (std::set<std::string>{"https://example.com/~seller/shop/bfth_photo1@2x.jpg",
                                              "https://example.com/~seller/shop/bfth_photo2@2x.jpg"}));
  EXPECT_EQ(TestEnvironment::ReadFile(PagePath()).find("https://"), std::string::npos);

  // Republishing sends the pictures that changed: the thumbnail, the large copy and their 2x copies.
  const auto before = fs::file_time_type::clock::now();
  // The thumbnail is the name given, but the photo behind it is meant: its large copy changes too.
  ASSERT_EQ(Cli({"modify", Page(), "bfth_photo2.jpg", "--brightness", "30"}).status, 0);
  CliRun again = Cli({"publish", Page()});
  ASSERT_EQ(again.status, 0) << again.err;
  std::vector<std::string> sent;
  for (const auto& [name, time] : ServerTimes(Served() / "www"))
    if (time > before && !name.ends_with(".htm"))
      sent.push_back(name);
  EXPECT_EQ(sent, (std::vector<std::string>{"shop/bfth_photo2.jpg", "shop/bfth_photo2@2x.jpg", "shop/photo2.jpg",
                                            "shop/photo2@2x.jpg"}));

  // A picture taken off the page takes its 2x copies off the server too.
  ASSERT_EQ(Cli({"remove", Page(), "photo1.jpg"}).status, 0);
  // The server loses both 2x files of the removed photo, that of the thumbnail and that of the
  // large copy, while photo2 keeps its own.
  ASSERT_EQ(Cli({"--yes", "publish", Page()}).status, 0);
  EXPECT_FALSE(fs::exists(Served() / "www/shop/photo1@2x.jpg"));
  EXPECT_FALSE(fs::exists(Served() / "www/shop/bfth_photo1@2x.jpg"));
  EXPECT_TRUE(fs::exists(Served() / "www/shop/photo2@2x.jpg"));
}

TEST_F(CliWorkflowTest, EightBookmarksAddedAtOnceAreAllKept) {
  std::string command;
  // Each command reads the password from a file of its own and is put in the background with &, so
  // the eight run at the same time and write the same bookmark store.
  for (int i = 0; i < 8; ++i) {
    fs::path in = env.Root() / ("pw" + std::to_string(i));
    TestEnvironment::WriteFile(in, "secret\n");
    command += Quote((test::BuiltInstall() / "bin/brimfold-cli").string()) + " bookmarks add b" + std::to_string(i) +
               " --server 127.0.0.1 --user u --password-stdin --server-folder /www --web-folder "
               "https://example.com/x <" + Quote(in.string()) + " & ";
  }
  command += "wait";
  // `wait` without arguments returns 0 whatever its jobs returned, so this only shows that the
  // shell ran. Whether the bookmarks were stored is seen in the list below.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> names;
  for (const std::string& line : Lines(Cli({"bookmarks", "list"}).out))
    names.push_back(line.substr(line[0] == '*' ? 1 : 0, line.find('\t') - (line[0] == '*' ? 1 : 0)));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}));
}

TEST_F(CliWorkflowTest, BookmarkInputIsChecked) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int status;
    std::string message;
  };
  // The values just outside the range and the highest one inside it. /etc/hostname serves as a key
  // file because a password is given too, and the pair is what is refused. The last case has no
  // message and must succeed.
  const std::vector<Case> cases{
      {"port too large", {"--port", "99999"}, 2, "1 to 65535"},
      {"port with letters", {"--port", "21x"}, 2, "1 to 65535"},
      {"port zero", {"--port", "0"}, 2, "1 to 65535"},
      {"unknown protocol", {"--protocol", "gopher"}, 2, "ftp, ftps or sftp"},
      {"password and key", {"--key", "/etc/hostname"}, 2, "give one of"},
      {"highest port", {"--port", "65535"}, 0, ""},
  };
  for (const Case& c : cases) {
    // The case's name doubles as the bookmark's name, which is why "highest port" can be used
    // below.
    std::vector<std::string> args{"bookmarks", "add", c.name, "--server", "127.0.0.1", "--user", "u",
                                  "--password-stdin", "--server-folder", "/www", "--web-folder", "https://e.com/x"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliRun run = Cli(args, "secret\n");
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
  }
  CliRun quoted = Cli({"bookmarks", "add", "my \"shop\"", "--server", "127.0.0.1", "--user", "u", "--password-stdin",
                       "--server-folder", "/www", "--web-folder", "https://e.com/x"},
                      "secret\n");
  // The name is well formed as an argument but cannot be stored, so it is a refusal with status 1
  // and not wrong usage.
  EXPECT_EQ(quoted.status, 1);
  EXPECT_NE(quoted.err.find("cannot contain double quotes"), std::string::npos) << quoted.err;
  // Of the seven attempts one was accepted, so the list has one line; a refused bookmark must not
  // be stored in part.
  EXPECT_EQ(Lines(Cli({"bookmarks", "list"}).out).size(), 1u);

  // Removing the default bookmark also clears the default setting.
  ASSERT_EQ(Cli({"bookmarks", "default", "highest port"}).status, 0);
  ASSERT_EQ(Cli({"bookmarks", "remove", "highest port"}).status, 0);
  // An empty setting prints as an empty line.
  EXPECT_EQ(Cli({"settings", "get", "DefaultBookMark"}).out, "\n");
}

TEST_F(CliWorkflowTest, LsEscapesServerNamesAndPrintsPlainDates) {
  TestEnvironment::WriteFile(Served() / "www" / "plain.txt", "x");
  // A name that would retitle the window, sound the bell, break the columns with a tab and clear
  // the screen if it were printed as it is.
  TestEnvironment::WriteFile(Served() / "www" / "bad\x1b]0;owned\x07\tname\x1b[2J.txt", "y");
  // The character after rtl reverses the direction of what follows, so the name would seem to end
  // in another extension.
  TestEnvironment::WriteFile(Served() / "www" / "rtl\u202egpj.exe", "z");
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  CliRun listed = Cli({"ls", "shop"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find('\x07'), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("\u202e"), std::string::npos) << listed.out;
  std::vector<std::string> lines = Lines(listed.out);
  ASSERT_EQ(lines.size(), 3u) << listed.out;
  for (const std::string& line : lines) {
    // Three tabs for four columns. The tab inside the second name must not count, as it is printed
    // as a backslash and a t.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
    // A dash for a file, the size in bytes and the date as year, month, day, hour and minute in
    // digits, free of month names in some language.
    EXPECT_TRUE(std::regex_search(line, std::regex("^-\t\\d+\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\t"))) << line;
  }
  // The backslashes are doubled for the compiler; the output holds a single one before each x, t
  // and u.
  EXPECT_NE(listed.out.find("\tbad\\x1b]0;owned\\x07\\tname\\x1b[2J.txt\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\trtl\\u202egpj.exe\n"), std::string::npos) << listed.out;
}

// A photo whose name holds control characters gets a copy name without them; the
// pictures of a page made elsewhere are listed with their controls, bidirectional
// ones included, escaped, one picture a line, four columns each.
TEST_F(CliWorkflowTest, PictureNamesReachTheTerminalEscaped) {
  const std::string odd = Photo("e\x1b[2Jx\ty.jpg", 640, 480);
  ASSERT_EQ(Cli({"new", "-o", Page(), odd}).status, 0);
  // The escape character, the bracket and the tab have each become an underscore, which gives
  // e__2Jx_y.jpg.
  EXPECT_EQ(SlotsOf(PagePath()), std::vector<std::string>{"UI e__2Jx_y.jpg"});

  const fs::path made = Work() / "elsewhere.htm";
  fs::create_directories(Work() / "elsewhere");
  // Copies under the raw names, since the tool itself would not write a page with such names. Both
  // have the bytes of the cleaned copy, which is why one file size serves for both rows below.
  fs::copy_file(Work() / "shop/e__2Jx_y.jpg", Work() / "elsewhere/e\x1b[2Jx\ty.jpg");
  fs::copy_file(Work() / "shop/e__2Jx_y.jpg", Work() / "elsewhere/rtl\u202egpj.exe.jpg");
  // The addresses are percent-encoded: %1B is the escape character, %09 the tab and %E2%80%AE the
  // direction mark in UTF-8. The tool decodes them to find the files, so it has the raw characters
  // in hand when it prints the names.
  TestEnvironment::WriteFile(made, "<html><body><table BFID=\"FX\"><tr><td><img BFID=\"UI\" "
                                   "src=\"./elsewhere/e%1B%5B2Jx%09y.jpg\"></td><td><img BFID=\"UI\" "
                                   "src=\"./elsewhere/rtl%E2%80%AEgpj.exe.jpg\"></td></tr></table></body></html>");
  CliRun listed = Cli({"images", made.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // One row for each picture in spite of the control characters. The photo had 640x480, so its
  // copy is 233x175.
  EXPECT_EQ(listed.out, "e\\x1b[2Jx\\ty.jpg\t233x175\t" +
                            std::to_string(fs::file_size(Work() / "shop/e__2Jx_y.jpg")) + "\tUI\n"
                            "rtl\\u202egpj.exe.jpg\t233x175\t" +
                            std::to_string(fs::file_size(Work() / "shop/e__2Jx_y.jpg")) + "\tUI\n");
  // Messages too: every line on standard error.
  CliRun missing = Cli({"add", Page(), (Work() / "gone\x1b[2J\u202e.jpg").string()});
  EXPECT_EQ(missing.status, 1);
  // The name comes from the command line this time and goes into an error message, a different way
  // to the terminal from the listing.
  EXPECT_NE(missing.err.find("gone\\x1b[2J\\u202e.jpg"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
}

// On a terminal the progress line of a publish follows the bytes of all the files
// once they travel: no count of steps that grows by the files, no figures of one file
// carried onto the next.
TEST_F(CliWorkflowTest, TheProgressLineFollowsWhatIsSent) {
  MakePage();
  // Slowed to 400000 bytes a second, so that the transfer lasts long enough for the line to be
  // drawn while bytes are on their way.
  StartServer({}, 400000);
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  CliRun published = OnTerminal({"publish", Page()}, {});
  ASSERT_EQ(published.status, 0) << published.out;
  std::smatch sent;
  ASSERT_TRUE(std::regex_search(published.out, sent, std::regex("Sent (\\d+) files"))) << published.out;
  // The tool's closing count is the measure for the totals shown in the progress line.
  const int files = std::stoi(sent[1].str());
  // What the line showed last, carried through the loop: file number and share may stay or grow
  // but not fall, and the total of bytes is fixed by the first line that shows one.
  int lastFile = 0;
  int lastPercent = 0;
  std::string total;
  int counted = 0;
  std::string previous;
  for (const std::string& line : Redraws(published.out)) {
    if (line.empty())
      continue;
    // A step that changes nothing the line shows (a folder entered after it was made) draws nothing.
    EXPECT_NE(line, previous);
    previous = line;
    std::smatch count;
    // Matches a bar followed by a count, as in "[###   ] 3/12 Sending".
    if (std::regex_search(line, count, std::regex("^\\[[# ]+\\] (\\d+)/(\\d+) Sending"))) {
      ++counted;
      EXPECT_EQ(std::stoi(count[2].str()), files) << line;
      EXPECT_GE(std::stoi(count[1].str()), lastFile) << line;
      lastFile = std::stoi(count[1].str());
    }
    // The figures are of all the files: one total throughout, and a share that only grows.
    std::smatch figures;
    // Matches figures such as "1.2 MB/3.4 MB 35%". The first group is the total, the second the
    // share.
    if (std::regex_search(line, figures, std::regex(" [0-9.]+ [KMG]?B/([0-9.]+ [KMG]?B) (\\d+)%"))) {
      if (total.empty())
        total = figures[1].str();
      EXPECT_EQ(figures[1].str(), total) << line;
      EXPECT_GE(std::stoi(figures[2].str()), lastPercent) << line;
      lastPercent = std::stoi(figures[2].str());
    }
  }
  // At least one line for each file, the count reaching the last one and the share reaching 100;
  // otherwise the loop could pass with hardly a line drawn.
  EXPECT_GE(counted, files) << published.out;
  EXPECT_EQ(lastFile, files) << published.out;
  EXPECT_EQ(lastPercent, 100) << published.out;
  // The commands before the files travel are steps of a queue: named, never counted.
  CliRun listed = OnTerminal({"ls", "shop"}, {});
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const std::string& out : {published.out, listed.out})
    for (const std::string& line : Redraws(out)) {
      // Connecting and making folders may be named after a bar, but not with a count in front.
      EXPECT_FALSE(std::regex_search(line, std::regex("^\\[[# ]+\\] \\d+/\\d+ (Connecting|Creating)"))) << line;
    }
  EXPECT_NE(listed.out.find("Connecting"), std::string::npos) << listed.out;
}

// The command-line tool's progress on a terminal: one bar per stage the user follows
// (adding the photos, saving the page), none for the program's one-step runs, a bar
// that never goes back within its stage and is never full while its last item is in
// hand, and no line left standing at the end.
TEST_F(CliWorkflowTest, TheProgressLineShowsEachStageOnceAndOnlyForward) {
  std::vector<std::string> args{"new", "--thumbnails", "-o", Page()};
  args.insert(args.end(), photos.begin(), photos.end());
  CliRun made = OnTerminal(args, {});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::vector<std::string> lines = Redraws(made.out);
  // The groups are the inside of the bar, the items done, the items in total and the first word of
  // the text, by which the stage is known.
  const std::regex bar(R"(^\[([# ]+)\] (\d+)/(\d+) (\S+))");
  std::vector<std::string> stages;
  int lastDone = 0;
  std::size_t lastFilled = 0;
  int total = 0;
  for (const std::string& line : lines) {
    // These are runs of a single step and must not be drawn at all.
    EXPECT_EQ(line.find("Loading page"), std::string::npos) << line;
    EXPECT_EQ(line.find("Examining"), std::string::npos) << line;
    std::smatch drawn;
    if (!std::regex_search(line, drawn, bar))
      continue;
    const std::size_t filled = static_cast<std::size_t>(std::count(drawn[1].first, drawn[1].second, '#'));
    const int done = std::stoi(drawn[2].str());
    // A new word starts a new stage: its total is taken over and the marks for going backwards are
    // reset, as a bar may begin again from the left here and nowhere else.
    if (stages.empty() || stages.back() != drawn[4].str()) {
      // A stage already left must not return, so a bar that switches to and fro between two stages
      // fails.
      EXPECT_EQ(std::find(stages.begin(), stages.end(), drawn[4].str()), stages.end()) << "a stage came back: " << line;
      stages.push_back(drawn[4].str());
      total = std::stoi(drawn[3].str());
      lastDone = 0;
      lastFilled = 0;
    }
    EXPECT_EQ(std::stoi(drawn[3].str()), total) << line;
    EXPECT_GE(done, lastDone) << line;
    EXPECT_GE(filled, lastFilled) << line;
    // The item named is still being worked on.
    EXPECT_LT(filled, drawn[1].length()) << line;
    lastDone = done;
    lastFilled = filled;
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"Adding", "Saving"})) << made.out;
  ASSERT_FALSE(lines.empty());
  // The last redraw has nothing after it, so the line was cleared before the tool ended.
  EXPECT_EQ(lines.back(), "") << "the last line stayed: " << made.out;
}

TEST_F(CliWorkflowTest, NoProgressIsDrawnOffATerminal) {
  StartServer();
  ASSERT_EQ(AddBookmark("shop", "s3cret-Pass", "https://example.com/~seller").status, 0);
  std::vector<std::string> args{"new", "--thumbnails", "-o", Page()};
  args.insert(args.end(), photos.begin(), photos.end());
  // Making the page comes first, as the publish needs it. Neither stream may hold a carriage
  // return or an escape character, so output sent to a file stays plain text.
  for (const std::vector<std::string>& command : {args, {"publish", Page()}}) {
    CliRun run = Cli(command);
    ASSERT_EQ(run.status, 0) << command.front() << ": " << run.err;
    EXPECT_EQ(run.err.find_first_of("\r\x1b"), std::string::npos) << command.front() << ": " << run.err;
    EXPECT_EQ(run.out.find_first_of("\r\x1b"), std::string::npos) << command.front() << ": " << run.out;
  }
}

TEST_F(CliWorkflowTest, SftpBookmarkWithAKeyPublishesAPage) {
  // A missing SSH server fails the test and does not skip it, so the gap is noticed.
  ASSERT_TRUE(test::SshTestServer::Available()) << "openssh-server is not installed (scripts/setup.sh)";
  test::SshTestServer ssh(env.Root() / "sshd");
  MakePage();
  CliRun added = Cli({"bookmarks", "add", "ssh", "--protocol", "sftp", "--server", "127.0.0.1", "--port",
                      std::to_string(ssh.Port()), "--user", ssh.User(), "--key", ssh.UserKey().string(),
                      "--server-folder", (Served() / "www").string(), "--web-folder", "https://example.com/~seller"});
  ASSERT_EQ(added.status, 0) << added.err;
  // Searches the home folder for the bookmark file, wherever below it the tool keeps it.
  std::string stored;
  for (const auto& entry : fs::recursive_directory_iterator(env.Home()))
    if (entry.path().filename() == "UserBookmarks.txt")
      stored = TestEnvironment::ReadFile(entry.path());
  EXPECT_NE(stored.find(" - " + std::to_string(ssh.Port())), std::string::npos) << "no password stored: " << stored;

  // Unknown host: refused with the way to trust it, also with --yes.
  CliRun refused = Cli({"--yes", "publish", Page()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(ssh.Fingerprint()), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("ssh-keyscan"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(env.Home() / ".ssh/known_hosts"));
  EXPECT_FALSE(fs::exists(Served() / "www/shop.htm"));

  // What the user does after comparing the fingerprint. The publish that was refused now goes
  // through unchanged.
  TestEnvironment::WriteFile(env.Home() / ".ssh/known_hosts", ssh.KnownHostsLine());
  CliRun published = Cli({"publish", Page()});
  ASSERT_EQ(published.status, 0) << published.err;
  EXPECT_EQ(published.out, "https://example.com/~seller/shop.htm\n");
  EXPECT_EQ(TestEnvironment::ReadFile(Served() / "www/shop.htm"), TestEnvironment::ReadFile(PagePath()));
  EXPECT_TRUE(TestEnvironment::ReadFile(Served() / "www/shop/photo3.jpg") ==
              TestEnvironment::ReadFile(Work() / "shop/photo3.jpg"));
}

// Secrets typed on a terminal are asked for and never echoed.
TEST_F(CliWorkflowTest, SecretsOnATerminalAreAskedWithoutEcho) {
  MakePage();
  StartServer();
  // --password-stdin meets a terminal here, so the tool prompts for the password.
  CliRun added = OnTerminal({"bookmarks", "add", "shop", "--server", "127.0.0.1", "--port",
                             std::to_string(server->Port()), "--user", "seller", "--password-stdin", "--server-folder",
                             "/www", "--web-folder", "https://example.com/~seller"},
                            {{"Password: ", "s3cret-Pass"}});
  ASSERT_EQ(added.status, 0) << added.out;
  // OnTerminal drops what came before the answer, so this looks at the text from the answer on,
  // where an echo would be.
  EXPECT_EQ(added.out.find("s3cret"), std::string::npos) << added.out;
  // The login with the stored password shows that it arrived complete, without the line end.
  ASSERT_EQ(Cli({"publish", Page()}).status, 0);

  ASSERT_TRUE(test::SshTestServer::Available()) << "openssh-server is not installed (scripts/setup.sh)";
  test::SshTestServer ssh(env.Root() / "sshd");
  TestEnvironment::WriteFile(env.Home() / ".ssh/known_hosts", ssh.KnownHostsLine());
  // Adding a bookmark with a locked key works without the passphrase; it is needed when the key is
  // used.
  ASSERT_EQ(Cli({"bookmarks", "add", "ssh", "--protocol", "sftp", "--server", "127.0.0.1", "--port",
                 std::to_string(ssh.Port()), "--user", ssh.User(), "--key", ssh.LockedUserKey("open sesame").string(),
                 "--server-folder", (Served() / "ssh").string(), "--web-folder", "https://example.com/ssh"})
                .status,
            0);
  // Without a terminal there is nobody to ask: refused with the way out.
  CliRun refused = Cli({"publish", Page(), "--bookmark", "ssh"});
  // Standard input is a file, so the tool must give up with a message and not wait.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is protected by a passphrase, and none was given"), std::string::npos) << refused.err;
  CliRun published = OnTerminal({"publish", Page(), "--bookmark", "ssh"}, {{"Passphrase: ", "open sesame"}});
  ASSERT_EQ(published.status, 0) << published.out;
  EXPECT_EQ(published.out.find("sesame"), std::string::npos) << published.out;
  // The folder named in the bookmark did not exist before, so the publish has made it as well.
  EXPECT_EQ(TestEnvironment::ReadFile(Served() / "ssh/shop.htm"), TestEnvironment::ReadFile(PagePath()));
}

// Pictures no decoder reads are left out with one message that lists them; the
// others are placed and saved, and the tool exits 1.
TEST_F(CliWorkflowTest, UnreadablePicturesAreRefusedAndTheOthersPlaced) {
  // The raw material for the damaged picture: cut in half, the file begins as a proper JPEG and
  // then breaks off.
  const std::string jpeg = test::JpegBytes(test::PatternImage(400, 300));
  // A file, its bytes and the reason the tool must give. The reasons tell an empty file, one that
  // starts well and breaks off, and one that no decoder knows apart. The bytes with zeros in them
  // are built with a stated length, as a zero would otherwise end the text.
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty.jpg", "", "the file is empty"},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "the picture is damaged or incomplete"},
      {"notes.jpg", "shopping list", "no decoder could read it"},
      {"scan.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'), "no decoder could read it"},
  };
  // The bad files stand between two good ones, so the test sees that the photo after them is still
  // placed.
  std::vector<std::string> args{"new", "-o", Page(), photos[0]};
  for (const Case& c : cases) {
    fs::path bad = env.Root() / "photos" / c.file;
    test::WriteBytes(bad, c.bytes);
    args.push_back(bad.string());
  }
  args.push_back(photos[1]);
  CliRun made = Cli(args);
  // Status 1 although a page is made: the caller learns that not everything asked for was done.
  EXPECT_EQ(made.status, 1) << made.err;
  // One line each, one after the other: one message.
  std::size_t next = std::string::npos;
  for (const Case& c : cases) {
    const std::size_t at = made.err.find("The picture " + (env.Root() / "photos" / c.file).string() +
                                         " was not placed: " + c.reason);
    ASSERT_NE(at, std::string::npos) << made.err;
    // For the first case `next` is npos and the position is free. After that each message has to
    // begin right where the line before it ended, so nothing stands between them.
    EXPECT_TRUE(next == std::string::npos || at == next) << made.err;
    next = made.err.find('\n', at) + 1;
  }
  std::map<std::string, std::vector<std::string>> table = ImageTable();
  EXPECT_EQ(table.count("photo1.jpg"), 1u);
  EXPECT_EQ(table.count("photo2.jpg"), 1u);
  for (const Case& c : cases)
    EXPECT_EQ(table.count(NormalizeImageName(c.file)), 0u) << c.file;
  EXPECT_FALSE(fs::exists(Work() / "shop" / "empty.jpg"));

  // Added to an existing page, and as a replacement, the same holds.
  CliRun added = Cli({"add", Page(), (env.Root() / "photos/notes.jpg").string(), photos[2]});
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(ImageTable().count("photo3.jpg"), 1u);
  CliRun replaced = Cli({"replace", Page(), "photo1.jpg", (env.Root() / "photos/empty.jpg").string()});
  EXPECT_EQ(replaced.status, 1);
  EXPECT_NE(replaced.err.find("the file is empty"), std::string::npos) << replaced.err;
  // The replacement was empty, so photo1 must still stand in its slot.
  EXPECT_EQ(ImageTable().at("photo1.jpg").at(1), "234x175");
}

// A photo that already lies in the page's picture folder is the source of its own
// copy there: the copy gets another name and the photo keeps every byte, with and
// without thumbnails, and through later saves.
TEST_F(CliWorkflowTest, PhotoInsideThePictureFolderIsNeverWritten) {
  for (bool thumbnails : {false, true}) {
    // A folder for each pass, so the second does not find the files of the first.
    fs::path folder = Work() / (thumbnails ? "thumbs" : "plain");
    fs::create_directories(folder / "lamp");
    // Exactly where the page lamp.htm would put its own copy of a.jpg. Written there, the smaller
    // copy would destroy the photo it was made from.
    fs::path photo = folder / "lamp" / "a.jpg";
    fs::copy_file(photos[0], photo);
    const std::string original = TestEnvironment::ReadFile(photo);
    std::vector<std::string> args{"new", "-o", (folder / "lamp.htm").string(), photo.string()};
    if (thumbnails)
      args.push_back("--thumbnails");
    CliRun made = Cli(args);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(TestEnvironment::ReadFile(photo), original);
    std::string page = TestEnvironment::ReadFile(folder / "lamp.htm");
    // The copy has moved aside to a_1.jpg and the page refers to that, or to its thumbnail; a.jpg
    // must not appear in the page at all.
    EXPECT_NE(page.find(thumbnails ? "./lamp/bfth_a_1.jpg" : "./lamp/a_1.jpg"), std::string::npos) << page;
    EXPECT_EQ(page.find("./lamp/a.jpg"), std::string::npos) << page;
    EXPECT_TRUE(fs::exists(folder / "lamp/a_1.jpg"));
    // The enlarged page belongs to the thumbnails and takes the name of the copy, too.
    EXPECT_EQ(thumbnails, fs::exists(folder / "lamp/a_1.htm"));
    ASSERT_EQ(Cli({"add", (folder / "lamp.htm").string(), photos[1]}).status, 0);
    // Two more saves, one of which makes the copy of this very photo again from its source. With
    // thumbnails the picture goes by its thumbnail's name.
    ASSERT_EQ(Cli({"modify", (folder / "lamp.htm").string(), thumbnails ? "bfth_a_1.jpg" : "a_1.jpg", "--quality", "90"})
                  .status,
              0);
    EXPECT_EQ(TestEnvironment::ReadFile(photo), original);
  }
}

// An addition to a saved page, cut off at every file operation in turn (killed,
// or with the disk full from there on): once the page is next opened, the page, its
// sidecar and its picture folder are all as before or all as after, and nothing
// temporary stays beside them.
TEST_F(CliWorkflowTest, SavesAreAllOrNothingAtEveryFault) {
  ASSERT_EQ(Cli({"new", "-o", Page(), photos[0], photos[1]}).status, 0);
  // A picture whose copy changes and two new ones: old files are replaced and added.
  test::WriteBytes(photos[0], test::JpegBytes(test::PatternImage(500, 700)));
  const std::vector<std::string> add{"--yes", "add", Page(), photos[0], photos[2], photos[3]};
  // The starting state is kept outside the work folder, so that clearing the work folder for the
  // next round does not lose it.
  const fs::path saved = env.Root() / "saved";
  fs::copy(Work(), saved, fs::copy_options::recursive);
  const auto before = Snapshot(Work());
  auto restore = [&] {
    fs::remove_all(Work());
    fs::copy(saved, Work(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  };
  // One undisturbed run gives the state that a completed save must have. Comparing by bytes works
  // because the same command on the same files writes the same result.
  ASSERT_EQ(Cli(add).status, 0);
  const auto after = Snapshot(Work());
  ASSERT_NE(before, after);

  for (const char* mode : {"kill", "full"}) {
    int tried = 0;
    int survived = 0;
    // Moves the fault one file operation further each time. The limit merely ends a loop that
    // would not stop by itself; the normal way out is the break below.
    for (int at = 1; at < 5000; ++at) {
      // Every round has to start from the saved state, or the result of the last one would be
      // mistaken for that of this one.
      restore();
      // The library is loaded into the tool alone and learns from the environment how and at which
      // operation to strike.
      CliRun run = Cli(add, "",
                       std::string("LD_PRELOAD=") + Quote(BRIMFOLD_FAULT_INJECT) + " BRIMFOLD_FAULT_MODE=" + mode +
                           " BRIMFOLD_FAULT_AT=" + std::to_string(at) + " ");
      // In "kill" mode a status of 0 means that the tool ended before the counter got to `at`:
      // every operation has had its turn.
      const bool finished = run.status == 0 && std::string(mode) == "kill";
      ++tried;
      // Opening the page finishes or undoes a save that was cut off.
      ASSERT_EQ(Cli({"images", Page()}).status, 0) << mode << " at " << at;
      const auto now = Snapshot(Work());
      // Nothing between the two states is allowed: a new page with the old sidecar, or a temporary
      // folder left over, equals neither.
      const bool whole = now == before || now == after;
      EXPECT_TRUE(whole) << mode << " at " << at << ": " << run.err;
      // With a full disk the tool lives on and can report. If the page is as before, the command
      // has failed and must say so with status 1.
      if (std::string(mode) == "full" && now == before) {
        EXPECT_EQ(run.status, 1) << "a failed save says so, at " << at;
      }
      survived += whole ? 1 : 0;
      // With a full disk the loop ends at the first run that succeeds with the new state in place.
      if (finished || (std::string(mode) == "full" && run.status == 0 && now == after))
        break;
    }
    EXPECT_EQ(survived, tried) << mode;
    // Guards the test itself: if the library were not loaded, the first run would succeed and end
    // the loop at once.
    EXPECT_GT(tried, 20) << mode;
    std::cout << mode << ": " << survived << " of " << tried << " cut-off runs left the page whole\n";
  }
}

// A change the page cannot complete fails as a whole: each broken layout block file
// is named with what is wrong with it, the tool exits 1 and nothing is written, for a
// new page as for an addition to a saved one. A read-only page is refused up front.
TEST_F(CliWorkflowTest, ChangesThatCannotBeCompletedFailAndWriteNothing) {
  const fs::path blocks = env.Root() / "blocks";
  fs::create_directories(blocks);
  // Directs the tool to a block folder that the test fills, so the files of the install stay out
  // of it.
  ASSERT_EQ(Cli({"settings", "set", "PlaceHolderDirectory", blocks.string()}).status, 0);
  // One slot: the second photo needs a block from the file.
  const fs::path templ = Work() / "one.htm";
  TestEnvironment::WriteFile(templ, "<html><head><meta name=\"BFIM\" content=\"BFLD_ROW_1,1,1\"></head><body><table>"
                                    "<tr><td><table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td><img BFID=\"PH\" "
                                    "src=\"x.jpg\"></td></tr></table></td></tr></table></body></html>");
  // A sound slot of one picture, used whole in the good block and in parts of the broken ones.
  const std::string slot = "<table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td><img BFID=\"PH\" src=\"x.jpg\"></td></tr>"
                           "</table>\n<!-- BFLD_ROW_1 -->\n";
  // The template's block is marked ROW_1, and the tool looks for ROW_1.HTM when it needs another.
  const fs::path block = blocks / "ROW_1.HTM";
  struct Case {
    const char* name;
    std::optional<std::string> file; // nothing: no block file at all
    std::string message;
  };
  // Each file is broken in one way: not there, empty, without its first or its last marker line,
  // without a slot, or with tags that do not pair up in one direction or the other. The message
  // has to name the fault and the file.
  const std::vector<Case> cases{
      {"missing", std::nullopt, "Error: Unable to open : " + block.string()},
      {"empty", "", "Error: The layout block file is empty : " + block.string()},
      {"no begin line", slot, "Error: The layout block file has no BK_BEGIN_BLOCK line : " + block.string()},
      {"no end line", "<!--***BK_BEGIN_BLOCK***-->\n" + slot,
       "Error: The layout block file is incomplete : " + block.string()},
      {"no slot",
       "<!--***BK_BEGIN_BLOCK***-->\n<table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td>text only</td></tr></table>\n"
       "<!--***BK_END_BLOCK***-->\n",
       "Error: The layout block file has no picture slot : " + block.string()},
      {"a tag left open",
       "<!--***BK_BEGIN_BLOCK***-->\n<table BFID=\"FX\" BFSQ=\"ROW_1\"><tr><td><img BFID=\"PH\" src=\"x.jpg\"\n"
       "<!-- BFLD_ROW_1 -->\n<!--***BK_END_BLOCK***-->\n",
       "Error: The layout block file has unbalanced tags : " + block.string()},
      {"closes what it never opened",
       "<!--***BK_BEGIN_BLOCK***-->\n</td></tr></table>" + slot + "<!--***BK_END_BLOCK***-->\n",
       "Error: The layout block file has unbalanced tags : " + block.string()},
  };
  const fs::path page = Work() / "row.htm";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed in every round, so the case without a file does not find the one of the round
    // before.
    fs::remove(block);
    if (c.file)
      TestEnvironment::WriteFile(block, *c.file);
    CliRun made = Cli({"new", "--template", templ.string(), "-o", page.string(), photos[0], photos[1]});
    EXPECT_EQ(made.status, 1) << made.err;
    EXPECT_NE(made.err.find(c.message), std::string::npos) << made.err;
    // One photo would have fitted, but the change fails as a whole: neither page nor picture
    // folder may appear.
    EXPECT_FALSE(fs::exists(page));
    EXPECT_FALSE(fs::exists(Work() / "row"));

    // The same on a saved page whose one slot is taken: the page keeps every byte.
    TestEnvironment::WriteFile(block, "<!--***BK_BEGIN_BLOCK***-->\n" + slot + "<!--***BK_END_BLOCK***-->\n");
    // Made with a sound block file in place, which is then exchanged for the broken one, so the
    // fault strikes the later addition and not the making of the page.
    ASSERT_EQ(Cli({"new", "--template", templ.string(), "-o", page.string(), photos[0]}).status, 0);
    fs::remove(block);
    if (c.file)
      TestEnvironment::WriteFile(block, *c.file);
    // Taken after the exchange. The block file lies outside the work folder and plays no part in
    // the comparison.
    const auto before = Snapshot(Work());
    CliRun added = Cli({"add", page.string(), photos[1], photos[2]});
    EXPECT_EQ(added.status, 1) << added.err;
    EXPECT_NE(added.err.find(c.message), std::string::npos) << added.err;
    EXPECT_EQ(Snapshot(Work()), before);
    // The page is taken away again, as the next round checks that a failed `new` leaves none and
    // makes its own without --force.
    fs::remove_all(Work() / "row");
    fs::remove(page);
    fs::remove(Work() / "row.inf");
  }

  // A read-only page: refused with the program's message before anything is done.
  TestEnvironment::WriteFile(block, "<!--***BK_BEGIN_BLOCK***-->\n" + slot + "<!--***BK_END_BLOCK***-->\n");
  ASSERT_EQ(Cli({"new", "--template", templ.string(), "-o", page.string(), photos[0]}).status, 0);
  // Takes the write permission from everyone. The block file is sound again, so the permission is
  // the one thing in the way.
  fs::permissions(page, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto before = Snapshot(Work());
  CliRun added = Cli({"add", page.string(), photos[1]});
  EXPECT_EQ(added.status, 1);
  EXPECT_NE(added.err.find("Error: " + page.string() + " is read only. \n\nPlease save to a different location."),
            std::string::npos)
      << added.err;
  EXPECT_EQ(Snapshot(Work()), before);
}

// A page whose placeholder picture cannot be copied (a copy of a template made
// elsewhere): No to "Continue" leaves the page as it was and the command fails; Yes
// goes on without that file.
TEST_F(CliWorkflowTest, NoToAFileThatCannotBeCopiedLeavesThePage) {
  const fs::path page = Work() / "copied" / "page.htm";
  // A page with one free slot whose placeholder picture is looked for in the folder above, where
  // there is none.
  TestEnvironment::WriteFile(page, "<html><head><meta name=\"BFIM\" content=\"BFLD_GENERIC_1,1,1\"></head><body>"
                                   "<table><tr><td><table BFID=\"FX\" BFSQ=\"GENERIC_1\"><tr><td><img BFID=\"PH\" "
                                   "src=\"../placeholder.jpg\"></td></tr></table><!-- BFLD_GENERIC_1 --></td></tr>"
                                   "</table></body></html>");
  const auto before = Snapshot(Work());
  // A question is asked about the missing picture, and --no answers it: the photo is not added
  // either, and the files stay byte for byte as they were.
  CliRun declined = Cli({"--no", "add", page.string(), photos[0]});
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.err.find("Error: Unable to save file : placeholder.jpg.\nContinue with Save?"), std::string::npos)
      << declined.err;
  EXPECT_EQ(Snapshot(Work()), before);

  CliRun accepted = Cli({"--yes", "add", page.string(), photos[0]});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  // The photo has taken the one slot, so the missing placeholder is no longer needed.
  EXPECT_EQ(SlotsOf(page), std::vector<std::string>{"UI photo1.jpg"});
}

// A damaged sidecar is reported; the pictures are processed again, so they can still be
// changed: a picture that lost its record starts from its own copy, which is kept as it
// is while the changed copy takes another name.
TEST_F(CliWorkflowTest, DamagedSidecarWarnsAndThePicturesStayChangeable) {
  MakePage();
  const fs::path sidecar = Work() / "shop.inf";
  std::string text = TestEnvironment::ReadFile(sidecar);
  // photo1's line is cut short; the others keep their records.
  std::size_t first = text.find("photo1.jpg,");
  ASSERT_NE(first, std::string::npos);
  // Replaces the line from the name up to its end but leaves the line feed, so the records after
  // it still stand on lines of their own.
  text.replace(first, text.find('\n', first) - first, "photo1.jpg,garbage");
  TestEnvironment::WriteFile(sidecar, text);
  // The copy becomes the source of the next change and is compared afterwards.
  const std::string copy = TestEnvironment::ReadFile(Work() / "shop/photo1.jpg");

  CliRun modified = Cli({"modify", Page(), "photo1.jpg", "--quality", "90"});
  EXPECT_EQ(modified.status, 0) << modified.err;
  EXPECT_NE(modified.err.find("Warning: The picture records " + sidecar.string() + " are damaged."), std::string::npos)
      << modified.err;
  // The old copy is a source now and must not be written, just as a photo that lies in the picture
  // folder.
  EXPECT_EQ(TestEnvironment::ReadFile(Work() / "shop/photo1.jpg"), copy);
  std::string lines = TestEnvironment::ReadFile(sidecar);
  // The new record: photo1_1.jpg made from the old copy. Both factors are 1.00, since the source
  // already has the size shown.
  EXPECT_NE(lines.find("photo1_1.jpg," + (Work() / "shop/photo1.jpg").string() + ",1.00,1.00,90,"), std::string::npos)
      << lines;
  // photo2 still has its original photo as its source; the damage to one line must not cost the
  // others their records.
  EXPECT_NE(lines.find("photo2.jpg," + photos[1] + ","), std::string::npos) << lines;
  EXPECT_EQ(ImageTable().count("photo1_1.jpg"), 1u);
  // Sound again: the next change warns no more.
  CliRun again = Cli({"modify", Page(), "photo2.jpg", "--rotate", "right"});
  // The save before has written a sound sidecar, so this run has nothing to warn of.
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("Warning"), std::string::npos) << again.err;
  EXPECT_EQ(ImageTable().at("photo2.jpg").at(1), "175x234");
}

// Layout blocks of two pictures, as the converter and hand-made templates have them:
// a page grows by an odd number of photos and saves, its last new slot showing the
// additional-images picture; removing a picture moves the later ones up slot by slot
// and drops a block left without pictures. A block that holds its picture row twice
// empties the same way.
TEST_F(CliWorkflowTest, TwoPictureBlocksFillAndEmpty) {
  // A sixth photo, so the loop can go as far as three full blocks.
  photos.push_back(Photo("photo6.jpg", 1024, 768));
  const fs::path blocks = env.Root() / "blocks";
  fs::create_directories(blocks);
  ASSERT_EQ(Cli({"settings", "set", "PlaceHolderDirectory", blocks.string()}).status, 0);
  // Two slots side by side in one table row.
  const std::string pair = "<table BFID=\"FX\" BFSQ=\"PAIR_1\"><tr><td><img BFID=\"PH\" src=\"../placeholder.jpg\"></td>"
                           "<td><img BFID=\"PH\" src=\"../placeholder.jpg\"></td></tr></table>";
  // The same two slots, but in two rows with the same contents, so a row cannot be told from the
  // other by its text.
  const std::string rowTwice = "<table BFID=\"FX\" BFSQ=\"PAIR_1\"><tr><td><img BFID=\"PH\" src=\"../placeholder.jpg\">"
                               "</td></tr><tr><td><img BFID=\"PH\" src=\"../placeholder.jpg\"></td></tr></table>";
  fs::create_directories(Work());
  // The templates lie one folder below, so their ../placeholder.jpg leads to this file.
  fs::copy_file(test::BuiltInstall() / "content/placeholder.jpg", Work() / "placeholder.jpg");
  for (const std::string& block : {pair, rowTwice}) {
    SCOPED_TRACE(block == pair ? "pair" : "row twice");
    // The block from the folder is the same as the one in the template, between the marker lines
    // that the tool asks for.
    TestEnvironment::WriteFile(blocks / "PAIR_1.HTM", "<!--***BK_BEGIN_BLOCK***-->\n" + block +
                                                          "\n<!-- BFLD_PAIR_1 -->\n<!--***BK_END_BLOCK***-->\n");
    const fs::path templ = Work() / "templates" / "pair.htm";
    TestEnvironment::WriteFile(templ, "<html><head><meta name=\"BFIM\" content=\"BFLD_PAIR_1,1,1\"></head><body>"
                                      "<table><tr><td>" + block + "<!-- BFLD_PAIR_1 --></td></tr></table></body></html>");
    for (std::size_t n = 1; n <= 6; ++n) {
      SCOPED_TRACE(n);
      const fs::path page = Work() / ("pair" + std::to_string(n) + ".htm");
      // --force, as the second kind of block writes pages of the same names.
      std::vector<std::string> args{"new", "--force", "--template", templ.string(), "-o", page.string()};
      args.insert(args.end(), photos.begin(), photos.begin() + static_cast<long>(n));
      CliRun made = Cli(args);
      ASSERT_EQ(made.status, 0) << made.err;
      std::vector<std::string> expected;
      for (std::size_t i = 1; i <= n; ++i)
        expected.push_back("UI photo" + std::to_string(i) + ".jpg");
      // An odd number leaves one slot free. With one photo it belongs to the template's own block
      // and keeps the placeholder; with three or five it is in a block added for the last photo
      // and shows the additional-images picture.
      if (n % 2 == 1)
        expected.push_back(n == 1 ? "PH placeholder.jpg" : "PH AdditionalImages.jpg");
      EXPECT_EQ(SlotsOf(page), expected);
    }
    const fs::path page = Work() / "pair2.htm";
    CliRun added = Cli({"add", page.string(), photos[2]});
    ASSERT_EQ(added.status, 0) << added.err;
    // The two slots are taken, so the third photo brings a new block along: 1 2, then 3 and a free
    // slot.
    EXPECT_EQ(SlotsOf(page), (std::vector<std::string>{"UI photo1.jpg", "UI photo2.jpg", "UI photo3.jpg",
                                                       "PH AdditionalImages.jpg"}));
    CliRun removed = Cli({"remove", page.string(), "photo1.jpg"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    // photo2 and photo3 move up into the first block, and the second one, now without pictures,
    // goes.
    EXPECT_EQ(SlotsOf(page), (std::vector<std::string>{"UI photo2.jpg", "UI photo3.jpg"}));
    ASSERT_EQ(Cli({"remove", page.string(), "photo3.jpg"}).status, 0);
    EXPECT_EQ(SlotsOf(page), (std::vector<std::string>{"UI photo2.jpg", "PH AdditionalImages.jpg"}));
    const fs::path five = Work() / "pair5.htm";
    // Five photos fill the blocks 1 2, 3 4 and 5 with a free slot. Without photo2 and photo4 they
    // become 1 3 and 5 with a free slot, and the third block goes.
    ASSERT_EQ(Cli({"remove", five.string(), "photo2.jpg", "photo4.jpg"}).status, 0);
    // The additional-images picture moved up, so it shows the placeholder now.
    EXPECT_EQ(SlotsOf(five), (std::vector<std::string>{"UI photo1.jpg", "UI photo3.jpg", "UI photo5.jpg",
                                                       "PH placeholder.jpg"}));
  }
}

// One writer per page: two additions at once both land (the second waits for the
// first); a page held longer is refused with the program's message, and nothing is written.
TEST_F(CliWorkflowTest, OneWriterPerPage) {
  ASSERT_EQ(Cli({"new", "-o", Page(), photos[0]}).status, 0);
  std::string command = Quote((test::BuiltInstall() / "bin/brimfold-cli").string()) + " add " + Quote(Page()) + " ";
  // Both additions run in the background on the same page and the shell waits for both. Had they
  // each started from the old page, the later save would drop the picture of the earlier one.
  std::string both = "(" + command + Quote(photos[1]) + " & " + command + Quote(photos[2]) + " & wait) 2>/dev/null";
  ASSERT_EQ(std::system(both.c_str()), 0);
  std::map<std::string, std::vector<std::string>> table = ImageTable();
  EXPECT_EQ(table.count("photo2.jpg"), 1u);
  EXPECT_EQ(table.count("photo3.jpg"), 1u);

  const std::string page = TestEnvironment::ReadFile(PagePath());
  // The test takes the lock in its own process and holds it, with no waiting of its own.
  std::optional<PageLock> held = PageLock::Acquire(PagePath(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  CliRun refused = Cli({"add", Page(), photos[3]});
  // The tool does wait for a lock, but not without end: it gives up with status 1 and leaves the
  // page as it is.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("The page " + Page() + " is being changed by another Brimfold window or command."),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(TestEnvironment::ReadFile(PagePath()), page);
  // Gives the lock back. The same command then goes through.
  held.reset();
  EXPECT_EQ(Cli({"add", Page(), photos[3]}).status, 0);
}

// A lock that cannot be had (something else in the lock file's place) refuses every
// writer after the wait, with a message, instead of letting two of them lose each
// other's photos; once it can be had again the change goes through.
TEST_F(CliWorkflowTest, ALockThatCannotBeHadRefusesEveryWriter) {
  const fs::path second = Work() / "other.htm";
  ASSERT_EQ(Cli({"new", "-o", Page(), photos[0]}).status, 0);
  ASSERT_EQ(Cli({"new", "-o", second.string(), photos[0]}).status, 0);
  // Two ways to block the lock file: a folder in its place for the first page, a link that leads
  // to a file that does not exist for the second.
  fs::create_directories(PageLock::FileOf(PagePath()));
  fs::create_symlink(env.Root() / "elsewhere", PageLock::FileOf(second));
  const auto before = Snapshot(Work());
  const std::string tool = Quote((test::BuiltInstall() / "bin/brimfold-cli").string());
  // Each command writes its messages and its exit status to numbered files, because `wait` in the
  // shell would not pass on the statuses of the three.
  auto add = [&](const fs::path& page, const std::string& photo, int n) {
    return tool + " add " + Quote(page.string()) + " " + Quote(photo) + " 2>" +
           Quote((env.Root() / ("err" + std::to_string(n))).string()) + "; echo $? >" +
           Quote((env.Root() / ("status" + std::to_string(n))).string());
  };
  // Two writers for the first page and one for the second, all at the same time.
  const std::string all = "(" + add(PagePath(), photos[1], 1) + ") & (" + add(PagePath(), photos[2], 2) + ") & (" +
                          add(second, photos[1], 3) + ") & wait";
  ASSERT_EQ(std::system(all.c_str()), 0);
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    const fs::path page = n == 3 ? second : PagePath();
    EXPECT_EQ(TestEnvironment::ReadFile(env.Root() / ("status" + std::to_string(n))), "1\n");
    EXPECT_NE(TestEnvironment::ReadFile(env.Root() / ("err" + std::to_string(n)))
                  .find("The page " + page.string() + " cannot be locked against other Brimfold windows or commands"),
              std::string::npos);
  }
  // None of them may have written, not even the first to arrive: without a lock it cannot know
  // that it is alone.
  EXPECT_EQ(Snapshot(Work()), before);
  // Clears the way for the first page; nothing else has to be repaired.
  fs::remove(PageLock::FileOf(PagePath()));
  CliRun added = Cli({"add", Page(), photos[1]});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(ImageTable().count("photo2.jpg"), 1u);
}

// No lock file stays anywhere once a command has ended, whether it changed a page,
// failed to open one or was refused a save into the template folder; one that a
// crash left behind blocks nobody.
TEST_F(CliWorkflowTest, NoLockFileStaysBehind) {
  const fs::path templates = test::BuiltInstall() / "content/templates";
  // Looks through sub-folders as well and gives the full paths, so a failure shows where the file
  // stayed.
  auto locks = [&](const fs::path& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".lock")
        found.push_back(entry.path().string());
    return found;
  };
  // The two refused saves below aim at the template folder. Comparing the whole folder shows that
  // they left neither a page nor a lock there.
  const auto templatesBefore = Snapshot(templates);
  ASSERT_EQ(Cli({"new", "-o", Page(), photos[0], photos[1]}).status, 0);
  ASSERT_EQ(Cli({"add", Page(), photos[2]}).status, 0);
  ASSERT_EQ(Cli({"remove", Page(), "photo1.jpg"}).status, 0);
  ASSERT_EQ(Cli({"images", Page()}).status, 0);
  // A command that fails early must clean up after itself as well as one that succeeds.
  EXPECT_EQ(Cli({"add", (Work() / "no such page.htm").string(), photos[0]}).status, 1);
  EXPECT_EQ(Cli({"save-as", Page(), (templates / "mine").string()}).status, 1);
  EXPECT_EQ(Cli({"new", "-o", (templates / "mine.htm").string(), photos[0]}).status, 1);
  EXPECT_EQ(locks(Work()), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(templates), templatesBefore);
  // Locks are looked for in the page's folder and in the folder that holds them.
  EXPECT_EQ(locks(PageLock::LockFolder()), std::vector<std::string>{});

  // A file that nobody holds, as after a crash. What blocks is the lock on the file and not the
  // file's being there, so the addition goes through and the file is gone afterwards.
  TestEnvironment::WriteFile(PageLock::FileOf(PagePath()), "");
  CliRun added = Cli({"add", Page(), photos[3]});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(locks(PageLock::LockFolder()), std::vector<std::string>{});
}

// The tool removes its working copies when it ends and, while another instance runs,
// those that killed runs left behind; folders still in use stay.
TEST_F(CliWorkflowTest, WorkingCopiesOfEndedRunsAreRemoved) {
  // The test process reads the same settings as the tool, so both mean the same temporary folder.
  const fs::path temp = JSettings().GetTempDir();
  ASSERT_EQ(Cli({"new", "-o", Page(), photos[0]}).status, 0);
  auto folders = [&] {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp))
      if (entry.is_directory())
        names.insert(entry.path().filename().string());
    return names;
  };
  // The run was the only one, so it has left no folder behind.
  EXPECT_TRUE(folders().empty());

  InstanceLock running(temp); // another instance: the temp folder is not emptied wholesale
  // Looks like the folder of a run that was killed: the marker file is there, but nobody holds it.
  fs::create_directories(temp / "1_2345_1/page");
  TestEnvironment::WriteFile(temp / "1_2345_1/.in-use", "");
  TestEnvironment::WriteFile(temp / "1_2345_1/page/a.jpg", "copy");
  fs::create_directories(temp / "1_2345_2");
  // The same kind of folder, held by this process for the rest of the test, as a living run would.
  FolderInUse inUse(temp / "1_2345_2");
  // Without the marker nothing tells whether it is in use, so it has to stay.
  fs::create_directories(temp / "unmarked");
  ASSERT_EQ(Cli({"add", Page(), photos[1]}).status, 0);
  // Of the three folders only the one with a marker that nobody holds is gone.
  EXPECT_EQ(folders(), (std::set<std::string>{"1_2345_2", "unmarked"}));
}

// The template maker on a plain page of the seller's own (two photos in a table),
// as the window runs it: each change in an edit of the document. A page made from the
// template with `new` takes five photos: the two slots, then blocks of the user's block
// folder, and nothing of it touches the install or the page it was made from.
TEST_F(CliWorkflowTest, APageIsMadeFromATemplateMadeOfAPlainPage) {
  fs::create_directories(Work() / "photos");
  fs::copy_file(photos[0], Work() / "photos" / "red.jpg");
  fs::copy_file(photos[1], Work() / "photos" / "blue.jpg");
  // An ordinary page without BFID marks or a list of blocks. It has two cells of 300 with a
  // picture in each, which the converter is to turn into slots.
  const std::string plain =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>My shop</title></head><body>"
      "<h1>Old lamps for sale</h1><table width=\"600\"><tr>"
      "<td width=\"300\"><img src=\"photos/red.jpg\" width=\"240\" height=\"180\"><br>A red lamp</td>"
      "<td width=\"300\"><img src=\"photos/blue.jpg\" width=\"240\" height=\"180\"><br>A blue lamp</td>"
      "</tr></table><p>Write to me for prices.</p></body></html>";
  TestEnvironment::WriteFile(PagePath(), plain);

  // The converter asks for rendered sizes, and no view draws the page here. Fixed values stand in;
  // 300 is the width that the cells of the page state.
  class CellWidths : public page::LayoutProbe {
  public:
    int RenderedWidth(const page::Node&) override { return 300; }
    int RenderedHeight(const page::Node&) override { return 200; }
  } probe;
  // Answers a file dialog as if it were cancelled, so nothing in this test can wait for a user.
  class NoDialog : public FileDialogHost {
    std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                              const std::string&) override {
      return std::nullopt;
    }
  } dialog;
  // Declared outside the block, as the path is needed after the document and its helpers are gone.
  // They are taken down at the end of the block, before the tool runs on the same folder.
  std::optional<fs::path> made;
  {
    JSettings settings;
    JImageManager images;
    test::RecordingPrompter prompter;
    test::RecordingProgress progress;
    CDocManagerEx manager(settings, dialog);
    CShowloomDoc doc(settings, images, prompter, progress, manager);
    CorePageHost host(settings, images, prompter, progress);
    // Tied together before the page is opened, as the document has to hear from the host that the
    // page is loaded.
    host.SetLoadedHandler([&] { doc.OnPageLoaded(); });
    doc.SetPageHost(&host);
    ASSERT_TRUE(doc.OnOpenDocument(Page()));
    doc.SetPathName(Page());
    tools::JHTMLConvert convert(settings, images, prompter, progress);
    for (const char* photo : {"red.jpg", "blue.jpg"}) {
      SCOPED_TRACE(photo);
      // A new edit for each picture, so the second starts from the page with the first already
      // replaced and committed.
      EditSession edit(doc);
      bool replaced = false;
      ASSERT_TRUE(edit.Run([&](page::JHtmlPage& shown, const fs::path&) {
        // The converter has to work on the page that the edit hands in. It is set in each edit,
        // and again to the host's page once the edits are done.
        convert.SetPage(&shown, doc.PathName());
        for (page::Node* img : shown.Doc().ElementsByTag("img"))
          if (img->GetAttribute("src").value_or("").ends_with(photo))
            replaced = convert.ReplaceImages(tools::JHTMLConvert::Snippet::RepeatSpaceAtBottom,
                                             page::PageSelection{page::PageSelection::Kind::Control, {img}, nullptr, 0, {}},
                                             probe);
      }));
      ASSERT_TRUE(replaced);
      ASSERT_TRUE(edit.Commit());
    }
    // The page of the last edit must not be used after it, so the converter is given the page that
    // the host shows now.
    convert.SetPage(host.Page(), doc.PathName());
    made = convert.SaveTemplate();
    // Questions and notes may have been shown; a message that begins with Error may not.
    for (const auto& shown : prompter.shown)
      EXPECT_EQ(shown.text.rfind("Error", 0), std::string::npos) << shown.text;
    doc.OnCloseDocument();
  }
  // The template is named after the page and saved beside it.
  ASSERT_EQ(made, Work() / "shop_Converted.htm");
  // The edits were made in the document and never saved to the seller's file, so the page must
  // still have the bytes it began with, and its picture folder must not have been filled.
  EXPECT_EQ(TestEnvironment::ReadFile(PagePath()), plain) << "the seller's page stays as it was";
  for (const char* picture : {"placeholder.jpg", "red.jpg", "blue.jpg"})
    EXPECT_FALSE(fs::exists(Work() / "shop" / picture)) << picture;
  EXPECT_TRUE(fs::is_regular_file(Work() / "shop_Converted" / "placeholder.jpg"));

  const fs::path lamps = Work() / "lamps.htm";
  std::vector<std::string> args{"new", "--template", made->string(), "-o", lamps.string()};
  // Five photos for a template with two slots, so three more slots have to come from the block
  // file made along with it.
  args.insert(args.end(), photos.begin(), photos.end());
  CliRun page = Cli(args);
  ASSERT_EQ(page.status, 0) << page.err;
  std::vector<std::string> slots;
  // Split by hand and not through ImageTable, which reads the one fixed page and loses the order.
  for (const std::string& line : Lines(Cli({"images", lamps.string()}).out)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      fields.push_back(field);
    slots.push_back(fields.at(0) + " " + fields.at(1) + " " + fields.back());
  }
  // The added slots show their photos at the same size as the two of the template, and in the
  // order given.
  EXPECT_EQ(slots, (std::vector<std::string>{"photo1.jpg 234x175 UI", "photo2.jpg 234x175 UI", "photo3.jpg 234x175 UI",
                                             "photo4.jpg 234x175 UI", "photo5.jpg 234x175 UI"}));
  const std::string text = TestEnvironment::ReadFile(lamps);
  EXPECT_NE(text.find("Old lamps for sale"), std::string::npos);
  EXPECT_EQ(text.find("placeholder.jpg"), std::string::npos) << "every slot holds a photo";
  // Making a page from the template must not write into it.
  EXPECT_EQ(TestEnvironment::ReadFile(*made).find("photo1"), std::string::npos) << "the template stays a template";
  // The blocks made for this template belong in the user's folder; the folder of the install must
  // hold none named after the page.
  for (const fs::directory_entry& entry : fs::directory_iterator(test::BuiltInstall() / "placeholders"))
    EXPECT_FALSE(StartsWithIgnoringCase(entry.path().filename().string(), "shop")) << entry.path();
}

} // namespace
} // namespace brimfold
