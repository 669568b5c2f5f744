/*
 * Routes a command id from a menu or key to the on-screen button that does the work, and copies
 * that button's state back to the menu item. Both directions try the id as a task first and as a
 * bar button second.
 */
#include "app/TaskCommands.h"

#include "app/JPropertyView.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>

#include <algorithm>

namespace brimfold::ui {

void TaskCommands::AddBarButton(int id, TaskButton task, std::function<QAbstractButton*()> button) {
  m_barButtons[id] = BarButton{task, std::move(button)};
}

QAbstractButton* TaskCommands::TaskButtonOf(int id) const {
  const auto& tasks = JPropertyView::kTaskOrder;
  // An id that belongs to no task simply finds no match in kTaskOrder after the cast.
  const auto task = std::find(tasks.begin(), tasks.end(), static_cast<TaskButton>(id));
  return task == tasks.end() ? nullptr : m_pane.TaskButtonWidget(*task);
}

bool TaskCommands::OnCommand(int id) {
  if (QAbstractButton* task = TaskButtonOf(id)) {
    task->click();
    return true;
  }
  const auto bar = m_barButtons.find(id);
  if (bar == m_barButtons.end())
    return false;
  // The task first; the disconnect question may keep the current one.
  if (!m_pane.IsChecked(bar->second.task))
    m_pane.TaskButtonWidget(bar->second.task)->click();
  if (m_pane.IsChecked(bar->second.task))
    m_whenShown([button = bar->second.button] {
      // Looked up only now, because the page may have been loading when the command came.
      if (QAbstractButton* shown = button())
        shown->click();
    });
  return true;
}

bool TaskCommands::UpdateCommand(int id, QAction* action) const {
  if (const QAbstractButton* task = TaskButtonOf(id)) {
    action->setEnabled(task->isEnabled());
    action->setChecked(task->isChecked());
    return true;
  }
  const auto bar = m_barButtons.find(id);
  if (bar == m_barButtons.end())
    return false;
  const QAbstractButton* button = bar->second.button();
  const bool current = m_pane.IsChecked(bar->second.task);
  // With another task current, the item also needs that task's button enabled, since OnCommand has
  // to click it first.
  action->setEnabled(button && button->isEnabled() && (current || m_pane.TaskButtonWidget(bar->second.task)->isEnabled()));
  if (action->isCheckable())
    action->setChecked(button && button->isChecked());
  return true;
}

} // namespace brimfold::ui
