/*
 * Maps bookmarks to menu command ids and back, both by position in the list GetBookmarkNames
 * returns, so a command is resolved correctly only while that list is the same as when the menu
 * was built.
 */
#include "publish/BookmarkMenu.h"

#include "base/Settings.h"
#include "publish/BookmarkTable.h"

namespace brimfold {

std::vector<BookmarkMenuItem> BuildBookmarkMenu(const BookmarkTable& table, const JSettings& settings,
                                                int base) {
  BookmarkNames names = table.GetBookmarkNames(settings);
  std::vector<BookmarkMenuItem> items;
  for (std::size_t i = 0; i < names.names.size() && i < kMaxMenuBookmarks; ++i)
    items.push_back({base + static_cast<int>(i), names.names[i], names.defaultIndex == i});
  return items;
}

bool ApplyBookmarkMenuCommand(const BookmarkTable& table, const JSettings& settings, int base,
                              int command) {
  if (command < base)
    return false;
  // With base 2036, command 2038 gives index 2. The limit below matches the one used when building
  // the menu.
  auto index = static_cast<std::size_t>(command - base);
  BookmarkNames names = table.GetBookmarkNames(settings);
  if (index >= names.names.size() || index >= kMaxMenuBookmarks)
    return false;
  if (names.defaultIndex != index)
    settings.SetDefaultBookMark(names.names[index]);
  return true;
}

} // namespace brimfold
