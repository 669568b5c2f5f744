/*
 * Runs the bookmark wizard as a small state machine over a path (`m_mode`) and a page number
 * (`m_step`), without drawing anything. Next fixes the path from the selected provider when it
 * leaves page 0, and ShowStep prepares the entries of a page on its first visit. The typed texts
 * stay in one array per path, indexed by step. Ok reads them back through GetValue, checks them,
 * enciphers a password if one is used, and stores the finished record in `m_result`. A failed
 * check goes through Fail, which shows the message and turns to the page to correct; `m_result` is
 * assigned only when the checks have passed.
 */
#include "publish/BookmarkWizard.h"

#include "base/Prompter.h"
#include "page/MarkupText.h"
#include "publish/IspPresets.h"
#include "publish/StringCipher.h"

#include <stdexcept>
#include <utility>

namespace brimfold {

namespace {

using Kind = WizardPage::Kind;

constexpr const char* kIntroText = "StartPageHelp.html";
constexpr const char* kNamePrompt = "Enter bookmark name here :";
constexpr const char* kPasswordPrompt = "Enter your password here :";
constexpr const char* kNameTaken = "Error: A bookmark with the specified name already exists.";
constexpr const char* kNoName = "Error: You must specify a bookmark name.";

WizardPage EntryPage(std::string textFile, std::string prompt) {
  WizardPage page;
  page.textFile = std::move(textFile);
  page.prompt = std::move(prompt);
  return page;
}

// The last page of both paths: it shows a text and asks for nothing.
WizardPage TextOnlyPage(std::string textFile) {
  WizardPage page = EntryPage(std::move(textFile), " ");
  page.noEntry = true;
  return page;
}

} // namespace

// Splits the address at its first "@": "u@h@k" gives the user "u" and the domain "h@k". Without an
// "@" the whole text is the user and the domain is empty; FinishPreset refuses such an address
// before it calls this.
ServerBookmark SubstitutePreset(const ServerBookmark& preset, const std::string& name,
                                const std::string& email, const std::string& password) {
  std::size_t at = email.find('@');
  std::string user = at == std::string::npos ? email : email.substr(0, at);
  std::string domain = at == std::string::npos ? std::string() : email.substr(at + 1);

  // Starting from a copy keeps the preset's other values, such as its port and provider.
  ServerBookmark result = preset;
  result.name = name;
  std::string* templates[] = {&result.server, &result.login, &result.password,
                              &result.serverFolder, &result.webFolder};
  for (std::string* field : templates)
    page::ReplaceAll(*field, "%USERNAME%", user);
  // Done on the password field alone, so the typed password cannot end up in a server, login or
  // folder text.
  page::ReplaceAll(result.password, "%PWD%", password);
  for (std::string* field : templates)
    page::ReplaceAll(*field, "%EMAIL%", email);
  for (std::string* field : templates)
    page::ReplaceAll(*field, "%EMAILEND%", domain);
  return result;
}

BookmarkWizard::BookmarkWizard(const JSettings& settings, Prompter& prompter)
    : BookmarkWizard(LoadIspPresets(settings, prompter)) {}

// Index 0 has a fixed meaning: Next takes it as the choice of the manual path. A list without
// "Other" in front would send its first provider down that path.
BookmarkWizard::BookmarkWizard(std::vector<ServerBookmark> presets) : m_presets(std::move(presets)) {
  if (m_presets.empty() || m_presets.front().name != kOtherPreset)
    throw std::invalid_argument("the preset list must start with \"Other\"");
}

// These numbers must agree with the cases in Page and with the entry arrays, whose sizes are the
// last step plus one: 10 for the manual path and 5 for the preset path.
int BookmarkWizard::LastStep(int mode) { return mode == kManualMode ? 9 : 4; }
int BookmarkWizard::PasswordStep(int mode) { return mode == kManualMode ? 5 : 3; }

// Describes a page without changing the wizard, so it can be asked about either path. Just the
// last preset page depends on state: its text follows the preset chosen in Next.
WizardPage BookmarkWizard::Page(int mode, int step) const {
  if (step <= 0) {
    WizardPage intro;
    intro.kind = Kind::Intro;
    intro.textFile = kIntroText;
    return intro;
  }
  if (mode == kPresetMode) {
    switch (step) {
    case 1: return EntryPage("AutoBookMark.html", kNamePrompt);
    case 2: return EntryPage("AutoEmailName.html", "Enter your email address here :");
    case 3: {
      WizardPage page = EntryPage("WizPassWord.html", kPasswordPrompt);
      page.isPassword = true;
      return page;
    }
    // The bounds test covers a preset index that does not fit the list; the page then gets the
    // text without extra information.
    default: {
      bool hasInfo = m_presetIndex < m_presets.size() && !m_presets[m_presetIndex].extraInfo.empty();
      return TextOnlyPage(hasInfo ? "AutoCompleteStageOne.html" : "AutoComplete.html");
    }
    }
  }
  switch (step) {
  case 1: {
    WizardPage page;
    page.kind = Kind::OtherIntro;
    page.textFile = "OtherIntro.html";
    return page;
  }
  case 2: return EntryPage("AutoBookMark.html", kNamePrompt);
  case 3: {
    WizardPage page = EntryPage("ManualISPFTPAddress.html", "Enter your ISP's FTP address here :");
    page.serverChoice = true;
    return page;
  }
  case 4: return EntryPage("ManualLoginName.html", "Enter your FTP login name here :");
  case 5: {
    WizardPage page = EntryPage("ManualPassword.html", kPasswordPrompt);
    page.isPassword = true;
    page.keyChoice = true;
    return page;
  }
  case 6: {
    WizardPage page = EntryPage("ManualTypeOfSession.html", " ");
    page.loginType = true;
    return page;
  }
  case 7: {
    WizardPage page = EntryPage("ManualInitialFolder.html", "Enter initial remote FTP folder here :");
    // NormalizeBookmark turns "\" into "/", so leaving this default untouched stores the root
    // folder "/".
    page.defaultText = "\\";
    return page;
  }
  // The default is a scheme alone, which IsValidWebFolder refuses, so the user has to complete it
  // before OK succeeds.
  case 8: {
    WizardPage page =
        EntryPage("ManualHTTPAddress.html", "Enter HTTP address for your web space here :");
    // Web hosts serve https today, and marketplaces take only https pictures.
    page.defaultText = "https://";
    return page;
  }
  default: return TextOnlyPage("AutoComplete.html");
  }
}

// Gives the slot for a step, or null where the user can enter nothing. The upper bound keeps the
// index inside the arrays; slot 0 of both, and slot 1 of the manual one, stay unused.
WizardEntry* BookmarkWizard::EntryOf(int mode, int step) {
  // The intro pages have no entries.
  if (step <= 0 || step > LastStep(mode) || (mode == kManualMode && step == 1))
    return nullptr;
  auto index = static_cast<std::size_t>(step);
  return mode == kManualMode ? &m_manualEntries[index] : &m_presetEntries[index];
}

const WizardEntry* BookmarkWizard::Entry(int mode, int step) const {
  // EntryOf only looks up a slot and writes nothing, so the const lookup can share it.
  return const_cast<BookmarkWizard*>(this)->EntryOf(mode, step);
}

WizardEntry* BookmarkWizard::CurrentEntry() { return EntryOf(m_mode, m_step); }

// A page that was never shown counts as empty, so the checks in FinishPreset and FinishManual
// treat it like one left blank.
std::string BookmarkWizard::GetValue(int step) const {
  const WizardEntry* entry = Entry(m_mode, step);
  return entry && entry->created ? Trim(entry->text) : std::string();
}

// Compares the texts as typed, while GetValue trims: a space at the end of just one of them is a
// mismatch. A password page not yet shown does not match either.
bool BookmarkWizard::ConfirmMatches(int step) const {
  const WizardEntry* entry = Entry(m_mode, step);
  // A key logs in: there is no password to confirm.
  if (entry && entry->created && entry->method != LoginMethod::Password)
    return true;
  return entry && entry->created && entry->text == entry->confirmation;
}

void BookmarkWizard::ShowStep(int step) {
  m_step = step;
  WizardEntry* entry = CurrentEntry();
  // Defaults are filled in once. On a later visit the entry keeps what the user left there, even a
  // default that was cleared.
  if (!entry || entry->created)
    return;
  entry->created = true;
  const WizardPage page = Page(m_mode, step);
  entry->text = page.defaultText.value_or(std::string());
  // The server page has no default text, so the port starts as the one for plain FTP, "21".
  if (page.serverChoice)
    entry->port = std::to_string(DefaultPort(entry->text));
}

// Called for both directions, so a mismatched password holds the user on the page for Previous as
// well as for Next.
bool BookmarkWizard::LeavePage(Prompter& prompter) {
  if (m_step == PasswordStep(m_mode) && !ConfirmMatches(m_step)) {
    prompter.Message("Error: Passwords do not match, please re-type.", MessageIcon::Error);
    return false;
  }
  return true;
}

bool BookmarkWizard::Next(Prompter& prompter) {
  if (!m_nextEnabled)
    return false;
  // The path is chosen here and must be set before LastStep is asked below, because the two paths
  // differ in length. "Other" at index 0 leads to the manual path with last step 9, any later
  // index to the preset path with last step 4.
  if (m_step == 0) {
    if (!m_selection || *m_selection >= m_presets.size()) {
      prompter.Message("Error: Please select an ISP from the list or \nselect \"Other\" if your ISP "
                       "is not in the list",
                       MessageIcon::Error);
      m_presetIndex = 0;
      return false;
    }
    m_presetIndex = *m_selection;
    m_mode = m_presetIndex == 0 ? kManualMode : kPresetMode;
  }
  if (!LeavePage(prompter))
    return false;
  int step = m_step + 1;
  // On the preset path, going from 3 to 4 turns Next off and OK on. OK then stays on while the
  // user moves back, until page 0 is reached.
  if (step == LastStep()) {
    m_nextEnabled = false;
    m_okEnabled = true;
  }
  m_previousEnabled = true;
  ShowStep(step);
  return true;
}

bool BookmarkWizard::Previous(Prompter& prompter) {
  if (!m_previousEnabled || m_step == 0)
    return false;
  if (!LeavePage(prompter))
    return false;
  int step = m_step - 1;
  // Back on page 0 another provider, and so another path, can be chosen. OK is turned off until
  // the last page of that path has been reached. The typed entries of both paths are kept.
  if (step == 0) {
    m_previousEnabled = false;
    m_okEnabled = false;
  }
  m_nextEnabled = true;
  ShowStep(step);
  return true;
}

// Returns false so that a check can report and leave in one statement. The steps passed in lie
// before the last page, so Next is turned on again; OK stays enabled, and the user can correct the
// entry and press it at once.
bool BookmarkWizard::Fail(Prompter& prompter, const std::string& message, int step) {
  prompter.Message(message, MessageIcon::Error);
  ShowStep(step);
  m_nextEnabled = true;
  return false;
}

bool BookmarkWizard::Ok(const NameTakenFn& nameTaken, const JStringCipher& cipher,
                        Prompter& prompter) {
  if (!m_okEnabled)
    return false;
  // The confirmation is compared when the password page is left; OK can be
  // pressed after going back to that page, so it compares it too.
  int passwordStep = PasswordStep(m_mode);
  if (!ConfirmMatches(passwordStep))
    return Fail(prompter, "Error: Passwords do not match, please re-type.", passwordStep);
  return m_mode == kPresetMode ? FinishPreset(nameTaken, cipher, prompter)
                               : FinishManual(nameTaken, cipher, prompter);
}

// Turns a storage problem into the page where the user can mend it. On the manual path, parts
// without an entry of their own, such as the provider or the whole line, lead to the name page.
int BookmarkWizard::StepOf(BookmarkPart part) const {
  if (m_mode == kPresetMode) {
    switch (part) {
    case BookmarkPart::Name: return 1;
    case BookmarkPart::Password: return 3;
    default: return 2; // everything else is made from the e-mail address
    }
  }
  switch (part) {
  case BookmarkPart::Server: return 3;
  case BookmarkPart::Login: return 4;
  case BookmarkPart::Password: return 5;
  case BookmarkPart::ServerFolder: return 7;
  case BookmarkPart::WebFolder: return 8;
  default: return 2;
  }
}

bool BookmarkWizard::FinishPreset(const NameTakenFn& nameTaken, const JStringCipher& cipher,
                                  Prompter& prompter) {
  std::string name = GetValue(1);
  std::string email = GetValue(2);
  std::string password = GetValue(3);
  if (name.empty())
    return Fail(prompter, kNoName, 1);
  if (!IsStorableName(name))
    return Fail(prompter, kNameNotStorable, 1);
  // `nameTaken` may be an empty function, which skips the check. The name is compared in the form
  // it will be stored in; otherwise a name differing only by outer spaces would pass as new.
  if (nameTaken && nameTaken(NormalizedName(name)))
    return Fail(prompter, kNameTaken, 1);
  if (email.empty())
    return Fail(prompter, "Error: You must specify an e-mail address.", 2);
  if (password.empty())
    return Fail(prompter, "Error: You must specify a valid password.", 3);
  if (email.find('@') == std::string::npos)
    return Fail(prompter,
                "Error: E-mail address is formatted incorrectly.\nExpected address in the form of "
                "yourname@myisp.com",
                2);

  // From here on the checks look at the substituted values and not at the typed ones, since the
  // preset's templates decide what ends up in the record.
  ServerBookmark record = SubstitutePreset(m_presets[m_presetIndex], name, email, password);
  NormalizeBookmark(record);
  // A preset can leave a word empty (an address of just "@", or a template that
  // holds nothing); such a bookmark could neither connect nor be stored.
  if (record.server.empty() || record.login.empty() || record.password.empty())
    return Fail(prompter,
                "Error: This ISP's settings give an empty " +
                    std::string(record.server.empty()  ? "FTP server name"
                                : record.login.empty() ? "login name"
                                                       : "password") +
                    " for the e-mail address entered. Please check the address, or select \"Other\" "
                    "to enter the bookmark by hand.",
                2);
  // Measured after substitution, because a template can add text around the typed password. The
  // limit works out as 1023 / 16 = 63, times 8 = 504 characters.
  if (record.password.size() > kMaxPlainPassword)
    return Fail(prompter,
                "Error: The Password value is too long (at most " +
                    std::to_string(kMaxPlainPassword) + " characters), please re-enter.",
                3);
  // Must come before CheckStorable, which expects the password in its enciphered form.
  CipherResult hex = cipher.EncipherPassword(record.password);
  if (!hex)
    return Fail(prompter, "Error: Unable to encipher the password: " + hex.error, 3);
  record.password = std::move(*hex.text);
  if (std::optional<StorageProblem> problem = CheckStorable(record))
    return Fail(prompter, problem->message, StepOf(problem->part));
  m_result = std::move(record);
  return true;
}

// Checks the entries in page order and stops at the first problem, so the user is led to the
// earliest page that needs a correction. The folders are left to FinishFolders, which both kinds
// of login share.
bool BookmarkWizard::FinishManual(const NameTakenFn& nameTaken, const JStringCipher& cipher,
                                  Prompter& prompter) {
  ServerBookmark record;
  record.name = GetValue(2);
  if (record.name.empty())
    return Fail(prompter, kNoName, 2);
  if (!IsStorableName(record.name))
    return Fail(prompter, kNameNotStorable, 2);
  if (nameTaken && nameTaken(NormalizedName(record.name)))
    return Fail(prompter, kNameTaken, 2);
  record.provider = "USER_DEFINED_BOOKMARK";
  record.server = GetValue(3);
  if (record.server.empty())
    return Fail(prompter, "Error: You must specify a FTP machine address.", 3);
  // The typed port is used as it stands. An emptied field is refused and not replaced by the
  // protocol's default.
  const WizardEntry* serverEntry = Entry(kManualMode, 3);
  const std::optional<int> port = ParsePort(serverEntry ? Trim(serverEntry->port) : std::string());
  if (!port)
    return Fail(prompter, kBadPort, 3);
  record.login = GetValue(4);
  if (record.login.empty())
    return Fail(prompter, "Error: You must specify a login name.", 4);
  const WizardEntry* login = Entry(kManualMode, 5);
  // SetLoginMethod needs the server word, which is why the server is filled in first. With a key
  // file or the agent, the password checks and the enciphering below are skipped.
  if (login && login->method != LoginMethod::Password) {
    if (std::optional<std::string> problem = SetLoginMethod(record, login->method, login->keyFile))
      return Fail(prompter, *problem, 5);
    return FinishFolders(record, *port, prompter);
  }
  std::string password = GetValue(5);
  if (password.empty())
    return Fail(prompter, "Error: You must specify a login password.", 5);
  if (password.size() > kMaxPlainPassword)
    return Fail(prompter,
                "Error: The Password value is too long (at most " +
                    std::to_string(kMaxPlainPassword) + " characters), please re-enter.",
                5);
  CipherResult hex = cipher.EncipherPassword(password);
  if (!hex)
    return Fail(prompter, "Error: Unable to encipher the password: " + hex.error, 5);
  record.password = std::move(*hex.text);
  return FinishFolders(record, *port, prompter);
}

// Last stage for both kinds of login. On success `record` is moved into `m_result`, so the caller
// must not use it afterwards.
bool BookmarkWizard::FinishFolders(ServerBookmark& record, int port, Prompter& prompter) {
  record.serverFolder = GetValue(7);
  record.webFolder = GetValue(8);
  if (!IsValidWebFolder(record.webFolder))
    return Fail(prompter,
                "Error : Invalid HTTP address. Address should be of the form " +
                    std::string(kExampleWebFolder),
                8);
  // Gives the folders their stored form, so that CheckStorable sees what will be written: "\pub\"
  // becomes "/pub/" and then "/pub", and "pub" gets its leading "/".
  NormalizeBookmark(record);
  record.needsManualEdit = 0;
  record.port = port;
  const WizardEntry* loginType = Entry(kManualMode, 6);
  // The condition groups as (no entry or normal login) ? 1 : 0. An untouched page gives 1, since
  // `normalLogin` starts as true.
  record.normalLogin = !loginType || loginType->normalLogin ? 1 : 0;
  if (std::optional<StorageProblem> problem = CheckStorable(record))
    return Fail(prompter, problem->message, StepOf(problem->part));
  m_result = std::move(record);
  return true;
}

} // namespace brimfold
