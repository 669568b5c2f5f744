/*
 * Builds a row of tool buttons from a table and reports clicks through the Command signal with the
 * button's id, leaving the work to whoever is connected. The arrow button differs: it opens a
 * small menu, and cmd::SetHomePage is emitted only when its entry is chosen. The buttons are kept
 * by id for EnableControls and Button.
 */
#include "tools/JFileBar.h"

#include "app/CommandIds.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace brimfold::ui {

JFileBar::JFileBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("JFileBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  struct Item {
    int id;
    const char* icon;
    const char* tip;
  };
  const Item items[] = {
      {cmd::FileNew, "new", "Load default page"},
      {1124, "arrow", "Make current page default page"},
      {cmd::FileOpen, "open", "Open existing page"},
      {cmd::FileSave, "save", "Save current page"},
      {cmd::EditFind, "find", "Find specified text"},
      {cmd::GuardedCut, "cut", "Cut selection and put on clipboard"},
      {cmd::GuardedCopy, "copy", "Copy selection and put on clipboard"},
      {cmd::EditPaste, "paste", "Insert clipboard contents"},
  };
  for (const Item& item : items) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QStringLiteral(":/brimfold/icons/%1.svg").arg(QLatin1String(item.icon))));
    // The arrow is narrower than the others, to match its fixed width of 14.
    button->setIconSize(item.id == 1124 ? QSize(10, 16) : QSize(18, 18));
    button->setToolTip(QString::fromLatin1(item.tip));
    button->setStatusTip(QString::fromLatin1(item.tip));
    // Reached by the keyboard; a click leaves the focus in the page.
    button->setFocusPolicy(Qt::TabFocus);
    button->setObjectName(QStringLiteral("fileBar%1").arg(item.id));
    if (item.id == 1124) {
      button->setFixedWidth(14);
      connect(button, &QToolButton::clicked, this, [this, button] {
        // The menu can live on the stack because exec() returns only after it has closed. It opens
        // at the button's lower left corner.
        QMenu menu(this);
        menu.addAction(QStringLiteral("Set home page"), this, [this] { emit Command(cmd::SetHomePage); });
        menu.exec(button->mapToGlobal(QPoint(0, button->height())));
      });
    } else {
      // The id is copied into the slot, since the table is gone once the constructor returns.
      connect(button, &QToolButton::clicked, this, [this, id = item.id] { emit Command(id); });
    }
    layout->addWidget(button);
    m_buttons[item.id] = button;
  }
}

// Only saving and pasting are switched; the other buttons stay usable. Both ids must be in the
// table, as at() throws for one that is not.
void JFileBar::EnableControls(bool enable) {
  m_buttons.at(cmd::FileSave)->setEnabled(enable);
  m_buttons.at(cmd::EditPaste)->setEnabled(enable);
}

// Gives null for an id the bar does not have.
QToolButton* JFileBar::Button(int id) const {
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

} // namespace brimfold::ui
