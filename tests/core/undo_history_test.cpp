/*
 * Walks UndoHistory along small page states named by their text, such as 0, 1 and 2. Record gets
 * the states before and after an operation, while Undo and Redo get the state as it is now and
 * answer with the one to restore. A current state that differs from the one the history last knew
 * counts as a change of its own, so each call has to pass the true current text.
 */
#include "document/UndoHistory.h"

#include <gtest/gtest.h>

namespace brimfold::test {
namespace {

PageSnapshot State(const std::string& page, const std::string& copy = "jpeg", const std::string& name = "page.htm") {
  PageSnapshot state;
  state.pageName = name;
  state.page = page;
  state.sidecar = "sidecar of " + page;
  // Each call allocates its own string, so two snapshots with equal bytes start out with different
  // pointers. The tests on unchanged operations and shared copies depend on that.
  state.copies.emplace("a.jpg", std::make_shared<const std::string>(copy));
  return state;
}

// Reduces the answer to its page text, with none standing for an empty result, so that a step is
// checked in one line.
std::string Undo(UndoHistory& history, const std::string& current) {
  std::optional<PageSnapshot> state = history.Undo(State(current));
  return state ? state->page : "none";
}

std::string Redo(UndoHistory& history, const std::string& current) {
  std::optional<PageSnapshot> state = history.Redo(State(current));
  return state ? state->page : "none";
}

TEST(UndoHistoryTest, StepsGoBackAndForward) {
  UndoHistory history;
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(Undo(history, "0"), "none");
  history.Record(State("0"), State("1"));
  history.Record(State("1"), State("2"));
  EXPECT_EQ(history.UndoSteps(), 2u);
  EXPECT_FALSE(history.CanRedo());
  // The state an undo returned is passed as the current one to the next call, as if the page had
  // really been restored.
  EXPECT_EQ(Undo(history, "2"), "1");
  EXPECT_EQ(Undo(history, "1"), "0");
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(Redo(history, "0"), "1");
  EXPECT_EQ(Redo(history, "1"), "2");
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(Redo(history, "2"), "none");
}

TEST(UndoHistoryTest, ANewOperationEndsRedo) {
  UndoHistory history;
  history.Record(State("0"), State("1"));
  history.Record(State("1"), State("2"));
  EXPECT_EQ(Undo(history, "2"), "1");
  ASSERT_TRUE(history.CanRedo());
  // The undo left the way to 2 open. Recording 1 to 3 closes it, and the later undos go from 3
  // over 1 to 0.
  history.Record(State("1"), State("3"));
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(Undo(history, "3"), "1");
  EXPECT_EQ(Undo(history, "1"), "0");
}

// What changed between operations (typing) is a step of its own, before the
// operation's, so an undo never takes it away with the operation.
TEST(UndoHistoryTest, TypingBetweenOperationsIsAStep) {
  UndoHistory history;
  history.Record(State("0"), State("1"));
  history.Record(State("1 typed"), State("2"));
  // The three steps are 0 to 1, 1 to 1 typed, and 1 typed to 2. The middle one comes from the gap
  // between the first after state and the second before state.
  EXPECT_EQ(history.UndoSteps(), 3u);
  EXPECT_EQ(Undo(history, "2"), "1 typed");
  EXPECT_EQ(Undo(history, "1 typed"), "1");
  // Typing after the last operation, which the engine no longer undoes: the
  // undo goes back over it and a redo brings it back.
  UndoHistory later;
  later.Record(State("0"), State("1"));
  EXPECT_EQ(Undo(later, "1 typed"), "1");
  EXPECT_EQ(Redo(later, "1"), "1 typed");
  // Typing after an undo ends redo.
  EXPECT_EQ(Undo(later, "1 typed"), "1");
  // The undo gave back 1, but the current text is 1 changed, so the redo is refused and what could
  // be redone is dropped.
  EXPECT_EQ(Redo(later, "1 changed"), "none");
  EXPECT_FALSE(later.CanRedo());
}

TEST(UndoHistoryTest, AnOperationThatChangedNothingIsNoStep) {
  UndoHistory history;
  history.Record(State("0"), State("1"));
  // The two states are equal in content but hold separate copy pointers, so comparing addresses
  // would wrongly count a step.
  history.Record(State("1"), State("1"));
  EXPECT_EQ(history.UndoSteps(), 1u);
}

TEST(UndoHistoryTest, KeepsItsStepsAndForgetsTheOldest) {
  static_assert(kUndoSteps >= 20);
  UndoHistory history;
  // Five operations more than the limit, so the five oldest steps have to go.
  const std::size_t operations = kUndoSteps + 5;
  for (std::size_t i = 0; i < operations; ++i)
    history.Record(State(std::to_string(i)), State(std::to_string(i + 1)));
  EXPECT_EQ(history.UndoSteps(), kUndoSteps);
  std::string current = std::to_string(operations);
  for (std::size_t i = 0; i < kUndoSteps; ++i)
    current = Undo(history, current);
  // Undoing every kept step ends at state 5, not 0, because steps 0 to 1 through 4 to 5 were
  // forgotten.
  EXPECT_EQ(current, std::to_string(operations - kUndoSteps));
  EXPECT_FALSE(history.CanUndo());
}

TEST(UndoHistoryTest, AnotherPageEndsTheHistory) {
  UndoHistory history;
  history.Record(State("0"), State("1"));
  // The current state has another page name. The undo gives nothing, and it also clears the step
  // that was there.
  EXPECT_FALSE(history.Undo(State("1", "jpeg", "other.htm")));
  EXPECT_FALSE(history.CanUndo());
  history.Record(State("0"), State("1"));
  // Recording on another page drops the earlier page's step first, which leaves only the new one.
  history.Record(State("a", "jpeg", "other.htm"), State("b", "jpeg", "other.htm"));
  EXPECT_EQ(history.UndoSteps(), 1u);
}

TEST(UndoHistoryTest, UnchangedCopiesShareTheirBytes) {
  UndoHistory history;
  history.Record(State("0", "same"), State("1", "same"));
  history.Record(State("1", "same"), State("2", "other"));
  std::optional<PageSnapshot> one = history.Undo(State("2", "other"));
  std::optional<PageSnapshot> zero = history.Undo(State("1", "same"));
  ASSERT_TRUE(one && zero);
  // Compares addresses, not text: the history has to keep one string for equal bytes that came in
  // separately.
  EXPECT_EQ(one->copies.at("a.jpg").get(), zero->copies.at("a.jpg").get());
  // The first redo answers with state 1 and the second with state 2, whose differing bytes must
  // not have been merged with the shared ones.
  std::optional<PageSnapshot> two = history.Redo(*zero);
  two = history.Redo(*two);
  ASSERT_TRUE(two);
  EXPECT_EQ(*two->copies.at("a.jpg"), "other");
}

} // namespace
} // namespace brimfold::test
