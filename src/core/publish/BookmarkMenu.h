#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

class BookmarkTable;
class JSettings;

// Command ids of the bookmark menus under the Connect and Quick post arrows.
inline constexpr int kConnectBookmarkBase = 2036;
inline constexpr int kQuickPostBookmarkBase = 2178;
inline constexpr int kManageBookmarksCommand = 2137;
inline constexpr std::size_t kMaxMenuBookmarks = 100;

// What the bookmark popup menu shows: one item per bookmark in list order (at most
// 100), command id base + index, the default one checked; then a separator and
// "Manage bookmarks..." (2137).
struct BookmarkMenuItem {
  int command = 0;
  std::string text;
  bool checked = false;
};
std::vector<BookmarkMenuItem> BuildBookmarkMenu(const BookmarkTable& table, const JSettings& settings,
                                                int base);
inline constexpr const char* kManageBookmarksText = "Manage bookmarks...";

// A bookmark menu command: makes the chosen bookmark the default ("DefaultBookMark")
// when it is not already. True when the id names a bookmark, so the caller goes on
// with Connect (base 2036) or Quick post (base 2178).
bool ApplyBookmarkMenuCommand(const BookmarkTable& table, const JSettings& settings, int base,
                              int command);

} // namespace brimfold
