#pragma once

#include "base/Prompter.h"
#include "publish/BookmarkEditor.h"
#include "publish/BookmarkRules.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brimfold::ui {

// How an SFTP bookmark logs in, shared by the editor and the wizard: its
// password, a private key file (typed or browsed for) or the SSH agent. The key
// logins are offered only while the protocol is SFTP; the password field is
// used only for the password.
class LoginChoice : public QWidget {
  Q_OBJECT
public:
  LoginChoice(QComboBox& protocol, QLineEdit& password, QWidget* parent = nullptr);

  LoginMethod Method() const;
  std::string KeyFile() const;
  void Show(LoginMethod method, const std::string& keyFile);
  QRadioButton* Button(LoginMethod method) const;
  QLineEdit* KeyFileEdit() const { return m_keyFile; }
  // Offers the key logins when `sftp`; otherwise the password again.
  void FollowProtocol(bool sftp);

private:
  void UpdateEnabled();

  QLineEdit& m_password;
  QRadioButton* m_usePassword;
  QRadioButton* m_useKey;
  QRadioButton* m_useAgent;
  QLineEdit* m_keyFile;
  QPushButton* m_browse;
};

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
  LoginChoice& Login() const { return *m_loginChoice; }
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
  LoginChoice* m_loginChoice;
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
