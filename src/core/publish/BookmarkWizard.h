#pragma once

#include "publish/BookmarkRules.h"
#include "publish/ServerBookmark.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

class JSettings;
class JStringCipher;
class Prompter;

// What a wizard page is made of; the dialog builds its widgets from it.
struct WizardPage {
  enum class Kind { Intro, OtherIntro, Entry };
  Kind kind = Kind::Entry;
  std::string textFile; // in the wizard text folder ("Bm_Wiz_RTF_Dir")
  std::string prompt;
  bool isPassword = false; // entry and confirmation show "*"
  bool noEntry = false;    // only the text: label, entry and confirmation hidden
  bool loginType = false;  // the "Normal" / "Anonymous" radio buttons, "Normal" checked
  std::optional<std::string> defaultText;
  bool serverChoice = false; // the protocol choice and the port beside the entry
  bool keyChoice = false;    // an SFTP server may be logged in to with a key file or the agent instead

  friend bool operator==(const WizardPage&, const WizardPage&) = default;
};

// What the user typed on one entry page. A page is created the first time it is
// shown and keeps its entries while the user moves back and forth.
struct WizardEntry {
  bool created = false;
  std::string text;
  std::string confirmation;
  bool normalLogin = true;
  std::string port; // on a page with the server choice: the port as typed
  LoginMethod method = LoginMethod::Password; // on a page with the key choice
  std::string keyFile;
};

// The preset with the placeholders of its server, login, password and both
// folders replaced: "%USERNAME%" by the part of the address before its first
// "@", "%PWD%" (password only) by the password, "%EMAIL%" by the whole address,
// "%EMAILEND%" by the part after the "@". The name becomes `name`.
ServerBookmark SubstitutePreset(const ServerBookmark& preset, const std::string& name,
                                const std::string& email, const std::string& password);

// The logic of the bookmark wizard: the pages of the preset path (mode 2) and the
// manual path (mode 1, "Other"), the steps of Next, Previous and OK, and the
// checks that fill the new bookmark.
class BookmarkWizard {
public:
  static constexpr int kManualMode = 1;
  static constexpr int kPresetMode = 2;

  // The presets are read from "ISP_Settings.csv" (see LoadIspPresets).
  BookmarkWizard(const JSettings& settings, Prompter& prompter);
  // "Other" must be the first preset.
  explicit BookmarkWizard(std::vector<ServerBookmark> presets);

  const std::vector<ServerBookmark>& Presets() const { return m_presets; }
  int Mode() const { return m_mode; }
  int Step() const { return m_step; }
  std::size_t PresetIndex() const { return m_presetIndex; }
  int LastStep() const { return LastStep(m_mode); }

  // The page shown now, and the one of any step of a path.
  WizardPage CurrentPage() const { return Page(m_mode, m_step); }
  WizardPage Page(int mode, int step) const;
  // The entries of the page shown now (null on the two intro pages).
  WizardEntry* CurrentEntry();
  const WizardEntry* Entry(int mode, int step) const;

  bool OkEnabled() const { return m_okEnabled; }
  bool PreviousEnabled() const { return m_previousEnabled; }
  bool NextEnabled() const { return m_nextEnabled; }

  // The provider list's selection on the intro page.
  void SelectPreset(std::optional<std::size_t> index) { m_selection = index; }

  // Next and Previous: false when the step did not change (a message told why).
  bool Next(Prompter& prompter);
  bool Previous(Prompter& prompter);
  // OK: true when the new bookmark is complete (see Result). When a check fails,
  // its message is shown and the wizard moves to the page the check names.
  bool Ok(const NameTakenFn& nameTaken, const JStringCipher& cipher, Prompter& prompter);
  const ServerBookmark& Result() const { return m_result; }

private:
  static int LastStep(int mode);
  static int PasswordStep(int mode);
  WizardEntry* EntryOf(int mode, int step);
  std::string GetValue(int step) const;
  bool ConfirmMatches(int step) const;
  bool LeavePage(Prompter& prompter);
  void ShowStep(int step);
  bool Fail(Prompter& prompter, const std::string& message, int step);
  bool FinishPreset(const NameTakenFn& nameTaken, const JStringCipher& cipher, Prompter& prompter);
  bool FinishManual(const NameTakenFn& nameTaken, const JStringCipher& cipher, Prompter& prompter);
  // The folders, the login type and the last checks of the manual path.
  bool FinishFolders(ServerBookmark& record, int port, Prompter& prompter);
  int StepOf(BookmarkPart part) const;

  std::vector<ServerBookmark> m_presets;
  int m_mode = kPresetMode;
  int m_step = 0;
  std::size_t m_presetIndex = 0;
  std::optional<std::size_t> m_selection;
  bool m_okEnabled = false;
  bool m_previousEnabled = false;
  bool m_nextEnabled = true;
  std::array<WizardEntry, 5> m_presetEntries;
  std::array<WizardEntry, 10> m_manualEntries;
  ServerBookmark m_result;
};

} // namespace brimfold
