/*
 * Flattens the page's visible text into one string, feeds it word by word to a SpellChecker and
 * writes corrected words back into the text nodes. BuildIndex makes the flat string, the runs that
 * map it to nodes, and the word spans; positions kept between calls are offsets into that string,
 * so an edit needs a rebuild. Next hands over one word, Answer changes only the checker's copy,
 * and the following Next carries the result into the page through EndWord and Replace. Callers
 * alternate Next and Answer until Next returns false, then call Finish.
 */
#include "tools/PageSpellCheck.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace brimfold::tools {
namespace {

// Elements whose text the reader never sees as page text.
bool IsHidden(const page::Node& node) {
  static constexpr std::array<std::string_view, 10> hidden{"script", "style",  "noscript", "template", "head",
                                                           "title",  "iframe", "object",   "svg",      "math"};
  return std::find(hidden.begin(), hidden.end(), node.TagName()) != hidden.end();
}

// Elements that sit inside a line of text without breaking words apart.
bool IsInline(const page::Node& node) {
  static constexpr std::array<std::string_view, 30> inlineTags{
      "a",    "abbr", "acronym", "b",    "bdi",  "bdo", "big",    "cite",   "code", "data",
      "del",  "dfn",  "em",      "font", "i",    "ins", "kbd",    "label",  "mark", "nobr",
      "q",    "s",    "samp",    "small", "span", "strike", "strong", "sub", "sup", "tt"};
  static constexpr std::array<std::string_view, 4> more{"u", "var", "time", "wbr"};
  return std::find(inlineTags.begin(), inlineTags.end(), node.TagName()) != inlineTags.end() ||
         std::find(more.begin(), more.end(), node.TagName()) != more.end();
}

// Stands for the edge of a block or a line break in the flat text: it separates
// words like punctuation does, so the same word at the end of one table cell and
// the start of the next is not a doubled word.
constexpr char kBlockBoundary = '\x1e';

} // namespace

PageSpellCheck::PageSpellCheck(page::Document& doc, SpellChecker& checker,
                               const std::optional<TextSelection>& selection)
    : m_doc(doc), m_checker(checker) {
  BuildIndex();
  // The checker may still remember the last word of an earlier text, which would make this page's
  // first word look doubled.
  m_checker.ForgetPreviousWord();
  if (!selection) return;
  std::size_t begin = FlatOffset(selection->start);
  std::size_t end = FlatOffset(selection->end);
  if (end < begin) std::swap(begin, end);
  // A collapsed selection counts as none, so the whole page is checked.
  if (begin == end) return;
  m_selection = true;
  m_selectionEnd = end;
  // A selection that starts inside a word checks that word whole.
  for (const WordSpan& word : m_words) {
    // With a word at 4 to 9 and a selection from 6, the check begins at 4. The end needs no such
    // step, because Next compares only a word's begin with m_selectionEnd.
    if (word.begin < begin && begin < word.End()) begin = word.begin;
  }
  m_pos = begin;
}

void PageSpellCheck::BuildIndex() {
  m_flat.clear();
  m_runs.clear();
  page::Node* top = m_doc.Body() ? m_doc.Body() : &m_doc.Root();
  // Each entry: the node and whether its end (rather than its start) is due.
  std::vector<std::pair<page::Node*, bool>> stack{{top, false}};
  while (!stack.empty()) {
    auto [node, closing] = stack.back();
    stack.pop_back();
    if (node->IsText()) {
      m_runs.push_back({node, m_flat.size(), node->Data().size()});
      m_flat += node->Data();
      continue;
    }
    if (node->IsElement()) {
      // The whole subtree is skipped without a boundary, so the text on either side of a script
      // can still form one word.
      if (IsHidden(*node)) continue;
      // Runs at both the start and the end of a block: "a<p>b</p>c" becomes a, boundary, b,
      // boundary, c.
      if (!IsInline(*node) && node != top) m_flat += kBlockBoundary;
      if (closing) continue;
    } else if (node->Kind() != page::NodeKind::Document) {
      continue; // comments and the doctype
    }
    stack.emplace_back(node, true);
    // Pushed in reverse, so that the first child is popped first and the flat text keeps document
    // order.
    for (std::size_t i = node->ChildCount(); i > 0; --i) stack.emplace_back(node->Child(i - 1), false);
  }
  m_words = FindWords(m_flat);
}

std::size_t PageSpellCheck::FlatOffset(const TextPoint& point) const {
  for (const Run& run : m_runs) {
    // An offset past the end of the node is clamped to its length.
    if (run.node == point.node) return run.flatBegin + std::min(point.offset, run.length);
  }
  throw std::invalid_argument("selection point outside the page's visible text");
}

bool PageSpellCheck::Next() {
  if (m_done) return false;
  if (m_wordWaiting) {
    // The checker may hold more words to check in this text, for instance after a replacement;
    // only when it is done is the word written back.
    if (m_checker.Resume()) return true;
    EndWord();
  }
  while (true) {
    // Looks the position up afresh each time, since Replace rebuilds m_words and would invalidate
    // a kept iterator.
    const auto word = std::partition_point(m_words.begin(), m_words.end(), [&](const WordSpan& w) { return w.begin < m_pos; });
    if (word == m_words.end() || (m_selection && word->begin >= m_selectionEnd)) {
      m_done = true;
      return false;
    }
    // The checker sees each word as a separate text and cannot know what lay between them.
    // Anything but space there breaks the doubled-word chain, and this must happen before SetText,
    // which copies the remembered word.
    if (m_previousEnd && !IsAllSpace(std::string_view(m_flat).substr(*m_previousEnd, word->begin - *m_previousEnd))) {
      m_checker.ForgetPreviousWord();
    }
    m_wordBegin = word->begin;
    m_word = m_flat.substr(word->begin, word->length);
    m_checker.SetText(m_word);
    m_wordWaiting = true;
    if (m_checker.Start()) {
      m_problemFound = true;
      return true;
    }
    EndWord();
  }
}

void PageSpellCheck::EndWord() {
  m_wordWaiting = false;
  const std::string& text = m_checker.Text();
  std::size_t begin = m_wordBegin;
  std::size_t end = m_wordBegin + m_word.size();
  // Comparing texts also catches a Change All replacement that the checker made without stopping.
  if (text == m_word) {
    m_pos = end;
    m_previousEnd = end;
    return;
  }
  if (text.empty()) {
    // A deleted word takes the space that separated it from the word before.
    const std::size_t wordStart = begin;
    while (begin > 0) {
      if (SpaceLengthAt(m_flat, begin - 1) == 1) --begin;
      else if (begin >= 2 && SpaceLengthAt(m_flat, begin - 2) == 2) begin -= 2;
      else break;
    }
    // The space goes only if it reaches back to the end of the word handled before. In "the the
    // cat" the second word spans 4 to 7 and the previous end is 3, so 3 to 7 is removed and "the
    // cat" remains.
    if (begin == 0 || !m_previousEnd || begin != *m_previousEnd) begin = wordStart;
  }
  Replace(begin, end, text);
  // Continuing behind the new text keeps the replacement from being checked again.
  m_pos = begin + text.size();
  m_previousEnd = m_pos;
}

void PageSpellCheck::Replace(std::size_t begin, std::size_t end, const std::string& by) {
  std::vector<std::pair<const Run*, std::pair<std::size_t, std::size_t>>> parts;
  for (const Run& run : m_runs) {
    const std::size_t from = std::max(begin, run.flatBegin);
    const std::size_t to = std::min(end, run.flatBegin + run.length);
    if (from < to) parts.push_back({&run, {from - run.flatBegin, to - from}});
  }
  if (parts.empty()) return;
  // Back to front, so that the offsets of the earlier parts stay valid.
  for (std::size_t i = parts.size(); i > 0; --i) {
    const auto& [run, range] = parts[i - 1];
    std::string data = run->node->Data();
    // The first part takes the whole replacement and the others only lose their bytes: changing
    // "<b>Hel</b>lo" to "Help" gives "<b>Help</b>".
    data.replace(range.first, range.second, i == 1 ? by : std::string());
    run->node->SetData(std::move(data));
  }
  const std::size_t removed = end - begin;
  if (m_selection && m_selectionEnd >= end) m_selectionEnd = m_selectionEnd - removed + by.size();
  // Must come last, because the parts point into m_runs, which this clears.
  BuildIndex();
}

std::vector<TextPiece> PageSpellCheck::CurrentWordPieces() const {
  std::vector<TextPiece> pieces;
  if (!m_wordWaiting) return pieces;
  const std::size_t end = m_wordBegin + m_word.size();
  for (const Run& run : m_runs) {
    // Clips the word to the run. For "<b>Hel</b>lo" at 0 to 5, the runs 0 to 3 and 3 to 5 give
    // pieces of length 3 and 2, both at node offset 0.
    const std::size_t from = std::max(m_wordBegin, run.flatBegin);
    const std::size_t to = std::min(end, run.flatBegin + run.length);
    if (from < to) pieces.push_back({run.node, from - run.flatBegin, to - from});
  }
  return pieces;
}

void PageSpellCheck::Answer(SpellAnswer answer, const std::string& changeTo) {
  // A change clears the checker's problem, so a second answer before the next Next has no effect.
  if (!m_wordWaiting || !m_checker.Problem()) return;
  switch (answer) {
  case SpellAnswer::Ignore: m_checker.Ignore(); break;
  case SpellAnswer::IgnoreAll: m_checker.IgnoreAll(); break;
  case SpellAnswer::Change:
    if (changeTo.empty()) {
      m_checker.DeleteWord();
    } else {
      m_checker.SetReplacement(changeTo);
      m_checker.Change();
    }
    break;
  case SpellAnswer::ChangeAll:
    if (!changeTo.empty()) {
      m_checker.SetReplacement(changeTo);
      m_checker.ChangeAll();
    }
    break;
  case SpellAnswer::Add: m_checker.AddToUserDictionary(); break;
  case SpellAnswer::Cancel:
    // With no word waiting and the check done, Next returns false at once and never reaches
    // EndWord for this word.
    m_wordWaiting = false;
    m_done = true;
    break;
  }
}

std::string PageSpellCheck::Finish() {
  m_done = true;
  m_wordWaiting = false;
  // Drops the Change All list, so its replacements do not carry over into a later check with the
  // same checker.
  m_checker.EndCheck();
  if (m_selection) {
    return m_problemFound ? "Spell check of selected text is complete."
                          : "Spell check of selected text is complete. No problems were found.";
  }
  return m_problemFound ? "Spell check is complete." : "Spell check is complete, no problems were found.";
}

void PageSpellCheck::Finish(Prompter& prompter) { prompter.Message(Finish(), MessageIcon::Information); }

std::string RunPageSpellCheck(PageSpellCheck& check, const SpellDecision& decide) {
  while (check.Next()) {
    // Cancel needs no special case here, since it makes the next call of Next end the loop.
    const auto [answer, changeTo] = decide(check.Checker());
    check.Answer(answer, changeTo);
  }
  return check.Finish();
}

} // namespace brimfold::tools
