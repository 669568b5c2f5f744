/*
 * Tests spelling at two levels: a checker that works on plain text, and a page check that walks a
 * parsed document and feeds it words. The page check stops at a problem, the caller picks an
 * answer, and the answer is applied to the document before the next search. Options, dictionaries
 * and the last word seen live in the checker, so they carry over from one text to the next.
 * Suggestions are computed on request, after a problem has been found and before the replacement
 * is taken.
 */
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellChecker.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimfold::tools {
namespace {
using test::TestEnvironment;

// The expectations rest on this system dictionary: without it SetUp fails and the test bodies do
// not run.
constexpr const char* kEnglish = "/usr/share/hunspell/en_US.dic";

// Every option off except the checks that need them on, so each table row shows one option's effect.
SpellOptions BaseOptions() {
  // autoCorrect is not set here and keeps its default; the option table below tries it both ways.
  SpellOptions options;
  options.caseSensitive = true;
  options.catchDoubledWords = true;
  options.ignoreAllCapsWords = false;
  options.ignoreCapitalizedWords = false;
  options.ignoreDomainNames = false;
  options.ignoreMixedCaseWords = false;
  options.ignoreWordsWithDigits = false;
  options.phoneticSuggestions = true;
  options.typographicalSuggestions = true;
  return options;
}

// The checker lives for one whole test, so several calls of Check share its state. message holds
// the closing text of the latest call.
class SpellCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(checker.SetMainDictionary(kEnglish));
    checker.SetOptions(BaseOptions());
  }

  // Checks the page answering `answer` to every problem; the problems seen as "label word".
  std::vector<std::string> Check(page::Document& doc, SpellAnswer answer = SpellAnswer::Ignore,
                                 const std::optional<TextSelection>& selection = {}) {
    std::vector<std::string> seen;
    // The checker is passed in rather than created, so options set by a test apply to this run.
    PageSpellCheck check(doc, checker, selection);
    message = RunPageSpellCheck(check, [&](SpellChecker& c) {
      seen.push_back(std::string(ProblemLabel(*c.Problem())) + " " + c.ProblemWord());
      // Has to run before Replacement is read: for an unknown word that then gives the first
      // suggestion, or the word itself if there is none.
      c.ComputeSuggestions();
      return std::pair{answer, c.Replacement()};
    });
    return seen;
  }

  // Runs a body fragment through a complete check with one fixed answer and returns the markup
  // that results.
  std::string BodyAfter(const std::string& body, SpellAnswer answer) {
    page::Document doc = page::Document::Parse("<html><body>" + body + "</body></html>");
    Check(doc, answer);
    return page::InnerHtml(*doc.Body());
  }

  TestEnvironment env;
  SpellChecker checker;
  std::string message;
};

// The same misspellings also sit in the title, style, script, attributes and an HTML comment,
// where they must not be reported. "Hel" and "lo" form one word across a tag, and "sed" stands
// between escaped angle brackets.
constexpr const char* kPage =
    "<html><head><title>Teh</title><style>p.teh { color: red }</style><script>var teh = 1;</script></head>"
    "<body><p class=\"teh\" title=\"recieve\">The <b>Hel</b>lo page<!-- teh --> &lt;sed&gt;.</p>"
    "<p>Teh teh recieve iPhone example.com abc123 paris tHe NASA TEH Brimfold</p></body></html>";

// The pointer to member lets a table row name the option it changes, so one loop can serve every
// row.
struct OptionCase {
  bool SpellOptions::*option;
  bool value;
  std::vector<std::string> expected;
};

TEST_F(SpellCheckTest, EachOptionChangesWhatIsReported) {
  // Problems are listed in page order. In "Teh teh" the first is unknown, while the second is
  // reported as doubled, so that check comes before the dictionary and ignores case.
  const std::vector<std::string> base{
      "Not in dictionary: sed",       "Not in dictionary: Teh",    "Doubled word: teh",
      "Not in dictionary: recieve",   "Not in dictionary: example.com", "Contains embedded digits: abc123",
      "Capitalization: paris",        "Unusual case: tHe",         "Not in dictionary: TEH",
      "Not in dictionary: Brimfold"};
  // Takes its list by value, so removing entries leaves base intact for the other rows.
  auto without = [&](std::vector<std::string> problems, std::initializer_list<const char*> gone) {
    for (const char* g : gone) std::erase(problems, std::string(g));
    return problems;
  };
  // Used where a problem changes its kind instead of vanishing: with the doubled word check off,
  // the second "teh" is still an unknown word.
  auto replaced = [&](const char* from, const char* to) {
    std::vector<std::string> problems = base;
    std::replace(problems.begin(), problems.end(), std::string(from), std::string(to));
    return problems;
  };
  // Each row changes a single option against the base. Ignoring capitalized words drops "Teh" and
  // "Brimfold" but not "TEH", which has an option of its own. The rows for autoCorrect and the
  // suggestion options expect the same list, as those do not affect what is reported.
  const OptionCase cases[] = {
      {&SpellOptions::caseSensitive, true, base},
      {&SpellOptions::caseSensitive, false, without(base, {"Capitalization: paris", "Unusual case: tHe"})},
      {&SpellOptions::catchDoubledWords, false, replaced("Doubled word: teh", "Not in dictionary: teh")},
      {&SpellOptions::ignoreAllCapsWords, true, without(base, {"Not in dictionary: TEH"})},
      {&SpellOptions::ignoreCapitalizedWords, true, without(base, {"Not in dictionary: Teh", "Not in dictionary: Brimfold"})},
      {&SpellOptions::ignoreDomainNames, true, without(base, {"Not in dictionary: example.com"})},
      {&SpellOptions::ignoreMixedCaseWords, true, without(base, {"Unusual case: tHe"})},
      {&SpellOptions::ignoreWordsWithDigits, true, without(base, {"Contains embedded digits: abc123"})},
      {&SpellOptions::autoCorrect, true, base},
      {&SpellOptions::autoCorrect, false, base},
      {&SpellOptions::phoneticSuggestions, false, base},
      {&SpellOptions::typographicalSuggestions, false, base},
  };
  for (const OptionCase& c : cases) {
    // Starting again from the base keeps one row's change from reaching the next.
    SpellOptions options = BaseOptions();
    options.*c.option = c.value;
    checker.SetOptions(options);
    page::Document doc = page::Document::Parse(kPage);
    EXPECT_EQ(Check(doc), c.expected) << "option " << (options.*c.option ? "on" : "off");
    EXPECT_EQ(message, "Spell check is complete.");
  }
}

TEST_F(SpellCheckTest, PageWithoutWrongWordsReportsNoProblems) {
  // "Yes" and "yes" stand in neighbouring table cells, so they do not count as a doubled word.
  page::Document doc = page::Document::Parse("<html><body><p>All <i>good</i> words here.</p><p>Fine.</p><table><tr><td>Yes</td><td>yes</td></tr></table></body></html>");
  EXPECT_TRUE(Check(doc).empty());
  EXPECT_EQ(message, "Spell check is complete, no problems were found.");
}

TEST_F(SpellCheckTest, DoubledWordOffersEmptyReplacementAndChangeDeletesTheSecond) {
  page::Document doc = page::Document::Parse("<html><body><p>Say the <b>the</b> end</p></body></html>");
  PageSpellCheck check(doc, checker);
  ASSERT_TRUE(check.Next());
  EXPECT_EQ(checker.Problem(), ProblemKind::DoubledWord);
  // For a doubled word the replacement is empty even before suggestions are asked for, and
  // changing to it means deleting.
  EXPECT_EQ(checker.Replacement(), "");
  EXPECT_TRUE(checker.ComputeSuggestions().empty());
  check.Answer(SpellAnswer::Change, checker.Replacement());
  EXPECT_FALSE(check.Next());
  // The second "the" goes together with the space before it, which lies outside the b element. The
  // emptied element itself stays.
  EXPECT_EQ(page::InnerHtml(*doc.Body()), "<p>Say the<b></b> end</p>");
  EXPECT_EQ(check.Finish(), "Spell check is complete.");
}

TEST_F(SpellCheckTest, ReplacementsKeepSpacingAndMarkup) {
  struct Case {
    const char* body;
    SpellAnswer answer;
    const char* expected;
  };
  // When a word spans several elements, the whole replacement goes into the first piece and the
  // others are emptied: "reci" and "eve" become "receive" and an empty i. In the ampersand row the
  // two words are not doubled, because the sign stands between them; otherwise the second would
  // have been deleted.
  const Case cases[] = {
      {"<p>I <b>recieve</b>  it\n</p>", SpellAnswer::Change, "<p>I <b>receive</b>  it\n</p>"},
      {"<p>I recieve<br>it</p>", SpellAnswer::Change, "<p>I receive<br>it</p>"},
      {"<p><b>reci</b><i>eve</i>&nbsp;now</p>", SpellAnswer::Change, "<p><b>receive</b><i></i>&nbsp;now</p>"},
      {"<p>teh &amp; teh</p>", SpellAnswer::Change, "<p>the &amp; the</p>"},
      {"<p>recieve, <a href=\"x\">recieve</a>.<br>Recieve</p>", SpellAnswer::ChangeAll,
       "<p>receive, <a href=\"x\">receive</a>.<br>Receive</p>"},
      {"<p>ok teh</p>", SpellAnswer::Ignore, "<p>ok teh</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyAfter(c.body, c.answer), c.expected) << c.body;
}

TEST_F(SpellCheckTest, ChangeAllChangesTheRestOfThePageWithoutAsking) {
  page::Document doc = page::Document::Parse("<html><body><p>recieve one</p><p>and recieve two</p></body></html>");
  // A single entry shows that the callback ran once; the second paragraph was corrected without a
  // question.
  EXPECT_EQ(Check(doc, SpellAnswer::ChangeAll), std::vector<std::string>{"Not in dictionary: recieve"});
  EXPECT_EQ(page::InnerHtml(*doc.Body()), "<p>receive one</p><p>and receive two</p>");
}

TEST_F(SpellCheckTest, IgnoreAllSkipsLaterOccurrences) {
  page::Document doc = page::Document::Parse("<html><body><p>teh one, teh two, Teh</p></body></html>");
  // The second "teh" is skipped, but "Teh" is asked about again, so the ignored word is remembered
  // with its case.
  EXPECT_EQ(Check(doc, SpellAnswer::IgnoreAll), (std::vector<std::string>{"Not in dictionary: teh", "Not in dictionary: Teh"}));
}

TEST_F(SpellCheckTest, WordsAreWholeAndWithoutTrailingSpace) {
  page::Document doc = page::Document::Parse("<html><body><p><b>Hel</b>lo <u>recie</u>ve \t\n</p></body></html>");
  PageSpellCheck check(doc, checker);
  ASSERT_TRUE(check.Next());
  EXPECT_EQ(check.CurrentWord(), "recieve");
  // The checker holds just this word, not the paragraph, and none of the white space after it.
  EXPECT_EQ(checker.Text(), "recieve");
  // A word is described as pieces of text nodes, each with offset and length, because markup can
  // split it. Here "recie" lies inside the u element and "ve" after it.
  const std::vector<TextPiece> pieces = check.CurrentWordPieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].node->Data().substr(pieces[0].offset, pieces[0].length), "recie");
  EXPECT_EQ(pieces[1].node->Data().substr(pieces[1].offset, pieces[1].length), "ve");
}

TEST_F(SpellCheckTest, SelectionChecksTheWordsItTouchesWhole) {
  page::Document doc = page::Document::Parse("<html><body><p>teh good recieve bad sed</p></body></html>");
  // Goes from the body to its paragraph and on to the paragraph's text node; the offsets below
  // count within that node.
  const page::Node* text = doc.Body()->FirstChild()->FirstChild();
  // From inside "recieve" to inside "bad".
  const TextSelection selection{{text, 12}, {text, 18}};
  // Offset 12 lies within "recieve" (9 to 15) and 18 within "bad" (17 to 19). Both words are
  // checked whole, while "teh" and "sed" outside the selection go unreported.
  EXPECT_EQ(Check(doc, SpellAnswer::Ignore, selection), std::vector<std::string>{"Not in dictionary: recieve"});
  EXPECT_EQ(message, "Spell check of selected text is complete.");
  // These offsets fall inside "good", which is spelled correctly.
  const TextSelection clean{{text, 5}, {text, 7}};
  EXPECT_TRUE(Check(doc, SpellAnswer::Ignore, clean).empty());
  EXPECT_EQ(message, "Spell check of selected text is complete. No problems were found.");
}

TEST_F(SpellCheckTest, CancelStopsTheCheckAndKeepsEarlierChanges) {
  page::Document doc = page::Document::Parse("<html><body><p>recieve teh sed</p></body></html>");
  PageSpellCheck check(doc, checker);
  ASSERT_TRUE(check.Next());
  check.Answer(SpellAnswer::Change, "receive");
  ASSERT_TRUE(check.Next());
  EXPECT_EQ(checker.ProblemWord(), "teh");
  check.Answer(SpellAnswer::Cancel);
  // "sed" is still unchecked at this point, so it is the cancel that ends the search and not the
  // end of the page.
  EXPECT_FALSE(check.Next());
  EXPECT_EQ(check.Finish(), "Spell check is complete.");
  EXPECT_EQ(page::InnerHtml(*doc.Body()), "<p>receive teh sed</p>");
}

TEST_F(SpellCheckTest, AddedWordsAreAcceptedAndPersist) {
  const auto userDictionary = env.Root() / "userdic.tlx";
  // The file is created first and then attached to the checker, which writes added words to it.
  ASSERT_TRUE(SpellChecker::CreateUserDictionary(userDictionary));
  ASSERT_TRUE(checker.SetUserDictionary(userDictionary));
  page::Document doc = page::Document::Parse("<html><body><p>Brimfold and Brimfold</p></body></html>");
  // The second occurrence is not reported, so an added word counts at once in the running check.
  EXPECT_EQ(Check(doc, SpellAnswer::Add), std::vector<std::string>{"Not in dictionary: Brimfold"});
  EXPECT_EQ(TestEnvironment::ReadFile(userDictionary), "Brimfold\n");

  // A second checker shows that the word comes from the file: it is unknown until the user
  // dictionary is attached.
  SpellChecker fresh;
  ASSERT_TRUE(fresh.SetMainDictionary(kEnglish));
  EXPECT_FALSE(fresh.IsAccepted("Brimfold"));
  ASSERT_TRUE(fresh.SetUserDictionary(userDictionary));
  EXPECT_TRUE(fresh.IsAccepted("Brimfold"));
}

// "receive" serves as the sign of typographical suggestions and "reverie" as that of phonetic
// ones; the rows list which must appear and which must not.
struct SuggestionCase {
  bool phonetic;
  bool typographical;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST_F(SpellCheckTest, SuggestionOptionsChooseHunspellsSuggestionKinds) {
  const SuggestionCase cases[] = {
      {true, true, {"receive", "reverie"}, {}},
      {false, true, {"receive"}, {"reverie"}},
      {true, false, {"reverie"}, {"receive"}},
      {false, false, {}, {"receive", "reverie"}},
  };
  for (const SuggestionCase& c : cases) {
    SpellOptions options = BaseOptions();
    options.phoneticSuggestions = c.phonetic;
    options.typographicalSuggestions = c.typographical;
    checker.SetOptions(options);
    checker.SetText("recieve");
    // Start must find the problem first, since the suggestions are for the word it stopped at.
    ASSERT_EQ(checker.Start(), ProblemKind::NotInDictionary);
    const std::vector<std::string> suggestions = checker.ComputeSuggestions();
    for (const std::string& s : c.present) EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), s), suggestions.end()) << s;
    for (const std::string& s : c.absent) EXPECT_EQ(std::find(suggestions.begin(), suggestions.end(), s), suggestions.end()) << s;
    EXPECT_EQ(checker.Replacement(), suggestions.empty() ? "recieve" : suggestions.front());
    // Ends the check so that the last word is forgotten. Otherwise the next row's "recieve" would
    // follow the same word and be reported as doubled.
    checker.EndCheck();
  }
}

TEST_F(SpellCheckTest, CapitalizationSuggestsTheDictionaryCase) {
  checker.SetText("in paris");
  ASSERT_EQ(checker.Start(), ProblemKind::Capitalization);
  EXPECT_EQ(checker.ComputeSuggestions().front(), "Paris");
  // Called without a word, Change puts in the suggested one.
  checker.Change();
  EXPECT_EQ(checker.Text(), "in Paris");
  // No value means that the end of the text was reached without another problem.
  EXPECT_EQ(checker.Resume(), std::nullopt);
}

TEST_F(SpellCheckTest, DoubledWordsAcrossTextsAndTheirDeletion) {
  checker.SetText("the");
  EXPECT_EQ(checker.Start(), std::nullopt);
  checker.SetText("The");
  // The last word is remembered across SetText and compared without case. The page check depends
  // on this, as it hands over words one at a time. EndCheck clears the memory, which is why the
  // next "the" passes.
  EXPECT_EQ(checker.Start(), ProblemKind::DoubledWord);
  checker.EndCheck();
  checker.SetText("the");
  EXPECT_EQ(checker.Start(), std::nullopt);

  // The comma keeps "a, a" from counting as doubled, so the first problem is the repeated "and".
  checker.SetText("a, a and and then");
  ASSERT_EQ(checker.Start(), ProblemKind::DoubledWord);
  EXPECT_EQ(checker.ProblemWord(), "and");
  checker.DeleteWord();
  // Deleting removes the second "and" and one of the spaces around it, leaving single spacing.
  EXPECT_EQ(checker.Text(), "a, a and then");
  EXPECT_EQ(checker.Resume(), std::nullopt);
}

TEST_F(SpellCheckTest, WarnedWordsAreReportedAsConsiderChanging) {
  const auto dic = env.Root() / "warn.dic";
  // Hunspell reads this affix file beside the .dic of the same name. WARN declares the flag W, and
  // "colour/W" below carries it; the 2 that opens the word list is its word count.
  TestEnvironment::WriteFile(env.Root() / "warn.aff", "SET UTF-8\nWARN W\n");
  TestEnvironment::WriteFile(dic, "2\ncolour/W\ncolor\n");
  // Replaces the English dictionary loaded in SetUp for the rest of this test.
  ASSERT_TRUE(checker.SetMainDictionary(dic));
  checker.SetText("color colour");
  ASSERT_EQ(checker.Start(), ProblemKind::ConsiderChanging);
  EXPECT_EQ(checker.ProblemWord(), "colour");
}

TEST_F(SpellCheckTest, MissingDictionaryIsRefused) {
  EXPECT_FALSE(checker.SetMainDictionary(env.Root() / "none.dic"));
  // A failed load leaves the dictionary from SetUp in use.
  EXPECT_TRUE(checker.HasMainDictionary());
  SpellChecker empty;
  empty.SetText("word");
  // Starting without a dictionary throws instead of reporting every word as unknown.
  EXPECT_THROW(empty.Start(), std::logic_error);
}

// Check builds its "label word" entries from these texts, so a changed label also breaks the
// expected lists above.
TEST(SpellProblemLabel, NamesEachKind) {
  EXPECT_EQ(ProblemLabel(ProblemKind::NotInDictionary), "Not in dictionary:");
  EXPECT_EQ(ProblemLabel(ProblemKind::EmbeddedDigits), "Contains embedded digits:");
  EXPECT_EQ(ProblemLabel(ProblemKind::UnusualCase), "Unusual case:");
  EXPECT_EQ(ProblemLabel(ProblemKind::DoubledWord), "Doubled word:");
  EXPECT_EQ(ProblemLabel(ProblemKind::Capitalization), "Capitalization:");
  EXPECT_EQ(ProblemLabel(ProblemKind::ConsiderChanging), "Consider changing:");
}

} // namespace
} // namespace brimfold::tools
