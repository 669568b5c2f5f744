#pragma once

#include "publish/BookmarkRules.h"
#include "publish/ServerBookmark.h"

#include <optional>
#include <string>

namespace brimfold {

class JStringCipher;
class Prompter;

// The logic of the bookmark editor dialog: the texts of its fields, and the checks
// of Save that turn them back into a record.
class BookmarkEditor {
public:
  enum class Mode { Existing, New };

  // What the dialog's fields hold.
  struct Fields {
    std::string name;
    std::string server;
    std::string port;
    std::string login;
    std::string password; // plain; shown only in the dialog's hidden-characters field
    LoginMethod method = LoginMethod::Password; // a key file or the agent: SFTP only
    std::string keyFile;
    bool normalLogin = true;
    std::string serverFolder;
    std::string webFolder;
  };

  // Fills the fields from the record; the stored password is deciphered. The
  // cipher must outlive the editor.
  BookmarkEditor(ServerBookmark record, Mode mode, const JStringCipher& cipher);
  // New-bookmark mode on a new record (port 21, login type "Normal").
  static BookmarkEditor ForNewBookmark(const JStringCipher& cipher);

  Mode GetMode() const { return m_mode; }
  // The name can only be typed for a new bookmark.
  bool NameEditable() const { return m_mode == Mode::New; }
  std::string Caption() const;
  // True when the stored password could not be deciphered (a hand-edited file):
  // the password field then starts empty and must be typed again.
  bool PasswordUnreadable() const { return m_passwordUnreadable; }

  // Save: checks the fields in the dialog's order and shows the first failing
  // message; `nameTaken` is asked about a new bookmark's name. True when the
  // record is complete (see Result); false leaves the dialog open.
  bool Save(const NameTakenFn& nameTaken, Prompter& prompter);
  // The edited record after a successful Save.
  const ServerBookmark& Result() const { return m_record; }
  // The field the last Save refused.
  std::optional<BookmarkPart> Problem() const { return m_problem; }

  Fields fields;

private:
  ServerBookmark m_record;
  Mode m_mode;
  const JStringCipher* m_cipher;
  bool m_passwordUnreadable = false;
  std::optional<BookmarkPart> m_problem;
};

} // namespace brimfold
