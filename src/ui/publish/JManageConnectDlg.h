#pragma once

#include "PublishServices.h"
#include "publish/BookmarkManager.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;

namespace brimfold::ui {

// "Manage FTP server bookmarks": edits a working copy of the bookmark table;
// after Accepted, Result() is the new table for the caller to store and save.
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
  QToolButton* UpButton() const { return m_up; }
  QToolButton* DownButton() const { return m_down; }

  // The two entries of "Create new" (commands 2280 and 2279).
  void CreateWithWizard();
  void CreateManually();
  void EditSelected();

private:
  void Refill();

  BookmarkManager m_manager;
  PublishServices m_services;
  JStringCipher m_cipher;
  QListWidget* m_list;
  QPushButton* m_edit;
  QPushButton* m_create;
  QPushButton* m_remove;
  QToolButton* m_up;
  QToolButton* m_down;
};

} // namespace brimfold::ui
