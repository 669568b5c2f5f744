#pragma once

#include <QMenu>

namespace brimfold {
class BookmarkTable;
class JSettings;
} // namespace brimfold

namespace brimfold::ui {

// The bookmark popup menu: the bookmarks in list order (the default checked),
// a separator and "Manage bookmarks...". Each action carries its command id in
// its data; CommandChosen reports the id of the action the user picked.
class JBookMarkMenu : public QMenu {
  Q_OBJECT
public:
  JBookMarkMenu(const BookmarkTable& table, const JSettings& settings, int base, QWidget* parent = nullptr);

signals:
  void CommandChosen(int command);
};

} // namespace brimfold::ui
