/*
 * Walks the words of a text, classifies the first problem it meets and applies the caller's answer
 * to the text. SetText stores the text, Start and Resume both run CheckFrom, and Judge decides on
 * each word using the options, the ignore list and Hunspell. An answer edits m_text or the lists
 * and leaves m_resumeAt behind the handled word, so Resume continues from there. The last word is
 * carried from one text to the next, while the ignore and change lists apply across texts. A main
 * dictionary must be loaded before checking.
 */
#include "tools/SpellChecker.h"

#include "base/FileIo.h"
#include "page/DomNode.h"
#include "tools/SpellWords.h"

#include <hunspell.hxx>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace brimfold::tools {
namespace {

// Hunspell's SPELL_WARN: the word is valid but marked as one to avoid.
constexpr int kHunspellWarn = 1 << 6;

// These tests cover ASCII only; the bytes of a UTF-8 letter such as "é" are neither upper nor
// lower case.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ToUpperAscii(std::string text) {
  for (char& c : text) {
    if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A host name or mail address: "example.com", "www.shop.co.uk", "me@host.net".
bool LooksLikeDomainName(const std::string& word) {
  if (word.find('@') != std::string::npos) return true;
  const std::size_t lastDot = word.rfind('.');
  if (lastDot == std::string::npos) return false;
  const std::string_view top = std::string_view(word).substr(lastDot + 1);
  // "example.com" passes, while "e.g" fails because a single letter follows its last dot.
  return top.size() >= 2 && std::all_of(top.begin(), top.end(), [](char c) { return IsLower(c) || IsUpper(c); });
}

// Edits (insert, delete, replace, swap of neighbours) between two texts, ignoring ASCII case.
std::size_t TypingDistance(const std::string& a, const std::string& b) {
  const std::string x = page::ToLowerAscii(a);
  const std::string y = page::ToLowerAscii(b);
  // d[i][j] holds the edits that turn the first i bytes of x into the first j bytes of y. Counting
  // is by byte, so replacing "e" with the two-byte "é" costs 2.
  std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
  for (std::size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours costs one edit instead of two: for "teh" and "the", d[3][3] becomes
      // d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[x.size()][y.size()];
}

} // namespace

std::string_view ProblemLabel(ProblemKind kind) {
  switch (kind) {
  case ProblemKind::NotInDictionary: return "Not in dictionary:";
  case ProblemKind::EmbeddedDigits: return "Contains embedded digits:";
  case ProblemKind::UnusualCase: return "Unusual case:";
  case ProblemKind::DoubledWord: return "Doubled word:";
  case ProblemKind::Capitalization: return "Capitalization:";
  case ProblemKind::ConsiderChanging: return "Consider changing:";
  }
  // Reached only by a value outside the enumeration.
  throw std::invalid_argument("unknown problem kind");
}

// Defined here because destroying the unique_ptr needs the complete Hunspell type, which the
// header only declares.
SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

bool SpellChecker::SetMainDictionary(const std::filesystem::path& dicPath) {
  std::filesystem::path affPath = dicPath;
  affPath.replace_extension(".aff");
  std::error_code error;
  // Checked beforehand so that a failure leaves the loaded dictionary in place; the error_code
  // overload reports a file system error as false instead of throwing.
  if (!std::filesystem::is_regular_file(dicPath, error) || !std::filesystem::is_regular_file(affPath, error)) {
    return false;
  }
  m_hunspell = std::make_unique<Hunspell>(affPath.c_str(), dicPath.c_str());
  // A new Hunspell object knows only its own files, so the user words have to be added again. This
  // lets the two dictionaries be set in either order.
  for (const std::string& word : m_userWords) m_hunspell->add(word);
  return true;
}

bool SpellChecker::CreateUserDictionary(const std::filesystem::path& path) {
  return WriteFileAtomically(path, "");
}

bool SpellChecker::SetUserDictionary(const std::filesystem::path& path) {
  const std::optional<std::string> content = ReadWholeFile(path);
  // Returning before anything is changed keeps the previous user dictionary when the file cannot
  // be read.
  if (!content) return false;
  m_userDictionary = path;
  m_userWords.clear();
  std::string_view rest = *content;
  while (!rest.empty()) {
    const std::size_t lineEnd = rest.find('\n');
    std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    // Kept even when Hunspell is already loaded, since SetMainDictionary needs the words for the
    // next object.
    m_userWords.emplace_back(line);
    if (m_hunspell) m_hunspell->add(m_userWords.back());
  }
  return true;
}

void SpellChecker::SetText(std::string text) {
  m_text = std::move(text);
  m_resumeAt = 0;
  m_problem.reset();
  // A snapshot, because CheckFrom rescans from the start of the text and needs the word that came
  // before it, while m_previousWord moves on when the text is done.
  m_carriedWord = m_previousWord;
}

std::optional<ProblemKind> SpellChecker::Start() { return CheckFrom(0); }

std::optional<ProblemKind> SpellChecker::Resume() { return CheckFrom(m_resumeAt); }

std::optional<ProblemKind> SpellChecker::CheckFrom(std::size_t pos) {
  if (!m_hunspell) throw std::logic_error("spell check without a main dictionary");
  m_problem.reset();
  m_suggestions.clear();
  m_caseSuggestions.clear();
  bool restart = true;
  while (restart) {
    restart = false;
    // Scanning begins at the first word even on Resume, so that the word before pos is known for
    // the doubled-word test; words before pos are not judged again.
    const std::vector<WordSpan> words = FindWords(m_text);
    std::optional<std::string> previous = m_carriedWord;
    std::size_t previousEnd = 0;
    for (const WordSpan& span : words) {
      // Punctuation between two words, or before the first one, means that they do not count as
      // doubled.
      if (!IsAllSpace(std::string_view(m_text).substr(previousEnd, span.begin - previousEnd))) previous.reset();
      std::string word = m_text.substr(span.begin, span.length);
      if (span.begin >= pos) {
        // Looked up by exact spelling, and before the doubled and ignore tests, so a recorded
        // change takes precedence over both.
        if (const auto change = m_changeAll.find(word); change != m_changeAll.end()) {
          m_text.replace(span.begin, span.length, change->second);
          // Moving pos past the replacement stops endless replacing when the new text contains the
          // old word. The spans are stale after the edit, hence the restart: with "teh" changed to
          // "the" in "teh cat", pos becomes 3 and "cat" is judged next.
          pos = span.begin + change->second.size();
          restart = true;
          break;
        }
        const bool doubled =
            m_options.catchDoubledWords && previous && page::EqualsIgnoringCase(*previous, word);
        if (const std::optional<ProblemKind> kind = Judge(word, doubled)) {
          m_problem = kind;
          m_problemBegin = span.begin;
          m_problemLength = span.length;
          m_resumeAt = span.End();
          // Until suggestions are computed, Change would put the same word back; for a doubled
          // word the empty replacement makes Change delete it.
          m_replacement = *kind == ProblemKind::DoubledWord ? std::string() : word;
          return m_problem;
        }
      }
      previous = std::move(word);
      previousEnd = span.End();
    }
    if (!restart) {
      // The next text goes on from this one's last word when only space follows it.
      if (words.empty()) {
        // A text of nothing but space leaves the chain intact. This also covers a deleted word, so
        // a third "the" in a row is still compared with the first.
        if (!IsAllSpace(m_text)) m_previousWord.reset();
      } else if (IsAllSpace(std::string_view(m_text).substr(previousEnd))) {
        m_previousWord = previous;
      } else {
        m_previousWord.reset();
      }
    }
  }
  m_resumeAt = m_text.size();
  return std::nullopt;
}

std::optional<ProblemKind> SpellChecker::Judge(const std::string& word, bool doubled) {
  // Tested before the ignore list, so a word the user ignores is still reported when doubled.
  if (doubled) return ProblemKind::DoubledWord;
  if (m_ignoreAll.contains(word)) return std::nullopt;
  std::size_t upper = 0;
  std::size_t lower = 0;
  bool upperAfterFirst = false;
  bool digit = false;
  bool letter = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (IsDigit(c)) digit = true;
    if (IsUpper(c)) {
      ++upper;
      upperAfterFirst = upperAfterFirst || i > 0;
    }
    if (IsLower(c)) ++lower;
    // Bytes from 0x80 up count as letters, so words in other scripts are checked too.
    if (IsUpper(c) || IsLower(c) || static_cast<unsigned char>(c) >= 0x80) letter = true;
  }
  // Pure numbers such as "2024" never reach the dictionary.
  if (!letter) return std::nullopt;
  if (digit) {
    if (m_options.ignoreWordsWithDigits || Accepts(word)) return std::nullopt;
    return ProblemKind::EmbeddedDigits;
  }
  if (m_options.ignoreDomainNames && LooksLikeDomainName(word)) return std::nullopt;
  // Two capitals are required, so "A" counts as a capitalized word rather than an all-caps one.
  const bool allCaps = upper >= 2 && lower == 0;
  if (allCaps && m_options.ignoreAllCapsWords) return std::nullopt;
  // "iPhone" has a capital after its first byte as well as small letters, so it is unusual unless
  // the options or the dictionary allow it.
  if (!allCaps && lower > 0 && upperAfterFirst) {
    if (m_options.ignoreMixedCaseWords || Accepts(word)) return std::nullopt;
    return ProblemKind::UnusualCase;
  }
  // All-caps words are excluded because they have an option of their own. The word cannot be empty
  // here, since a letter was found.
  if (IsUpper(word.front()) && !allCaps && m_options.ignoreCapitalizedWords) return std::nullopt;
  if (Accepts(word)) {
    int info = 0;
    // A word accepted only through another case fails this call and therefore gets no warning.
    if (m_hunspell->spell(word, &info) && (info & kHunspellWarn) != 0) return ProblemKind::ConsiderChanging;
    return std::nullopt;
  }
  // Variants are found here only with caseSensitive on, as Accepts would otherwise have taken the
  // word. With it on, "paris" yields "Paris" and is reported as Capitalization.
  m_caseSuggestions = CaseVariants(word);
  return m_caseSuggestions.empty() ? ProblemKind::NotInDictionary : ProblemKind::Capitalization;
}

bool SpellChecker::IsAccepted(const std::string& word) const {
  if (!m_hunspell) throw std::logic_error("spell check without a main dictionary");
  return m_hunspell->spell(word);
}

bool SpellChecker::Accepts(const std::string& word) const {
  if (IsAccepted(word)) return true;
  return !m_options.caseSensitive && !CaseVariants(word).empty();
}

// Tries the lower-case, capitalized and upper-case forms, keeping those Hunspell accepts that
// differ from the word. "PARIS" can yield "Paris", but not itself.
std::vector<std::string> SpellChecker::CaseVariants(const std::string& word) const {
  std::string lower = page::ToLowerAscii(word);
  std::string capitalized = lower;
  if (!capitalized.empty() && IsLower(capitalized.front())) capitalized.front() = static_cast<char>(capitalized.front() - 'a' + 'A');
  std::vector<std::string> accepted;
  std::array<std::string, 3> variants{std::move(lower), std::move(capitalized), ToUpperAscii(word)};
  for (std::string& variant : variants) {
    // For a single letter the capitalized and upper-case forms are equal, so duplicates must be
    // filtered out.
    if (variant != word && IsAccepted(variant) &&
        std::find(accepted.begin(), accepted.end(), variant) == accepted.end()) {
      accepted.push_back(std::move(variant));
    }
  }
  return accepted;
}

std::string SpellChecker::ProblemWord() const {
  return m_problem ? m_text.substr(m_problemBegin, m_problemLength) : std::string();
}

const std::vector<std::string>& SpellChecker::ComputeSuggestions() {
  m_suggestions.clear();
  if (!m_problem || *m_problem == ProblemKind::DoubledWord) return m_suggestions;
  const std::string word = ProblemWord();
  // Case variants go first, so that one of them becomes the proposed replacement when the options
  // let it through.
  std::vector<std::string> candidates = m_caseSuggestions;
  for (std::string& s : m_hunspell->suggest(word)) candidates.push_back(std::move(s));
  for (std::string& candidate : candidates) {
    // One slip of the fingers away is a typing error; anything further is what
    // Hunspell found by sound (its replacement table and n-gram stages).
    const bool typing = TypingDistance(candidate, word) <= 1;
    // The distance ignores case, so a case variant counts as typing. "recieve" and "receive" are
    // one swap apart, whereas "fone" and "phone" are two edits apart and fall under the phonetic
    // option.
    const bool wanted = typing ? m_options.typographicalSuggestions : m_options.phoneticSuggestions;
    if (wanted && std::find(m_suggestions.begin(), m_suggestions.end(), candidate) == m_suggestions.end()) {
      m_suggestions.push_back(std::move(candidate));
    }
  }
  if (!m_suggestions.empty()) m_replacement = m_suggestions.front();
  return m_suggestions;
}

// Nothing to do: m_resumeAt already lies behind the problem word.
void SpellChecker::Ignore() {}

void SpellChecker::IgnoreAll() {
  // Stored as spelled, so the same word in another case is still judged.
  if (m_problem) m_ignoreAll.insert(ProblemWord());
}

void SpellChecker::ReplaceProblem(std::size_t begin, std::size_t end, const std::string& by) {
  m_text.replace(begin, end - begin, by);
  // Resume starts behind the inserted text, so the user's replacement is accepted without a check.
  m_resumeAt = begin + by.size();
  m_problem.reset();
}

void SpellChecker::Change() {
  if (!m_problem) return;
  if (m_replacement.empty()) {
    DeleteWord();
    return;
  }
  ReplaceProblem(m_problemBegin, m_problemBegin + m_problemLength, m_replacement);
}

void SpellChecker::ChangeAll() {
  if (!m_problem) return;
  // Recorded before Change, which edits the text and clears the problem. An empty replacement is
  // not recorded, so only this occurrence is deleted.
  if (!m_replacement.empty()) m_changeAll[ProblemWord()] = m_replacement;
  Change();
}

void SpellChecker::DeleteWord() {
  if (!m_problem) return;
  const std::size_t end = m_problemBegin + m_problemLength;
  std::size_t begin = m_problemBegin;
  while (begin > 0) {
    // Steps back over white space of one or two bytes. In "the the cat" the second "the" begins at
    // 4, so 3 to 7 is removed, leaving "the cat" with the check resuming at 3.
    if (SpaceLengthAt(m_text, begin - 1) == 1) --begin;
    else if (begin >= 2 && SpaceLengthAt(m_text, begin - 2) == 2) begin -= 2;
    else break;
  }
  if (begin < m_problemBegin) {
    ReplaceProblem(begin, end, {});
    return;
  }
  // With no space before the word, the space after it goes instead: deleting "teh" from "teh cat"
  // leaves "cat" and resumes at 0, so "cat" is still checked.
  std::size_t after = end;
  while (const std::size_t space = SpaceLengthAt(m_text, after)) after += space;
  ReplaceProblem(m_problemBegin, after, {});
}

bool SpellChecker::AddToUserDictionary() {
  if (!m_problem || !m_userDictionary || !m_hunspell) return false;
  const std::string word = ProblemWord();
  std::string content = ReadWholeFile(*m_userDictionary).value_or(std::string());
  // Without this the new word would join an unterminated last line: "foo" plus "bar" must give
  // "foo\nbar\n", not "foobar\n".
  if (!content.empty() && content.back() != '\n') content += '\n';
  content += word + "\n";
  // The file is written first, so a failed write leaves the word unaccepted in memory as well.
  if (!WriteFileAtomically(*m_userDictionary, content)) return false;
  m_hunspell->add(word);
  m_userWords.push_back(word);
  return true;
}

// Ends the state of one check but keeps m_ignoreAll, so ignored words stay ignored in later checks
// with this object.
void SpellChecker::EndCheck() {
  m_previousWord.reset();
  m_carriedWord.reset();
  m_changeAll.clear();
  m_problem.reset();
}

} // namespace brimfold::tools
