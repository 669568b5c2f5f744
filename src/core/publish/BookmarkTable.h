#pragma once

#include "publish/ServerBookmark.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

class JSettings;
class Prompter;

// The names of the bookmarks in list order, and the list position of the default
// bookmark (nothing when the default name is not in the list).
struct BookmarkNames {
  std::vector<std::string> names;
  std::optional<std::size_t> defaultIndex;
};

// The user's server bookmarks: records keyed by their unique name. Invariant: the
// `order` values of the n records are exactly 0 to n - 1, each once; every
// operation that adds, removes or moves a record keeps it.
class BookmarkTable {
public:
  BookmarkTable() = default;
  // A table in the order of the list (each record's `order` becomes its position).
  // Throws std::invalid_argument when a name is empty or used twice.
  static BookmarkTable FromList(std::vector<ServerBookmark> records);

  // Replaces the table with "UserBookmarks.txt" (the "UserBookmarkFile" setting).
  // A missing file gives an empty table silently. Lines that cannot be read are
  // left out and a repeated name gets " (2)", " (3)"... added; both are told in
  // one warning.
  void LoadUserBookmarks(const JSettings& settings, Prompter& prompter);
  void LoadUserBookmarks(const std::filesystem::path& file, Prompter& prompter);
  // Rewrites the file in list order, readable by the user alone, atomically.
  // False after "Warning: Unable to write to the user bookmark file : " + path.
  bool SaveUserBookmarks(const JSettings& settings, Prompter& prompter) const;
  bool SaveUserBookmarks(const std::filesystem::path& file, Prompter& prompter) const;

  // One change made safe against other writers (another window, the command-line
  // tool): under an exclusive lock on "UserBookmarks.txt.lock" the file is read
  // again, `change` is applied to that fresh table and the result is written
  // before the lock goes. `change` returns false to leave the file as it is.
  // Afterwards this table is the fresh one (with the change when it was written).
  // True when the change was written.
  bool Update(const JSettings& settings, Prompter& prompter, const std::function<bool(BookmarkTable&)>& change);
  bool Update(const std::filesystem::path& file, Prompter& prompter,
              const std::function<bool(BookmarkTable&)>& change);

  // The default name is the "DefaultBookMark" setting, or the first bookmark when
  // the setting is empty.
  BookmarkNames GetBookmarkNames(const JSettings& settings) const;
  const ServerBookmark* FindBookmark(std::string_view name) const;
  // The bookmark Connect and Quick post use: the "DefaultBookMark" one when it
  // exists, else the first; nothing when the table is empty (the caller then runs
  // the bookmark wizard and `Add`s its record).
  std::optional<std::string> GetDefaultBookmark(const JSettings& settings) const;

  // Appends a record at the end of the list. False when its name is empty or taken.
  bool Add(ServerBookmark record);
  // Replaces the record called `name`, keeping its place; the new record may carry
  // another name when that one is free. False when `name` is missing or the new
  // name is taken.
  bool Replace(std::string_view name, ServerBookmark record);
  // Removes a record and closes the gap in the list. False when it is missing.
  bool Remove(std::string_view name);
  // Moves a record to list position `position` (clamped to the end). False when it is missing.
  bool MoveTo(std::string_view name, std::size_t position);

  std::size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }
  // The records in list order.
  std::vector<ServerBookmark> InOrder() const;

private:
  std::map<std::string, ServerBookmark, std::less<>> m_records;
};

} // namespace brimfold
