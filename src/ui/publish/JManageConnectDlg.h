#pragma once

#include "PublishServices.h"
#include "publish/BookmarkManager.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;
class QToolButton;

namespace brimfold::ui {

// "Manage FTP server bookmarks": edits a working copy of the bookmark table;
// after Accepted, the caller applies Manager()'s changes to the bookmark file as
// it is then (BookmarkTable::Update); Cancel stores nothing, also not a bookmark
// made with the wizard. The default bookmark is marked in the list; "Set as
// default" changes the setting at once.
class JManageConnectDlg : public QDialog {
  Q_OBJECT
public:
  JManageConnectDlg(const BookmarkTable& table, PublishServices services, QWidget* parent = nullptr);

  BookmarkTable Result() const { return m_manager.Result(); }
  const BookmarkManager& Manager() const { return m_manager; }

  QListWidget* List() const { return m_list; }
  QPushButton* EditButton() const { return m_edit; }
  QPushButton* CreateButton() const { return m_create; }
  QPushButton* RemoveButton() const { return m_remove; }
  QPushButton* DefaultButton() const { return m_default; }
  QPushButton* RenameButton() const { return m_rename; }
  QToolButton* UpButton() const { return m_up; }
  QToolButton* DownButton() const { return m_down; }

  // The two entries of "Create new" (commands 2280 and 2279).
  void CreateWithWizard();
  void CreateManually();
  void EditSelected();
  void SetSelectedAsDefault();
  // Renames the selected bookmark; without `name` the user is asked for it.
  void RenameSelected(std::optional<std::string> name = std::nullopt);

private:
  void Refill();

  BookmarkManager m_manager;
  PublishServices m_services;
  JStringCipher m_cipher;
  QListWidget* m_list;
  QPushButton* m_edit;
  QPushButton* m_create;
  QPushButton* m_remove;
  QPushButton* m_default;
  QPushButton* m_rename;
  QToolButton* m_up;
  QToolButton* m_down;
};

} // namespace brimfold::ui
