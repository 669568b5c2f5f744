/*
 * Holds the bookmarks in a map keyed by name, while the list order the user sees lives in each
 * record's `order`. Loading turns file lines into records and passes them through Add, which gives
 * out the positions; saving goes the other way, through InOrder. Replace, Remove and MoveTo
 * renumber or carry over `order`, so that InOrder can use it directly as a vector index. Update
 * joins the two directions under a file lock: load, change a copy, save, and only then take the
 * copy over. The overloads that take settings just look up the path.
 */
#include "publish/BookmarkTable.h"

#include "base/FileIo.h"
#include "base/FileLock.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "publish/BookmarkFile.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <variant>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// Limits the lines in the warning, not the problems counted: 13 problems give 10 lines and "(3
// more)".
constexpr std::size_t kMaxProblemsShown = 10;

// The bookmark file holds passwords: its folder is kept to the user alone.
bool MakePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  // A bare file name has no parent path, so there is no folder to create or restrict.
  if (folder.empty())
    return true;
  // An existing folder is no error here, which is why `ec` is tested and not the return value.
  fs::create_directories(folder, ec);
  if (ec)
    return false;
  struct stat info {};
  // Drops the rights of group and others and keeps the owner's as they are: 0755 becomes 0700,
  // 0570 becomes 0500.
  if (stat(folder.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
    chmod(folder.c_str(), info.st_mode & 0700);
  return true;
}

// Counts up from 2 until the name is free. With "Home" and "Home (2)" in the table, another "Home"
// becomes "Home (3)". The loop ends because the table is finite.
std::string FreeName(const std::string& name,
                     const std::map<std::string, ServerBookmark, std::less<>>& records) {
  for (int n = 2;; ++n) {
    std::string candidate = name + " (" + std::to_string(n) + ")";
    if (!records.contains(candidate))
      return candidate;
  }
}

} // namespace

BookmarkTable BookmarkTable::FromList(std::vector<ServerBookmark> records) {
  BookmarkTable table;
  // Add numbers the records from 0 as they come, so whatever `order` they carried in is
  // overwritten.
  for (ServerBookmark& record : records)
    if (!table.Add(std::move(record)))
      throw std::invalid_argument("bookmark names must be unique and not empty");
  return table;
}

void BookmarkTable::LoadUserBookmarks(const JSettings& settings, Prompter& prompter) {
  LoadUserBookmarks(fs::path(settings.GetUserBookmarkFile()), prompter);
}

void BookmarkTable::LoadUserBookmarks(const fs::path& file, Prompter& prompter) {
  // Cleared before the file is opened, so a missing file leaves an empty table and not the earlier
  // records.
  m_records.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return;
  std::vector<std::string> problems;
  std::string line;
  // The number goes up for blank lines too, so the warning names the line as a text editor counts
  // it.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // getline leaves the "\r" of a CRLF line end in place, so it has to count as blank here.
    if (line.find_first_not_of(" \t\r\v\f") == std::string::npos)
      continue;
    std::variant<ServerBookmark, std::string> read = ReadBookmarkLine(line);
    if (auto* reason = std::get_if<std::string>(&read)) {
      problems.push_back("Line " + std::to_string(number) + ": " + *reason +
                         "; the line is left out.");
      continue;
    }
    auto& record = std::get<ServerBookmark>(read);
    // Renaming must come before Add, which refuses a taken name; the bookmark would otherwise be
    // lost.
    if (m_records.contains(record.name)) {
      std::string renamed = FreeName(record.name, m_records);
      problems.push_back("Line " + std::to_string(number) + ": the name \"" + record.name +
                         "\" is used twice; this bookmark is now called \"" + renamed + "\".");
      record.name = std::move(renamed);
    }
    Add(std::move(record));
  }
  if (problems.empty())
    return;
  std::string text = "Warning: Some lines of the user bookmark file : " + file.string() +
                     " could not be read as they are:";
  for (std::size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i)
    text += "\n" + problems[i];
  if (problems.size() > kMaxProblemsShown)
    text += "\n(" + std::to_string(problems.size() - kMaxProblemsShown) + " more)";
  prompter.Message(text, MessageIcon::Warning);
}

bool BookmarkTable::SaveUserBookmarks(const JSettings& settings, Prompter& prompter) const {
  return SaveUserBookmarks(fs::path(settings.GetUserBookmarkFile()), prompter);
}

bool BookmarkTable::SaveUserBookmarks(const fs::path& file, Prompter& prompter) const {
  std::string content;
  for (const ServerBookmark& record : InOrder())
    content += FormatBookmarkLine(record);
  if (!MakePrivateFolder(file.parent_path()) || !WriteFileAtomically(file, content, 0600)) {
    prompter.Message("Warning: Unable to write to the user bookmark file : " + file.string(),
                     MessageIcon::Warning);
    return false;
  }
  return true;
}

bool BookmarkTable::Update(const JSettings& settings, Prompter& prompter,
                           const std::function<bool(BookmarkTable&)>& change) {
  return Update(fs::path(settings.GetUserBookmarkFile()), prompter, change);
}

// The folder must exist before the lock is taken, since the lock file lies beside the bookmark
// file. `lock` is not used again, but must live until the return so that it spans the load, the
// change and the save.
bool BookmarkTable::Update(const fs::path& file, Prompter& prompter, const std::function<bool(BookmarkTable&)>& change) {
  if (!MakePrivateFolder(file.parent_path())) {
    prompter.Message("Warning: Unable to write to the user bookmark file : " + file.string(), MessageIcon::Warning);
    return false;
  }
  std::optional<FileLock> lock = FileLock::Take(file);
  if (!lock) {
    prompter.Message("Warning: Unable to write to the user bookmark file : " + file.string(), MessageIcon::Warning);
    return false;
  }
  LoadUserBookmarks(file, prompter);
  bool written = false;
  // `change` works on a copy. If it declines, or the write fails, this table still matches what
  // was just read from the file.
  BookmarkTable changed = *this;
  if (change(changed)) {
    written = changed.SaveUserBookmarks(file, prompter);
    if (written)
      *this = std::move(changed);
  }
  return written;
}

// The index can come straight from `order`, because the names are listed by it. A default name
// that is set but not found leaves the index empty; GetDefaultBookmark falls back to the first
// bookmark in that case.
BookmarkNames BookmarkTable::GetBookmarkNames(const JSettings& settings) const {
  BookmarkNames result;
  for (const ServerBookmark& record : InOrder())
    result.names.push_back(record.name);
  std::string defaultName = settings.GetDefaultBookMark().value_or(std::string());
  if (defaultName.empty() && !result.names.empty())
    defaultName = result.names.front();
  if (const ServerBookmark* record = FindBookmark(defaultName))
    result.defaultIndex = static_cast<std::size_t>(record->order);
  return result;
}

const ServerBookmark* BookmarkTable::FindBookmark(std::string_view name) const {
  auto found = m_records.find(name);
  return found == m_records.end() ? nullptr : &found->second;
}

std::optional<std::string> BookmarkTable::GetDefaultBookmark(const JSettings& settings) const {
  std::string defaultName = settings.GetDefaultBookMark().value_or(std::string());
  if (!defaultName.empty() && FindBookmark(defaultName))
    return defaultName;
  // The map is sorted by name, so its first element need not be the first in the list; the one
  // with order 0 is.
  for (const auto& [name, record] : m_records)
    if (record.order == 0)
      return name;
  return std::nullopt;
}

bool BookmarkTable::Add(ServerBookmark record) {
  if (record.name.empty() || m_records.contains(record.name))
    return false;
  record.order = static_cast<std::int32_t>(m_records.size());
  // The key is a copy, so the record moved into the map keeps its own name. Other methods rely on
  // the key and `record.name` being equal.
  std::string name = record.name;
  m_records.emplace(std::move(name), std::move(record));
  return true;
}

bool BookmarkTable::Replace(std::string_view name, ServerBookmark record) {
  auto found = m_records.find(name);
  if (found == m_records.end() || record.name.empty())
    return false;
  // Keeping the same name is allowed; only a name held by another record is refused.
  if (record.name != found->first && m_records.contains(record.name))
    return false;
  // Read before the erase, which destroys the old record and its position.
  record.order = found->second.order;
  m_records.erase(found);
  std::string key = record.name;
  m_records.emplace(std::move(key), std::move(record));
  return true;
}

bool BookmarkTable::Remove(std::string_view name) {
  auto found = m_records.find(name);
  if (found == m_records.end())
    return false;
  std::int32_t removed = found->second.order;
  m_records.erase(found);
  // Removing position 1 of 0, 1, 2, 3 turns 2 and 3 into 1 and 2, so no gap is left.
  for (auto& [key, record] : m_records)
    if (record.order > removed)
      --record.order;
  return true;
}

bool BookmarkTable::MoveTo(std::string_view name, std::size_t position) {
  auto found = m_records.find(name);
  if (found == m_records.end())
    return false;
  // Works on an ordered copy and writes back just the new positions. `position` counts in the list
  // without the moved record: in A, B, C, D, moving A to 2 leaves B, C, D and gives B, C, A, D. A
  // position of 3 or more puts A last.
  std::vector<ServerBookmark> list = InOrder();
  auto at = std::find_if(list.begin(), list.end(), [&](const ServerBookmark& b) { return b.name == name; });
  ServerBookmark moved = std::move(*at);
  list.erase(at);
  position = std::min(position, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
  for (std::size_t i = 0; i < list.size(); ++i)
    m_records[list[i].name].order = static_cast<std::int32_t>(i);
  return true;
}

// Each record goes to the slot its `order` names, without sorting. This needs the positions to be
// exactly 0 to n - 1: a repeated one would overwrite a record, and a larger one would fall outside
// the vector.
std::vector<ServerBookmark> BookmarkTable::InOrder() const {
  std::vector<ServerBookmark> list(m_records.size());
  for (const auto& [name, record] : m_records)
    list[static_cast<std::size_t>(record.order)] = record;
  return list;
}

} // namespace brimfold
