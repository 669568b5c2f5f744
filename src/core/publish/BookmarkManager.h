#pragma once

#include "publish/BookmarkEditor.h"
#include "publish/BookmarkRules.h"
#include "publish/BookmarkTable.h"
#include "publish/ServerBookmark.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

class JStringCipher;
class Prompter;

// The working table of the bookmark manager dialog: a copy of the bookmarks in
// list order that the dialog edits, and the list of changes made to it. OK
// applies those changes, one by one, to the bookmark file as it is then (see
// BookmarkTable::Update), so bookmarks another window or command stored
// meanwhile stay; Cancel just drops them. Each record's `order` is always its
// list position, and names stay unique within the working table.
class BookmarkManager {
public:
  // Copies the table; the first entry is selected.
  explicit BookmarkManager(const BookmarkTable& table);

  const std::vector<ServerBookmark>& Entries() const { return m_entries; }
  std::vector<std::string> Names() const;
  std::optional<std::size_t> Selection() const { return m_selection; }
  // Selects an entry (nothing, or an index past the end, clears the selection).
  void Select(std::optional<std::size_t> index);

  // Whether a name is used in the working table; the editor and the wizard ask
  // this while the dialog is open, so a name removed here can be used again and a
  // name created here cannot be created twice.
  bool NameTaken(const std::string& name) const;
  NameTakenFn NameTakenCheck() const;

  // "Edit selected": an editor on a copy of the selected entry, or nothing after
  // "Please select a bookmark to edit.".
  std::optional<BookmarkEditor> EditSelected(const JStringCipher& cipher, Prompter& prompter) const;
  // Takes over a saved editor's record into the selected entry. False when nothing
  // is selected or the record's name belongs to another entry.
  bool CommitEdit(const ServerBookmark& edited);

  // "Create new": appends a record made by the editor or the wizard at the end of
  // the list and selects it; like every change here it reaches the file only with
  // OK. False (and nothing added) when its name is empty or already in the working table.
  bool Append(ServerBookmark record);

  // "Rename": gives the selected entry a new name. False, after the message,
  // when nothing is selected or the name is empty, cannot be stored or is taken.
  bool RenameSelected(const std::string& newName, Prompter& prompter);
  // Renames made, old name to new name, in order.
  std::vector<std::pair<std::string, std::string>> Renames() const;

  // Applies the changes made here to `table` (the file as it is now): edits,
  // additions, removals, renames and moves of the bookmarks they name.
  void ApplyTo(BookmarkTable& table) const;

  // "Remove selected": false after "Please select a bookmark to remove.".
  bool RemoveSelected(Prompter& prompter);

  // The up and down arrows: swap the selected entry with its neighbour; nothing
  // at either end or without a selection. The moved entry stays selected.
  void MoveSelectedUp();
  void MoveSelectedDown();

  // OK: the working table as the new bookmark table.
  BookmarkTable Result() const;

private:
  struct Change {
    enum class Kind { Edit, Add, Remove, Move, Rename } kind;
    std::string name; // the bookmark's name before the change
    ServerBookmark record;
    std::size_t position = 0;
  };
  void Swap(std::size_t a, std::size_t b);

  std::vector<Change> m_changes;
  std::vector<ServerBookmark> m_entries;
  std::optional<std::size_t> m_selection;
};

} // namespace brimfold
