/*
 * Follows a new bookmark from a line of the preset file, through the wizard's pages, to the
 * finished record and the dialog that reports it. Preset lines become records with placeholders;
 * the wizard collects entries along either a preset path (mode 2) or a manual path (mode 1), and
 * Ok checks them, fills the placeholders and enciphers the password. The walk helpers of the
 * fixture start at the intro and rely on the fixed page order, so moving a page means changing
 * them too. Refusals are observed through the recorded messages and the step the wizard jumps to.
 */
#include "base/Settings.h"
#include "publish/BookmarkWizard.h"
#include "publish/IspPresets.h"
#include "publish/StringCipher.h"
#include "publish/WizardSuccess.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimfold {
namespace {

// Shared by Ok, which enciphers the password, and Plain, which deciphers it; the two must use the
// same key for the comparison to work.
const JStringCipher kCipher(std::string(56, 'k'));
// Stands in for the lookup in the bookmark table: just the one name counts as in use.
const NameTakenFn kTaken = [](const std::string& name) { return name == "Taken"; };

std::string Plain(const std::string& hex) { return *kCipher.DecipherPassword(hex).text; }

// ---- presets ---------------------------------------------------------------

TEST(IspPresets, SplitsAtCommasOutsideALeadingQuote) {
  // Blanks around a field are trimmed, but those inside a quoted field stay, as in " e". A quote
  // protects commas only when it opens the field: x"y,z" is split into x"y and z". The carriage
  // return of a Windows line end goes with the trimming.
  EXPECT_EQ(SplitPresetLine("a, b ,\"c, d\" ,,\" e\",x\"y,z\"\r"),
            (std::vector<std::string>{"a", "b", "\"c, d\"", "", "\" e\"", "x\"y", "z\""}));
  // A comma at the end still opens a field, so an empty last column counts towards the eleven.
  EXPECT_EQ(SplitPresetLine("a,"), (std::vector<std::string>{"a", ""}));
  // Without a closing quote the field runs to the end of the line, commas included.
  EXPECT_EQ(SplitPresetLine("\"unclosed, quote"), (std::vector<std::string>{"\"unclosed, quote"}));
}

TEST(IspPresets, TakesOnlyLinesOfElevenFields) {
  // The order is name, server, port, login, password, login type, server folder, web folder,
  // information, support page and manual edit flag. The information contains a comma and doubled
  // quotes to exercise the splitter as well.
  const std::string eleven =
      "Host,ftp.%EMAILEND%,2121,%EMAIL%,%PWD%,Normal,/\"w\",http://w,\"Info, with \"\"commas\"\"\","
      "http://help,3";
  std::optional<ServerBookmark> p = PresetFromLine(eleven);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Host");
  // The first column fills both fields; the user's own bookmark name later replaces the name,
  // while the provider stays.
  EXPECT_EQ(p->provider, "Host");
  EXPECT_EQ(p->server, "ftp.%EMAILEND%");
  EXPECT_EQ(p->port, 2121);
  EXPECT_EQ(p->normalLogin, 1);
  EXPECT_EQ(p->serverFolder, "/\"w\""); // only the information loses its quotes
  // Doubled quotes vanish altogether; they are not reduced to a single quote.
  EXPECT_EQ(p->extraInfo, "Info, with commas");
  EXPECT_EQ(p->supportPage, "http://help");
  EXPECT_EQ(p->needsManualEdit, 1);

  // Each row has one defect. The last two have the right eleven fields, so they are refused for
  // the number that does not parse, not for the count.
  struct Case {
    const char* what;
    std::string line;
  } refused[] = {
      {"10 fields", "Host,ftp,21,l,p,Normal,/,http://w,info,http://help"},
      {"12 fields", eleven + ",extra"},
      {"port not a number", "Host,ftp,port,l,p,Normal,/,http://w,,http://help,0"},
      {"flag not a number", "Host,ftp,21,l,p,Normal,/,http://w,,http://help,no"},
  };
  for (const Case& c : refused)
    EXPECT_FALSE(PresetFromLine(c.line)) << c.what;
  // Any login type other than the exact word "Normal" turns the flag off but does not refuse the
  // line.
  EXPECT_EQ(PresetFromLine("H,ftp,21,l,p,normal,/,http://w,,s,0")->normalLogin, 0); // case matters
}

TEST(IspPresets, LoadsTheInstalledFileWithOtherFirst) {
  test::TestEnvironment env;
  env.UseBuiltInstall();
  test::RecordingPrompter prompter;
  std::vector<ServerBookmark> presets = LoadIspPresets(JSettings(), prompter);
  EXPECT_TRUE(prompter.shown.empty());
  // "Other" is put in front by the loader and is followed by seven presets from the installed
  // file.
  ASSERT_EQ(presets.size(), 8u);
  EXPECT_EQ(presets[0].name, "Other");
  EXPECT_EQ(presets[0].provider, "Other");
  EXPECT_EQ(presets[1].name, "Example Web Hosting");
  EXPECT_EQ(presets[2].extraInfo,
            "Your web space must be switched on before the first upload. Log in to your account "
            "page, choose Web space, then click Activate.");
  for (const ServerBookmark& p : presets)
    EXPECT_NE(p.name, "Provider name");

  // A preset may carry SFTP and an https web folder; the wizard keeps both.
  BookmarkWizard wizard(presets);
  // Index 7 is the last of the eight presets. The walk is written out here because the fixture's
  // helpers belong to WizardTest.
  wizard.SelectPreset(7);
  ASSERT_TRUE(wizard.Next(prompter));
  wizard.CurrentEntry()->text = "Secure";
  ASSERT_TRUE(wizard.Next(prompter));
  wizard.CurrentEntry()->text = "jo@mail.example";
  ASSERT_TRUE(wizard.Next(prompter));
  wizard.CurrentEntry()->text = wizard.CurrentEntry()->confirmation = "pw";
  ASSERT_TRUE(wizard.Next(prompter));
  ASSERT_TRUE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(wizard.Result().server, "sftp://ssh.example.net");
  EXPECT_EQ(wizard.Result().port, 22);
  EXPECT_EQ(wizard.Result().webFolder, "https://jo.example.net");
}

// With "Other" still present the wizard remains usable: the manual path needs nothing from the
// file.
TEST(IspPresets, AMissingFileLeavesOnlyOtherAfterAMessage) {
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  JSettings settings;
  std::vector<ServerBookmark> presets = LoadIspPresets(settings, prompter);
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].name, "Other");
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text,
            "Error: Unable to read ISP presets from : \n" + settings.GetBm_Wiz_RTF_Dir() +
                "/ISP_Settings.csv");
}

// Line A would parse as a preset, yet it is dropped for being first; the result is "Other"
// followed by B. A file without a header therefore loses its first provider.
TEST(IspPresets, SkipsTheHeaderWhateverItHolds) {
  test::TestEnvironment env;
  test::TestEnvironment::WriteFile(env.Install() / "RTF/wizard/ISP_Settings.csv",
                                   "A,ftp,21,l,p,Normal,/,http://w,,s,0\n"
                                   "B,ftp,21,l,p,Normal,/,http://w,,s,0\n");
  test::RecordingPrompter prompter;
  std::vector<ServerBookmark> presets = LoadIspPresets(JSettings(), prompter);
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[1].name, "B");
}

// ---- wizard ----------------------------------------------------------------

ServerBookmark Preset(const std::string& name, const std::string& info = {}) {
  // The folder mixes slashes and backslashes and both folders end in a separator, so the finished
  // record shows the normalising as well as the substitution. "Anonymous" makes normalLogin 0, and
  // the quotes let the information contain commas.
  std::optional<ServerBookmark> p = PresetFromLine(
      name + ",ftp.%EMAILEND%,2121,%USERNAME%,%PWD%,Anonymous,/%USERNAME%\\x\\,"
             "http://www.%EMAILEND%/~%USERNAME%/,\"" + info + "\",http://help,0");
  return *p;
}

// Tests select by position: 0 leads to the manual path, 1 is a preset without information and 2 is
// one with it, which changes the last page.
std::vector<ServerBookmark> Presets() {
  ServerBookmark other;
  other.name = other.provider = "Other";
  return {other, Preset("Plain"), Preset("Informed", "Switch it on, then upload.")};
}

// Drives one wizard as a user would, by typing into the current page and stepping on. A test that
// needs a clean start assigns a new wizard, since typed entries and the current step are kept
// inside it.
class WizardTest : public ::testing::Test {
protected:
  // Types into the page shown now.
  void Type(const std::string& text, const std::string& confirmation = {}) {
    // Null on pages that take no entry, such as the manual path's intro, so a walk that has lost
    // count stops here instead of dereferencing it.
    WizardEntry* entry = wizard.CurrentEntry();
    ASSERT_NE(entry, nullptr);
    entry->text = text;
    entry->confirmation = confirmation;
  }
  // A refused step prints the last message shown. The ASSERT ends only this helper, so a walk
  // carries on after a failure and later checks may fail in its wake.
  void Next() { ASSERT_TRUE(wizard.Next(prompter)) << Last(); }
  std::string Last() const { return prompter.shown.empty() ? "" : prompter.shown.back().text; }

  // Must start on the intro. Four steps follow, through name (1), address (2) and password (3) to
  // the last page (4), where Ok becomes available.
  void WalkPreset(std::size_t preset, const std::string& name, const std::string& email,
                  const std::string& password) {
    wizard.SelectPreset(preset);
    Next();
    Type(name);
    Next();
    Type(email);
    Next();
    Type(password, password);
    Next();
  }
  // Must start on the intro. The two steps in a row leave the intro and the manual intro; then
  // come name (2), server (3), login (4), password (5), login type (6), server folder (7) and web
  // address (8), ending on page 9. An empty port leaves the page's own default in place.
  void WalkManual(const std::string& name, const std::string& web, const std::string& server = "ftp.example.net",
                  const std::string& port = {}) {
    wizard.SelectPreset(0);
    Next();
    Next();
    Type(name);
    Next();
    Type(server);
    if (!port.empty())
      wizard.CurrentEntry()->port = port;
    Next();
    Type("jo");
    Next();
    Type("secret", "secret");
    Next();
    wizard.CurrentEntry()->normalLogin = false;
    Next();
    Next(); // server folder left at "\"
    Type(web);
    Next();
  }

  BookmarkWizard wizard{Presets()};
  test::RecordingPrompter prompter;
};

TEST_F(WizardTest, StartsOnTheIntroWithOkAndPreviousDisabled) {
  EXPECT_EQ(wizard.Step(), 0);
  // The preset path is in force before anything is chosen; only stepping on with "Other" selected
  // switches to mode 1.
  EXPECT_EQ(wizard.Mode(), 2);
  EXPECT_EQ(wizard.CurrentPage().kind, WizardPage::Kind::Intro);
  EXPECT_EQ(wizard.CurrentPage().textFile, "StartPageHelp.html");
  EXPECT_FALSE(wizard.OkEnabled());
  EXPECT_FALSE(wizard.PreviousEnabled());
  EXPECT_TRUE(wizard.NextEnabled());

  // Nothing is selected yet, so the step is refused with a message and the intro stays.
  EXPECT_FALSE(wizard.Next(prompter));
  EXPECT_EQ(Last(), "Error: Please select an ISP from the list or \nselect \"Other\" if your ISP is "
                    "not in the list");
  EXPECT_EQ(wizard.Step(), 0);
}

TEST_F(WizardTest, ThePresetPathStepsThroughItsPagesAndBack) {
  wizard.SelectPreset(1);
  Next();
  EXPECT_EQ(wizard.Mode(), 2);
  EXPECT_EQ(wizard.CurrentPage(), (WizardPage{WizardPage::Kind::Entry, "AutoBookMark.html",
                                              "Enter bookmark name here :", false, false, false, {}}));
  EXPECT_TRUE(wizard.PreviousEnabled());
  Type("Shop");
  Next();
  EXPECT_EQ(wizard.CurrentPage().prompt, "Enter your email address here :");
  // The address is left blank on purpose: Next does not check what was entered here, and such
  // checks wait until Ok.
  Next();
  EXPECT_TRUE(wizard.CurrentPage().isPassword);
  Type("pw", "pw");
  Next();
  EXPECT_EQ(wizard.Step(), 4);
  EXPECT_TRUE(wizard.CurrentPage().noEntry);
  EXPECT_EQ(wizard.CurrentPage().textFile, "AutoComplete.html");
  EXPECT_TRUE(wizard.OkEnabled());
  EXPECT_FALSE(wizard.NextEnabled());
  // There is no page after step 4, so Next reports failure and leaves the step alone.
  EXPECT_FALSE(wizard.Next(prompter));

  // Going back keeps OK until the intro; typed entries stay on their pages.
  ASSERT_TRUE(wizard.Previous(prompter));
  // Three steps back lead from page 4 to the name page, 1. A fourth reaches the intro, which is
  // what turns OK off again.
  ASSERT_TRUE(wizard.Previous(prompter));
  ASSERT_TRUE(wizard.Previous(prompter));
  EXPECT_TRUE(wizard.OkEnabled());
  EXPECT_EQ(wizard.CurrentEntry()->text, "Shop");
  ASSERT_TRUE(wizard.Previous(prompter));
  EXPECT_EQ(wizard.Step(), 0);
  EXPECT_FALSE(wizard.OkEnabled());
  EXPECT_FALSE(wizard.PreviousEnabled());
  EXPECT_TRUE(wizard.NextEnabled());
  EXPECT_FALSE(wizard.Previous(prompter));

  // A preset with information shows the other last text.
  WalkPreset(2, "Shop", "a@b", "pw");
  EXPECT_EQ(wizard.CurrentPage().textFile, "AutoCompleteStageOne.html");
}

TEST_F(WizardTest, TheManualPathHasItsOwnPages) {
  wizard.SelectPreset(1);
  Next();
  // Written to page 1 of mode 2. The name page of the manual path is page 2 of mode 1 and must not
  // show this text.
  Type("typed on the preset path");
  ASSERT_TRUE(wizard.Previous(prompter));
  wizard.SelectPreset(0);
  Next();
  EXPECT_EQ(wizard.Mode(), 1);
  EXPECT_EQ(wizard.CurrentPage().kind, WizardPage::Kind::OtherIntro);
  EXPECT_EQ(wizard.CurrentPage().textFile, "OtherIntro.html");
  EXPECT_EQ(wizard.CurrentEntry(), nullptr);
  Next();
  EXPECT_EQ(wizard.CurrentEntry()->text, ""); // the two name pages are distinct
  const char* files[] = {"AutoBookMark.html", "ManualISPFTPAddress.html", "ManualLoginName.html",
                         "ManualPassword.html", "ManualTypeOfSession.html", "ManualInitialFolder.html",
                         "ManualHTTPAddress.html", "AutoComplete.html"};
  // Page 1 is the manual intro, checked above, so the list begins at step 2: files[0] belongs to
  // step 2 and files[7] to step 9.
  for (int step = 2; step <= 9; ++step)
    EXPECT_EQ(wizard.Page(1, step).textFile, files[step - 2]) << step;
  EXPECT_TRUE(wizard.Page(1, 6).loginType);
  EXPECT_EQ(wizard.Page(1, 7).defaultText, "\\");
  EXPECT_EQ(wizard.Page(1, 8).defaultText, "https://");
  EXPECT_TRUE(wizard.Page(1, 3).serverChoice);
  EXPECT_EQ(wizard.Page(1, 8).prompt, "Enter HTTP address for your web space here :");
  EXPECT_EQ(wizard.LastStep(), 9);
}

TEST_F(WizardTest, AMismatchedConfirmationKeepsThePasswordPage) {
  wizard.SelectPreset(1);
  Next();
  Next();
  Next();
  // The two boxes are compared exactly as typed, before any trimming, so one trailing blank is a
  // mismatch.
  Type("secret ", "secret"); // a trailing space in one box only
  EXPECT_FALSE(wizard.Next(prompter));
  EXPECT_EQ(Last(), "Error: Passwords do not match, please re-type.");
  EXPECT_EQ(wizard.Step(), 3);
  // Going back is blocked as well, so the page cannot be left in either direction with differing
  // passwords.
  EXPECT_FALSE(wizard.Previous(prompter));
  EXPECT_EQ(wizard.Step(), 3);

  // OK compares too, after going back to the password page from the last one.
  Type("secret", "secret");
  Next();
  // OK stays enabled on the way back from the last page, so a password changed here could reach Ok
  // without passing through Next. Ok therefore has to compare the boxes itself.
  ASSERT_TRUE(wizard.Previous(prompter));
  Type("changed", "secret");
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(Last(), "Error: Passwords do not match, please re-type.");
  EXPECT_EQ(wizard.Step(), 3);
}

TEST_F(WizardTest, FinishPresetSubstitutesTheAddressAndPassword) {
  // The blanks around the name and before the password are there to be trimmed, while the one
  // inside the password must survive.
  WalkPreset(1, " Shop ", "jo@mail.example", " pa ss ");
  ASSERT_TRUE(wizard.Ok(kTaken, kCipher, prompter)) << Last();
  const ServerBookmark& r = wizard.Result();
  EXPECT_EQ(r.name, "Shop");
  EXPECT_EQ(r.provider, "Plain");
  EXPECT_EQ(r.server, "ftp.mail.example");
  EXPECT_EQ(r.login, "jo");
  // Trailing blanks are cut before comparing, so this says nothing about how the deciphered text
  // ends.
  EXPECT_EQ(TrimRight(Plain(r.password)), "pa ss");
  // "/%USERNAME%\x\" becomes "/jo\x\" with the name filled in; then the backslashes turn into
  // slashes and the last one is dropped.
  EXPECT_EQ(r.serverFolder, "/jo/x");
  EXPECT_EQ(r.webFolder, "http://www.mail.example/~jo");
  EXPECT_EQ(r.port, 2121);
  EXPECT_EQ(r.normalLogin, 0);
  EXPECT_EQ(r.supportPage, "http://help");
}

TEST(WizardSubstitution, SplitsTheAddressAtItsFirstAt) {
  ServerBookmark preset;
  preset.name = preset.provider = "P";
  preset.server = "ftp.%EMAILEND%";
  preset.login = "%USERNAME%";
  // The password field takes all three placeholders at once: "pw", then "a", then the full
  // address, joined by the hyphens.
  preset.password = "%PWD%-%USERNAME%-%EMAIL%";
  preset.serverFolder = "/%EMAIL%";
  preset.webFolder = "http://%EMAILEND%/%PWD%";
  preset.supportPage = "%USERNAME%";
  preset.extraInfo = "%EMAIL%";
  // The split is at the first at sign, so "a@b@c" gives the user name "a" and the ending "b@c";
  // the second at sign stays in the ending.
  ServerBookmark r = SubstitutePreset(preset, "N", "a@b@c", "pw");
  EXPECT_EQ(r.name, "N");
  EXPECT_EQ(r.provider, "P");
  EXPECT_EQ(r.server, "ftp.b@c");
  EXPECT_EQ(r.login, "a");
  EXPECT_EQ(r.password, "pw-a-a@b@c");
  EXPECT_EQ(r.serverFolder, "/a@b@c");
  EXPECT_EQ(r.webFolder, "http://b@c/%PWD%"); // the password goes into the password only
  // The support page and the information are passed through untouched, even where they hold
  // placeholders.
  EXPECT_EQ(r.supportPage, "%USERNAME%");
  EXPECT_EQ(r.extraInfo, "%EMAIL%");
  // Both halves of a lone at sign are empty. That is no error at this level; whether the result is
  // usable is decided in Ok.
  ServerBookmark at = SubstitutePreset(preset, "N", "@", "pw");
  EXPECT_EQ(at.login, "");
  EXPECT_EQ(at.server, "ftp.");
}

TEST_F(WizardTest, FinishPresetChecksAndJumpsToThePage) {
  // The step is the page that Ok must jump to: 1 for the name, 2 for the address, 3 for the
  // password. A lone "@" passes the format check and fails later, because this preset's login is
  // just %USERNAME% and comes out empty.
  struct Case {
    const char* what;
    std::string name, email, password, message;
    int step;
  } cases[] = {
      {"no name", "  ", "a@b", "pw", "Error: You must specify a bookmark name.", 1},
      {"name taken", "Taken", "a@b", "pw", "Error: A bookmark with the specified name already exists.", 1},
      {"no address", "N", " ", "pw", "Error: You must specify an e-mail address.", 2},
      {"no password", "N", "a@b", "   ", "Error: You must specify a valid password.", 3},
      {"no at", "N", "ab", "pw",
       "Error: E-mail address is formatted incorrectly.\nExpected address in the form of "
       "yourname@myisp.com",
       2},
      {"at alone leaves the login empty", "N", "@", "pw",
       "Error: This ISP's settings give an empty login name for the e-mail address entered. Please "
       "check the address, or select \"Other\" to enter the bookmark by hand.",
       2},
  };
  for (const Case& c : cases) {
    // A new wizard for every row, since WalkPreset has to begin at the intro and the failed Ok
    // leaves the old one on an inner page.
    BookmarkWizard w(Presets());
    wizard = std::move(w);
    WalkPreset(1, c.name, c.email, c.password);
    EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter)) << c.what;
    EXPECT_EQ(Last(), c.message) << c.what;
    EXPECT_EQ(wizard.Step(), c.step) << c.what;
    // After the jump both ways forward are open: the user can correct the entry and press OK at
    // once, or walk through the pages again.
    EXPECT_TRUE(wizard.NextEnabled()) << c.what;
    EXPECT_TRUE(wizard.OkEnabled()) << c.what;
  }
}

TEST_F(WizardTest, AnAddressOfJustAtIsAcceptedWhenThePresetNeedsNoPartOfIt) {
  ServerBookmark fixed = Preset("Fixed");
  fixed.server = "ftp.example.net";
  fixed.login = "anonymous";
  fixed.serverFolder = "/in";
  fixed.webFolder = "http://example.net/%EMAILEND%";
  wizard = BookmarkWizard({Presets()[0], fixed});
  WalkPreset(1, "N", "@", "pw");
  ASSERT_TRUE(wizard.Ok(kTaken, kCipher, prompter)) << Last();
  EXPECT_EQ(wizard.Result().webFolder, "http://example.net");
}

TEST_F(WizardTest, FinishManualFillsTheRecord) {
  WalkManual(" Mine ", "https://www.example.net/jo/");
  ASSERT_TRUE(wizard.Ok(kTaken, kCipher, prompter)) << Last();
  const ServerBookmark& r = wizard.Result();
  EXPECT_EQ(r.name, "Mine");
  EXPECT_EQ(r.provider, "USER_DEFINED_BOOKMARK");
  EXPECT_EQ(r.server, "ftp.example.net");
  EXPECT_EQ(r.login, "jo");
  EXPECT_EQ(TrimRight(Plain(r.password)), "secret");
  // The page's default of a single backslash, which the walk leaves as it is, is stored as the
  // root "/".
  EXPECT_EQ(r.serverFolder, "/");
  EXPECT_EQ(r.webFolder, "https://www.example.net/jo");
  EXPECT_EQ(r.port, 21);
  // WalkManual clears the normal login choice on page 6.
  EXPECT_EQ(r.normalLogin, 0);
  EXPECT_EQ(r.needsManualEdit, 0);
}

TEST_F(WizardTest, TheServerPageTakesThePort) {
  // 0 and 65536 lie just outside the valid range of 1 to 65535, and "21a" must not be read as 21.
  // Blanks around a number are accepted. A scheme stays part of the stored server and does not
  // decide the port in these rows.
  struct Case {
    std::string server, port;
    int expected; // 0: refused
  } cases[] = {
      {"ftp.example.net", "", 21},          // the page's own default, untouched
      {"sftp://ftp.example.net", "2222", 2222},
      {"ftps://ftp.example.net", " 990 ", 990},
      {"ftp.example.net", "0", 0},
      {"ftp.example.net", "65536", 0},
      {"ftp.example.net", "21a", 0},
  };
  for (const Case& c : cases) {
    wizard = BookmarkWizard(Presets());
    // Emptied for each row, so that Last() cannot return a message left by an earlier one.
    prompter.shown.clear();
    WalkManual("N", "https://www.example.net", c.server, c.port);
    if (c.expected == 0) {
      EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter)) << c.port;
      EXPECT_EQ(Last(), kBadPort) << c.port;
      EXPECT_EQ(wizard.Step(), 3) << c.port;
      continue;
    }
    ASSERT_TRUE(wizard.Ok(kTaken, kCipher, prompter)) << c.port << Last();
    EXPECT_EQ(wizard.Result().port, c.expected) << c.port;
    EXPECT_EQ(wizard.Result().server, c.server);
  }
}

TEST_F(WizardTest, FinishManualRefusesBadWebAddressesAndTakenNames) {
  // The first four rows break the address in different ways: a bare scheme of either kind, a
  // scheme in capitals and a doubled scheme. The last two have a good address, so the name alone
  // is at fault and the wizard must go to page 2.
  struct Case {
    std::string name, web, message;
    int step;
  } cases[] = {
      {"N", "http://", "Error : Invalid HTTP address. Address should be of the form http://www.myisp.com/myfolder", 8},
      {"N", "https://", "Error : Invalid HTTP address. Address should be of the form http://www.myisp.com/myfolder", 8},
      {"N", "HTTP://www.example.net", "Error : Invalid HTTP address. Address should be of the form http://www.myisp.com/myfolder", 8},
      {"N", "http://http://www.example.net", "Error : Invalid HTTP address. Address should be of the form http://www.myisp.com/myfolder", 8},
      {"Taken", "http://www.example.net", "Error: A bookmark with the specified name already exists.", 2},
      {" ", "http://www.example.net", "Error: You must specify a bookmark name.", 2},
  };
  for (const Case& c : cases) {
    wizard = BookmarkWizard(Presets());
    WalkManual(c.name, c.web);
    EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter)) << c.web;
    EXPECT_EQ(Last(), c.message) << c.web;
    EXPECT_EQ(wizard.Step(), c.step) << c.web;
  }
}

TEST_F(WizardTest, FinishManualChecksEachEntryInOrder) {
  wizard.SelectPreset(0);
  Next();
  Next();
  Type("N");
  // Seven steps lead from the name page, 2, to the last page, 9.
  for (int i = 0; i < 7; ++i)
    Next(); // every later page left empty (password and confirmation match)
  ASSERT_EQ(wizard.Step(), 9);
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(Last(), "Error: You must specify a FTP machine address.");
  EXPECT_EQ(wizard.Step(), 3);
  // Ok has moved the wizard to page 3, so this fills the server; pressing OK again straight away
  // brings up the next complaint.
  Type("ftp.example.net");
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(Last(), "Error: You must specify a login name.");
  EXPECT_EQ(wizard.Step(), 4);
  Type("jo smith");
  Next();
  // Two equal blanks pass the comparison but are empty once trimmed, so this tests the check for a
  // missing password and not the one for a mismatch.
  Type(" ", " ");
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(Last(), "Error: You must specify a login password.");
  EXPECT_EQ(wizard.Step(), 5);
  Type("pw", "pw");
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  EXPECT_EQ(wizard.Step(), 8); // the web address page still says "https://"
  Type("http://w.example");
  EXPECT_FALSE(wizard.Ok(kTaken, kCipher, prompter));
  // "jo smith" was entered several attempts ago. The check for spaces comes after the web address
  // check, so it is reported only once that address is good.
  EXPECT_EQ(Last(), "Error: The User name value cannot contain spaces, please re-enter.");
  EXPECT_EQ(wizard.Step(), 4);
}

// ---- bookmark-created dialog -----------------------------------------------

TEST(WizardSuccess, ChoosesTheLayoutFromTheRecord) {
  // A plain record gets the simple layout. Information alone selects the second text, and the
  // manual edit flag selects the third even when there is no information.
  ServerBookmark r;
  EXPECT_EQ(ChooseSuccessLayout(r), (WizardSuccessLayout{false, false, "BookmarkDONE.html", false}));
  r.extraInfo = "info";
  EXPECT_EQ(ChooseSuccessLayout(r), (WizardSuccessLayout{true, false, "DONEAdditionalInfo.html", true}));
  r.needsManualEdit = 1;
  r.extraInfo.clear();
  EXPECT_EQ(ChooseSuccessLayout(r), (WizardSuccessLayout{true, true, "ManualEditInfo.html", true}));
}

TEST(WizardSuccess, ReplacesTheFirstWholeNoInformation) {
  // "No Informational" merely begins with the phrase, so it is passed over. The first whole
  // occurrence is replaced and the later one stays. The inserted text is escaped, so its "<b>"
  // shows as text instead of acting as markup.
  EXPECT_EQ(ReplaceNoInformation("<p>No Informational No Information No Information</p>", "A & <b>"),
            "<p>No Informational A &amp; &lt;b&gt; No Information</p>");
  EXPECT_EQ(ReplaceNoInformation("<p>no information</p>", "x"), "<p>no information</p>");
  EXPECT_EQ(ReplaceNoInformation("<p>No Information</p>", ""), "<p></p>");

  test::TestEnvironment env;
  env.UseBuiltInstall();
  std::string dir = JSettings().GetBm_Wiz_RTF_Dir();
  // Run on the installed pages themselves: if an edit to one of them loses the phrase, the
  // information would silently not appear, and this fails.
  for (const char* file : {"DONEAdditionalInfo.html", "ManualEditInfo.html"}) {
    std::string text = test::TestEnvironment::ReadFile(dir + "/" + file);
    std::string filled = ReplaceNoInformation(text, "Switch it on first.");
    EXPECT_NE(filled.find("Switch it on first."), std::string::npos) << file;
  }
}

TEST(WizardSuccess, AManualEditClearsTheFlag) {
  ServerBookmark record;
  record.needsManualEdit = 1;
  ServerBookmark edited = record;
  edited.login = "12345";
  // The edited copy still carries the flag as 1, so it has to be cleared by the call, not copied
  // over.
  ApplyManualEdit(record, edited);
  EXPECT_EQ(record.login, "12345");
  EXPECT_EQ(record.needsManualEdit, 0);
}

} // namespace
} // namespace brimfold
