#pragma once

#include "tools/SpellOptions.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace brimfold::tools {

// What is wrong with the problem word.
enum class ProblemKind { NotInDictionary, EmbeddedDigits, UnusualCase, DoubledWord, Capitalization, ConsiderChanging };

// The label the spell-check dialog shows for a problem, e.g. "Not in dictionary:".
std::string_view ProblemLabel(ProblemKind kind);

// The spelling checker behind the spell-check dialog, driven by Hunspell. It is
// given a text, and Start and Resume walk its words and stop at each problem;
// the caller then reads the problem word, the replacement and the suggestions
// and answers with Ignore, Ignore All, Change, Change All, Delete Word or Add,
// and resumes. Change and Delete Word edit the text (read it back with Text).
//
// The last word of one text is remembered for the next one, so a word doubled
// across two texts handed over one after the other is caught; ForgetPreviousWord
// breaks that chain and EndCheck ends the whole check.
class SpellChecker {
public:
  SpellChecker();
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // Loads a main dictionary (the .dic; the .aff beside it). False, keeping the
  // dictionary in use, when either file is missing.
  bool SetMainDictionary(const std::filesystem::path& dicPath);
  bool HasMainDictionary() const { return m_hunspell != nullptr; }
  // Creates an empty user dictionary file; false when it cannot be written.
  [[nodiscard]] static bool CreateUserDictionary(const std::filesystem::path& path);
  // Uses `path` as the user dictionary: its words (one a line, UTF-8) are
  // accepted, and Add appends to it. False when the file cannot be read.
  bool SetUserDictionary(const std::filesystem::path& path);
  const std::optional<std::filesystem::path>& UserDictionary() const { return m_userDictionary; }

  const SpellOptions& Options() const { return m_options; }
  void SetOptions(const SpellOptions& options) { m_options = options; }

  void SetText(std::string text);
  const std::string& Text() const { return m_text; }

  // Checks from the start of the text / from after the current problem. The
  // problem found, or nothing when the text is done. Without a main dictionary
  // they throw std::logic_error.
  std::optional<ProblemKind> Start();
  std::optional<ProblemKind> Resume();

  // The current problem.
  std::optional<ProblemKind> Problem() const { return m_problem; }
  std::string ProblemWord() const;
  // The proposed replacement: empty for a doubled word, else the first
  // suggestion once they are computed (nothing before).
  const std::string& Replacement() const { return m_replacement; }
  void SetReplacement(std::string word) { m_replacement = std::move(word); }
  // Computes the suggestions for the problem word as the suggestion options
  // allow, and proposes the first one.
  const std::vector<std::string>& ComputeSuggestions();
  const std::vector<std::string>& Suggestions() const { return m_suggestions; }

  // Answers to the current problem; each then needs a Resume.
  void Ignore();
  // Also skips the word wherever it appears later, until the checker goes.
  void IgnoreAll();
  // Replaces the problem word with the replacement.
  void Change();
  // Also replaces every later occurrence in the rest of the check.
  void ChangeAll();
  // Removes the problem word together with the white space that separated it
  // from the word before (else from the word after).
  void DeleteWord();
  // Adds the problem word to the user dictionary file and accepts it from now
  // on. False when there is no user dictionary or it cannot be written.
  bool AddToUserDictionary();

  // Ends the check: forgets the previous word and the Change All list.
  void EndCheck();
  void ForgetPreviousWord() { m_previousWord.reset(); }

  // Whether Hunspell (with the user dictionary) accepts the word as written.
  bool IsAccepted(const std::string& word) const;

private:
  std::optional<ProblemKind> CheckFrom(std::size_t pos);
  std::optional<ProblemKind> Judge(const std::string& word, bool doubled);
  bool Accepts(const std::string& word) const;
  std::vector<std::string> CaseVariants(const std::string& word) const;
  void ReplaceProblem(std::size_t begin, std::size_t end, const std::string& by);

  std::unique_ptr<Hunspell> m_hunspell;
  std::optional<std::filesystem::path> m_userDictionary;
  std::vector<std::string> m_userWords;
  SpellOptions m_options;

  std::string m_text;
  std::size_t m_resumeAt = 0;
  std::optional<ProblemKind> m_problem;
  std::size_t m_problemBegin = 0;
  std::size_t m_problemLength = 0;
  std::string m_replacement;
  std::vector<std::string> m_suggestions;
  std::vector<std::string> m_caseSuggestions;

  // The last word of the texts before this one, and the one the current text starts after.
  std::optional<std::string> m_previousWord;
  std::optional<std::string> m_carriedWord;
  std::set<std::string> m_ignoreAll;
  std::map<std::string, std::string> m_changeAll;
};

} // namespace brimfold::tools
