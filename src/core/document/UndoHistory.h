#pragma once

#include "base/NameToImage.h"
#include "images/ImageRecord.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// The working copy of a page at one moment: the page file, its sidecar, the files
// of its picture folder and the picture records.
struct PageSnapshot {
  std::string pageName; // the page's file name; its picture folder is named after it
  std::string page;
  std::optional<std::string> sidecar;
  // The picture folder's files by name. Snapshots share the bytes of files that did not change.
  std::map<std::string, std::shared_ptr<const std::string>> copies;
  JNameToImage<ImageRecord> records;

  // Whether the page shows the same: the page and its sidecar, which every change of
  // text, pictures or picture settings alters.
  bool SameAs(const PageSnapshot& other) const {
    return pageName == other.pageName && page == other.page && sidecar == other.sidecar;
  }
};

// Enough steps back for a long editing session; a step holds only the files it changed.
inline constexpr std::size_t kUndoSteps = 30;

// The states one page went through by its operations, for undo and redo. The
// engine keeps its own history of typing between operations, which a reload of the
// page ends: so whatever changed since the last state (typing, or a change made
// outside the operations) becomes a step of its own as soon as an operation or an
// undo comes, and is not lost.
class UndoHistory {
public:
  explicit UndoHistory(std::size_t steps = kUndoSteps) : m_steps(steps) {}

  // An operation turned `before` into `after`. Ends the redo steps; an operation
  // that changed nothing is no step.
  void Record(PageSnapshot before, PageSnapshot after);
  bool CanUndo() const { return m_cursor > 0; }
  bool CanRedo() const { return m_cursor + 1 < m_states.size(); }
  // The state to go back to from `current`, nothing when there is none. A page of
  // another name than the history's ends the history.
  std::optional<PageSnapshot> Undo(PageSnapshot current);
  // The state to go forward to; nothing when there is none or the page changed since the undo.
  std::optional<PageSnapshot> Redo(const PageSnapshot& current);
  void Clear();
  // How many steps back can be undone.
  std::size_t UndoSteps() const { return m_cursor; }
  // The file name of the page the history is of; empty without steps.
  std::string PageName() const { return m_states.empty() ? std::string() : m_states[m_cursor].pageName; }

private:
  void Push(PageSnapshot state);
  // False (and the history cleared) when `state` is of another page.
  bool SamePage(const PageSnapshot& state);

  std::size_t m_steps;
  std::vector<PageSnapshot> m_states;
  std::size_t m_cursor = 0; // the state the page is in
};

} // namespace brimfold
