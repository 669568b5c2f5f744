/*
 * Holds one page's history as a row of snapshots with a cursor on the state the page is in. Undo
 * and redo move the cursor; a new state cuts off whatever lies after it. The cursor is a valid
 * index only while states exist, so emptiness is tested before it is used.
 */
#include "document/UndoHistory.h"

namespace brimfold {

void UndoHistory::Record(PageSnapshot before, PageSnapshot after) {
  SamePage(before);
  // With only A stored, recording B to C gives A, B, C: the unrecorded change from A to B becomes
  // its own step.
  if (m_states.empty() || !m_states[m_cursor].SameAs(before))
    Push(std::move(before));
  if (!m_states[m_cursor].SameAs(after))
    Push(std::move(after));
}

std::optional<PageSnapshot> UndoHistory::Undo(PageSnapshot current) {
  if (m_states.empty() || !SamePage(current))
    return std::nullopt;
  if (!m_states[m_cursor].SameAs(current))
    Push(std::move(current));
  if (m_cursor == 0)
    return std::nullopt;
  return m_states[--m_cursor];
}

std::optional<PageSnapshot> UndoHistory::Redo(const PageSnapshot& current) {
  if (!CanRedo() || !SamePage(current))
    return std::nullopt;
  if (!m_states[m_cursor].SameAs(current)) {
    // A change after the undo: the undone steps cannot come back on top of it.
    m_states.resize(m_cursor + 1);
    return std::nullopt;
  }
  return m_states[++m_cursor];
}

void UndoHistory::Clear() {
  m_states.clear();
  m_cursor = 0;
}

bool UndoHistory::SamePage(const PageSnapshot& state) {
  if (m_states.empty() || m_states[m_cursor].pageName == state.pageName)
    return true;
  Clear();
  return false;
}

void UndoHistory::Push(PageSnapshot state) {
  if (!m_states.empty()) {
    // Files that did not change keep one copy of their bytes.
    for (auto& [name, bytes] : state.copies) {
      // Compared before the redo states are dropped, so their bytes can be shared too.
      for (const PageSnapshot* neighbour : {&m_states[m_cursor], &m_states.back()}) {
        const auto found = neighbour->copies.find(name);
        if (found != neighbour->copies.end() && found->second != bytes && *found->second == *bytes) {
          bytes = found->second;
          break;
        }
      }
    }
    m_states.resize(m_cursor + 1);
  }
  m_states.push_back(std::move(state));
  // Thirty steps need 31 states; the oldest goes first.
  while (m_states.size() > m_steps + 1)
    m_states.erase(m_states.begin());
  m_cursor = m_states.size() - 1;
}

} // namespace brimfold
