/*
 * Builds the popup once, in the constructor, from the items BuildBookmarkMenu returns; a pick
 * reaches the owner as the command id kept in the action's data.
 */
#include "JBookMarkMenu.h"

#include "QtText.h"
#include "publish/BookmarkMenu.h"

namespace brimfold::ui {

JBookMarkMenu::JBookMarkMenu(const BookmarkTable& table, const JSettings& settings, int base, QWidget* parent)
    : QMenu(parent) {
  setObjectName(QStringLiteral("JBookMarkMenu"));
  for (const BookmarkMenuItem& item : BuildBookmarkMenu(table, settings, base)) {
    QAction* action = addAction(ToQ(item.text));
    action->setData(item.command);
    // Checkable comes first, because Qt ignores setChecked on an action that is not checkable.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
  }
  addSeparator();
  addAction(QString::fromLatin1(kManageBookmarksText))->setData(kManageBookmarksCommand);
  connect(this, &QMenu::triggered, this, [this](QAction* action) { emit CommandChosen(action->data().toInt()); });
}

} // namespace brimfold::ui
