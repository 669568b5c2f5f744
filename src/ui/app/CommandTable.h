#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

namespace brimfold::ui {

// The menus of the main window, in the order of the menu bar.
enum class MenuId { File, Edit, View, Tasks, Tools, Help };

// One item of a menu: its command id, text, status-bar prompt and keys (the first
// key is the one the menu shows). A row with the id 0 is a separator.
struct CommandRow {
  MenuId menu;
  int id = 0;
  QString text{};
  QString prompt{};
  QList<QKeySequence> keys{};
  bool checkable = false;
};

// Every menu item and key of the main window, menu by menu, in menu order.
const std::vector<CommandRow>& MainWindowCommands();
QString MenuTitle(MenuId menu);

} // namespace brimfold::ui
