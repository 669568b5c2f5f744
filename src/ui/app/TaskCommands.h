#pragma once

#include "document/TaskPaneHost.h"

#include <QString>

#include <functional>
#include <map>

class QAbstractButton;
class QAction;

namespace brimfold::ui {

class JPropertyView;

// The menu items and keys of the five tasks and of the buttons on their bars. A
// task's item does what a click on its task button does; a bar button's item first
// makes that bar's task the current one in the same way, then presses the button,
// so the keyboard and the mouse run one and the same code.
class TaskCommands {
public:
  // `whenShown` runs its argument once the page that a task brings back has loaded
  // (its bars are disabled while it loads), at once when none is loading.
  using WhenShown = std::function<void(std::function<void()>)>;
  TaskCommands(JPropertyView& pane, WhenShown whenShown) : m_pane(pane), m_whenShown(std::move(whenShown)) {}

  // `button` answers the bar button of command `id`, on the bar of `task`.
  void AddBarButton(int id, TaskButton task, std::function<QAbstractButton*()> button);

  // Runs a task or bar command; false for other ids.
  bool OnCommand(int id);
  // Enables (and checks) the menu item of a task or bar command; false for other ids.
  bool UpdateCommand(int id, QAction* action) const;

private:
  struct BarButton {
    TaskButton task;
    std::function<QAbstractButton*()> button;
  };
  // The task button of a task id, else null.
  QAbstractButton* TaskButtonOf(int id) const;

  JPropertyView& m_pane;
  WhenShown m_whenShown;
  std::map<int, BarButton> m_barButtons;
};

} // namespace brimfold::ui
