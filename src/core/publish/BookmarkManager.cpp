#include "publish/BookmarkManager.h"

#include "base/Prompter.h"

#include <algorithm>
#include <utility>

namespace brimfold {

BookmarkManager::BookmarkManager(const BookmarkTable& table) : m_entries(table.InOrder()) {
  if (!m_entries.empty())
    m_selection = 0;
}

std::vector<std::string> BookmarkManager::Names() const {
  std::vector<std::string> names;
  names.reserve(m_entries.size());
  for (const ServerBookmark& entry : m_entries)
    names.push_back(entry.name);
  return names;
}

// Keeps the rule that a selection is a valid index, which the other methods rely on when they
// index the list without a further check.
void BookmarkManager::Select(std::optional<std::size_t> index) {
  m_selection = index && *index < m_entries.size() ? index : std::nullopt;
}

// Compares exactly, including case, and also looks at the selected entry, so callers must first
// rule out that the name is unchanged.
bool BookmarkManager::NameTaken(const std::string& name) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const ServerBookmark& entry) { return entry.name == name; });
}

// The returned check holds a pointer to this manager and must not outlive it. It looks at the list
// at the time it is called, so later changes count.
NameTakenFn BookmarkManager::NameTakenCheck() const {
  return [this](const std::string& name) { return NameTaken(name); };
}

std::optional<BookmarkEditor> BookmarkManager::EditSelected(const JStringCipher& cipher,
                                                            Prompter& prompter) const {
  if (!m_selection) {
    prompter.Message("Please select a bookmark to edit.", MessageIcon::Information);
    return std::nullopt;
  }
  return BookmarkEditor(m_entries[*m_selection], BookmarkEditor::Mode::Existing, cipher);
}

// Writes to whatever is selected now, so the selection must not change between EditSelected and
// this call.
bool BookmarkManager::CommitEdit(const ServerBookmark& edited) {
  if (!m_selection || edited.name.empty())
    return false;
  ServerBookmark& entry = m_entries[*m_selection];
  if (edited.name != entry.name && NameTaken(edited.name))
    return false;
  // Must come before the assignment below, since entry.name still holds the old name that ApplyTo
  // looks up.
  m_changes.push_back({edited.name != entry.name ? Change::Kind::Rename : Change::Kind::Edit, entry.name, edited, 0});
  entry = edited;
  // The edited record may carry another order, so it is set back to the list position.
  entry.order = static_cast<std::int32_t>(*m_selection);
  return true;
}

bool BookmarkManager::Append(ServerBookmark record) {
  if (record.name.empty() || NameTaken(record.name))
    return false;
  record.order = static_cast<std::int32_t>(m_entries.size());
  m_changes.push_back({Change::Kind::Add, record.name, record, 0});
  m_entries.push_back(std::move(record));
  m_selection = m_entries.size() - 1;
  return true;
}

bool BookmarkManager::RenameSelected(const std::string& newName, Prompter& prompter) {
  if (!m_selection) {
    prompter.Message("Please select a bookmark to edit.", MessageIcon::Information);
    return false;
  }
  std::string name = Trim(newName);
  if (name.empty()) {
    prompter.Message("Error: You must specify a bookmark name.", MessageIcon::Error);
    return false;
  }
  if (!IsStorableName(name)) {
    prompter.Message(kNameNotStorable, MessageIcon::Error);
    return false;
  }
  ServerBookmark& entry = m_entries[*m_selection];
  // An unchanged name succeeds without a log entry; past this point NameTaken would find the entry
  // itself and refuse it.
  if (name == entry.name)
    return true;
  if (NameTaken(name)) {
    prompter.Message("Error: A bookmark with the specified name already exists.", MessageIcon::Error);
    return false;
  }
  ServerBookmark renamed = entry;
  renamed.name = name;
  m_changes.push_back({Change::Kind::Rename, entry.name, renamed, 0});
  entry.name = name;
  return true;
}

// Renames in several steps stay separate: a to b and then b to c gives two pairs, which only make
// sense when followed in order.
std::vector<std::pair<std::string, std::string>> BookmarkManager::Renames() const {
  std::vector<std::pair<std::string, std::string>> renames;
  for (const Change& change : m_changes)
    if (change.kind == Change::Kind::Rename)
      renames.emplace_back(change.name, change.record.name);
  return renames;
}

// The order of replay matters because each change uses the name valid at that moment: after
// renaming a to b, a removal is logged for b and would not find a.
void BookmarkManager::ApplyTo(BookmarkTable& table) const {
  for (const Change& change : m_changes) {
    switch (change.kind) {
    case Change::Kind::Edit:
    case Change::Kind::Rename:
      // A bookmark removed elsewhere meanwhile stays removed.
      if (table.FindBookmark(change.name))
        table.Replace(change.name, change.record);
      break;
    case Change::Kind::Add: table.Add(change.record); break;
    case Change::Kind::Remove: table.Remove(change.name); break;
    case Change::Kind::Move: table.MoveTo(change.name, change.position); break;
    }
  }
}

bool BookmarkManager::RemoveSelected(Prompter& prompter) {
  if (!m_selection) {
    prompter.Message("Please select a bookmark to remove.", MessageIcon::Information);
    return false;
  }
  // The name has to be logged before the erase. Afterwards the later entries have moved down one
  // place, so their orders are renumbered and the selection is cleared.
  m_changes.push_back({Change::Kind::Remove, m_entries[*m_selection].name, {}, 0});
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*m_selection));
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    m_entries[i].order = static_cast<std::int32_t>(i);
  m_selection.reset();
  return true;
}

void BookmarkManager::MoveSelectedUp() {
  if (m_selection && *m_selection > 0)
    Swap(*m_selection, *m_selection - 1);
}

void BookmarkManager::MoveSelectedDown() {
  if (m_selection && *m_selection + 1 < m_entries.size())
    Swap(*m_selection, *m_selection + 1);
}

// Both indexes must be valid. Only the moved entry is logged, with its new index. The second swap
// hands the orders back to their positions: a(0), b(1) first becomes b(1), a(0) and then b(0),
// a(1).
void BookmarkManager::Swap(std::size_t from, std::size_t to) {
  m_changes.push_back({Change::Kind::Move, m_entries[from].name, {}, to});
  std::swap(m_entries[from], m_entries[to]);
  std::swap(m_entries[from].order, m_entries[to].order);
  m_selection = to;
}

BookmarkTable BookmarkManager::Result() const { return BookmarkTable::FromList(m_entries); }

} // namespace brimfold
