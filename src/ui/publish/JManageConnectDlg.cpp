/*
 * Keeps a list widget in step with a working table of bookmarks. The table, its order and the
 * selection live in m_manager. Each button handler changes the manager or the settings, then calls
 * Refill to rebuild the rows from them. In the other direction, row changes are written to the
 * manager's selection, which the edit, remove, move, rename and default commands work on. Dialogs
 * for editing and creating hand back a finished record, which goes into the working table only
 * after it was accepted.
 */
#include "JManageConnectDlg.h"

#include "JBMWizard.h"
#include "JEditBookMarkDlg.h"
#include "QtText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brimfold::ui {

// The cipher is made from m_services, not from the parameter, which has been moved from by then.
// This relies on m_services being declared before m_cipher in the class, since members are
// initialised in that order.
JManageConnectDlg::JManageConnectDlg(const BookmarkTable& table, PublishServices services,
                                     QWidget* parent)
    : QDialog(parent), m_manager(table), m_services(std::move(services)),
      m_cipher(m_services.Cipher()) {
  setObjectName(QStringLiteral("JManageConnectDlg"));
  setWindowTitle(QStringLiteral("Manage FTP server bookmarks"));

  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("bookmarks"));
  m_up = new QToolButton(this);
  m_up->setObjectName(QStringLiteral("up"));
  m_up->setArrowType(Qt::UpArrow);
  m_down = new QToolButton(this);
  m_down->setObjectName(QStringLiteral("down"));
  m_down->setArrowType(Qt::DownArrow);
  m_edit = new QPushButton(QStringLiteral("Edit selected"), this);
  m_edit->setToolTip(QStringLiteral("Edit the values of the selected server bookmark"));
  m_create = new QPushButton(QStringLiteral("Create new"), this);
  m_create->setToolTip(QStringLiteral("Create a new server bookmark"));
  m_remove = new QPushButton(QStringLiteral("Remove selected"), this);
  m_remove->setToolTip(QStringLiteral("Delete the selected server bookmark(s)"));
  m_default = new QPushButton(QStringLiteral("Set as default"), this);
  m_default->setObjectName(QStringLiteral("setDefault"));
  m_default->setToolTip(QStringLiteral("Connect and Quick post use this bookmark"));
  m_rename = new QPushButton(QStringLiteral("Rename"), this);
  m_rename->setObjectName(QStringLiteral("rename"));
  m_rename->setToolTip(QStringLiteral("Give the selected server bookmark another name"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* reorder = new QHBoxLayout;
  reorder->addWidget(m_up);
  reorder->addWidget(m_down);
  reorder->addWidget(new QLabel(QStringLiteral("Re-order selected"), this));
  reorder->addStretch();
  auto* side = new QVBoxLayout;
  side->addWidget(m_edit);
  side->addWidget(m_create);
  side->addWidget(m_remove);
  side->addWidget(m_rename);
  side->addWidget(m_default);
  side->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_list, 0, 0);
  grid->addLayout(side, 0, 1);
  grid->addLayout(reorder, 1, 0);
  grid->addWidget(buttons, 2, 0, 1, 2);
  setMinimumSize(460, 300);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Qt reports "no current row" as -1, which must become nullopt before the cast; cast to size_t
  // it would be a huge index.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    m_manager.Select(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
  });
  connect(m_list, &QListWidget::itemDoubleClicked, this, &JManageConnectDlg::EditSelected);
  connect(m_edit, &QPushButton::clicked, this, &JManageConnectDlg::EditSelected);
  connect(m_remove, &QPushButton::clicked, this, [this] {
    if (m_manager.RemoveSelected(m_services.prompter))
      Refill();
  });
  connect(m_default, &QPushButton::clicked, this, &JManageConnectDlg::SetSelectedAsDefault);
  // The lambda drops the clicked signal's flag, so `name` takes its default and the user is asked
  // for one.
  connect(m_rename, &QPushButton::clicked, this, [this] { RenameSelected(); });
  connect(m_up, &QToolButton::clicked, this, [this] {
    m_manager.MoveSelectedUp();
    Refill();
  });
  connect(m_down, &QToolButton::clicked, this, [this] {
    m_manager.MoveSelectedDown();
    Refill();
  });
  connect(m_create, &QPushButton::clicked, this, [this] {
    // The menu lives on the stack: exec blocks until it closes, and the menu and the actions it
    // owns go when the lambda ends.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Create bookmark with help wizard...")), &QAction::triggered, this,
            &JManageConnectDlg::CreateWithWizard);
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Create bookmark manually...")), &QAction::triggered, this,
            &JManageConnectDlg::CreateManually);
    menu.exec(m_create->mapToGlobal(m_create->rect().bottomLeft()));
  });

  Refill();
}

void JManageConnectDlg::Refill() {
  // Without the blocker, clear() would report the loss of the current row, the handler would set
  // the manager's selection to none, and there would be nothing left to restore at the end.
  const QSignalBlocker block(m_list);
  m_list->clear();
  const std::string defaultName = m_services.settings.GetDefaultBookMark().value_or(std::string());
  const std::vector<std::string> names = m_manager.Names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The default: the setting's bookmark, else the first.
    const bool isDefault = names[i] == defaultName ||
                           (i == 0 && std::find(names.begin(), names.end(), defaultName) == names.end());
    // With names A and B, a setting of B marks B; a setting of C, found nowhere, marks A at i ==
    // 0. The suffix is display text only: names are read from the manager by row, not from the
    // item.
    m_list->addItem(isDefault ? ToQ(names[i]) + QStringLiteral("  (default)") : ToQ(names[i]));
  }
  const std::optional<std::size_t> selection = m_manager.Selection();
  // Rows were added in table order, so the manager's index is also the row; -1 leaves no row
  // current.
  m_list->setCurrentRow(selection ? static_cast<int>(*selection) : -1);
}

void JManageConnectDlg::EditSelected() {
  // No editor means there is nothing to edit, and no dialog opens.
  std::optional<BookmarkEditor> editor = m_manager.EditSelected(m_cipher, m_services.prompter);
  if (!editor)
    return;
  // The dialog takes the editor over, so the record is read back through Result(), and only after
  // Accepted. The list is rebuilt only when the manager took the edit.
  JEditBookMarkDlg dialog(std::move(*editor), m_manager.NameTakenCheck(), m_services.prompter, this);
  if (dialog.exec() == QDialog::Accepted && m_manager.CommitEdit(dialog.Result()))
    Refill();
}

void JManageConnectDlg::CreateManually() {
  // Same path as EditSelected, but it starts from an editor for a new bookmark and appends the
  // result instead of replacing an entry.
  JEditBookMarkDlg dialog(BookmarkEditor::ForNewBookmark(m_cipher), m_manager.NameTakenCheck(),
                          m_services.prompter, this);
  if (dialog.exec() == QDialog::Accepted && m_manager.Append(dialog.Result()))
    Refill();
}

void JManageConnectDlg::CreateWithWizard() {
  // Names are checked against the working table, which is what OK will store.
  std::optional<ServerBookmark> record = RunBookmarkWizard(this, m_services, m_manager.NameTakenCheck(), nullptr);
  // No record from the wizard leaves the table and list as they were.
  if (!record)
    return;
  // Like a bookmark made by hand, it reaches the file only with OK.
  if (m_manager.Append(std::move(*record)))
    Refill();
}

void JManageConnectDlg::SetSelectedAsDefault() {
  const std::optional<std::size_t> selection = m_manager.Selection();
  if (!selection) {
    m_services.prompter.Message("Please select a bookmark to edit.", MessageIcon::Information);
    return;
  }
  // The default is kept by name, not by position, so moving bookmarks up or down does not change
  // which one it is. Refill then moves the mark in the list.
  m_services.settings.SetDefaultBookMark(m_manager.Entries()[*selection].name);
  Refill();
}

void JManageConnectDlg::RenameSelected(std::optional<std::string> name) {
  const std::optional<std::size_t> selection = m_manager.Selection();
  // The user is asked only when no name was passed and a bookmark is selected. Without a selection
  // the call still goes on to the manager, with an empty name if none was given.
  if (!name && selection) {
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Rename bookmark"), QStringLiteral("New name:"),
                                                QLineEdit::Normal, ToQ(m_manager.Entries()[*selection].name), &ok);
    // `ok` tells Cancel from an empty text: Cancel ends here, while an empty text goes on to the
    // manager.
    if (!ok)
      return;
    name = typed.toStdString();
  }
  // Copied before the rename, because afterwards the entry no longer holds the old name that the
  // default setting is compared with.
  const std::string old = selection ? m_manager.Entries()[*selection].name : std::string();
  if (!m_manager.RenameSelected(name.value_or(std::string()), m_services.prompter))
    return;
  // The default follows its bookmark.
  if (m_services.settings.GetDefaultBookMark().value_or(std::string()) == old)
    m_services.settings.SetDefaultBookMark(m_manager.Entries()[*selection].name);
  Refill();
}

} // namespace brimfold::ui
