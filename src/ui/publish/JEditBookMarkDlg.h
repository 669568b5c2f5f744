#pragma once

#include "base/Prompter.h"
#include "publish/BookmarkEditor.h"
#include "publish/BookmarkRules.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace brimfold::ui {

// The bookmark editor ("Edit FTP server bookmarks", "Create server bookmark" for
// a new one). The protocol choice (FTP, FTPS, SFTP; FTP by default) is kept in
// the server word as the "ftps://" or "sftp://" prefix. Save runs the editor's
// checks; the dialog closes with Accepted only when they pass.
class JEditBookMarkDlg : public QDialog {
  Q_OBJECT
public:
  // `nameTaken` is asked about a new bookmark's name.
  JEditBookMarkDlg(BookmarkEditor editor, NameTakenFn nameTaken, Prompter& prompter, QWidget* parent = nullptr);

  // The edited record after Accepted.
  const ServerBookmark& Result() const { return m_editor.Result(); }

  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* ServerEdit() const { return m_server; }
  QComboBox* ProtocolBox() const { return m_protocol; }
  QLineEdit* PortEdit() const { return m_port; }
  QLineEdit* LoginEdit() const { return m_login; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QRadioButton* NormalButton() const { return m_normal; }
  QRadioButton* AnonymousButton() const { return m_anonymous; }
  QLineEdit* ServerFolderEdit() const { return m_serverFolder; }
  QLineEdit* WebFolderEdit() const { return m_webFolder; }

  void accept() override;

private:
  BookmarkEditor m_editor;
  NameTakenFn m_nameTaken;
  Prompter& m_prompter;
  QLineEdit* m_name;
  QComboBox* m_protocol;
  QLineEdit* m_server;
  QLineEdit* m_port;
  QLineEdit* m_login;
  QLineEdit* m_password;
  QRadioButton* m_normal;
  QRadioButton* m_anonymous;
  QLineEdit* m_serverFolder;
  QLineEdit* m_webFolder;
};

// The protocol choice shared by the editor and the wizard: the combo's entries,
// the server word's prefix for an entry, and the entry and host of a server word.
void FillProtocolChoice(QComboBox& box);
// Keeps `port` on the chosen protocol's usual port while it shows the other's
// (a port the user typed himself stays).
void FollowProtocolPort(QComboBox& box, QLineEdit& port);
std::string WithProtocol(const QComboBox& box, const std::string& host);
void ShowServerWord(const std::string& server, QComboBox& box, QLineEdit& host);

} // namespace brimfold::ui
