#pragma once

#include "base/Prompter.h"
#include "page/DomDocument.h"
#include "tools/SpellChecker.h"
#include "tools/SpellWords.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimfold::tools {

// A place in the page's text: a byte offset into a text node.
struct TextPoint {
  const page::Node* node = nullptr;
  std::size_t offset = 0;
};

// The user's selection on the page, from `start` to `end` in document order.
struct TextSelection {
  TextPoint start;
  TextPoint end;
};

// A part of the checked word that lies in one text node (a word split by inline
// markup lies in several).
struct TextPiece {
  const page::Node* node = nullptr;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The user's answer to a problem, as the spell-check dialog's buttons give it.
enum class SpellAnswer { Ignore, IgnoreAll, Change, ChangeAll, Add, Cancel };

// Checks the spelling of a page word by word, so that a dialog can drive it: Next
// stops at each problem (read it from Checker(), find the word with
// CurrentWordPieces), Answer records the user's choice, Next goes on, and Finish
// ends the check with its completion message.
//
// Words come from the visible text of the body only: never from tags, attribute
// values, comments, scripts or styles. Inline markup does not split a word
// ("<b>Hel</b>lo" is one word); block elements and line breaks do, and a word
// doubled across them is not reported. White space
// after a word is never part of it, so a replacement keeps the spacing; it goes
// into the word's first text node and keeps the markup around it.
class PageSpellCheck {
public:
  // With a non-empty selection only the words it touches are checked, each as a
  // whole. Throws std::invalid_argument when a selection point is not in the
  // page's visible text.
  PageSpellCheck(page::Document& doc, SpellChecker& checker, const std::optional<TextSelection>& selection = {});

  // Checks on until a problem waits for an answer (true) or the check is over (false).
  bool Next();
  // Answers the waiting problem; `changeTo` is the dialog's "Change To:" text.
  // Change with it empty deletes the word; Change All with it empty does nothing.
  void Answer(SpellAnswer answer, const std::string& changeTo = {});

  SpellChecker& Checker() { return m_checker; }
  // The word being checked, as it stood on the page when its check began.
  const std::string& CurrentWord() const { return m_word; }
  std::vector<TextPiece> CurrentWordPieces() const;
  bool ProblemFound() const { return m_problemFound; }

  // Ends the check (also after Cancel; changes made stay in the page) and gives
  // the completion message for the page or the selection.
  std::string Finish();
  // The same, shown to the user as information.
  void Finish(Prompter& prompter);

private:
  struct Run {
    page::Node* node = nullptr;
    std::size_t flatBegin = 0;
    std::size_t length = 0;
  };

  void BuildIndex();
  std::size_t FlatOffset(const TextPoint& point) const;
  void EndWord();
  void Replace(std::size_t begin, std::size_t end, const std::string& by);

  page::Document& m_doc;
  SpellChecker& m_checker;
  // The visible text with a separator for each block boundary, and the text nodes it comes from.
  std::string m_flat;
  std::vector<Run> m_runs;
  std::vector<WordSpan> m_words;

  bool m_selection = false;
  std::size_t m_selectionEnd = 0;
  std::size_t m_pos = 0;
  std::optional<std::size_t> m_previousEnd;
  bool m_wordWaiting = false;
  bool m_done = false;
  bool m_problemFound = false;
  std::size_t m_wordBegin = 0;
  std::string m_word;
};

// Runs a whole check, asking `decide` for the answer to each problem (with the
// checker holding the problem) and returns the completion message.
using SpellDecision = std::function<std::pair<SpellAnswer, std::string>(SpellChecker&)>;
std::string RunPageSpellCheck(PageSpellCheck& check, const SpellDecision& decide);

} // namespace brimfold::tools
