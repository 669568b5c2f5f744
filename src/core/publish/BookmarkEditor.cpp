#include "publish/BookmarkEditor.h"

#include "base/Prompter.h"
#include "publish/StringCipher.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace brimfold {

namespace {

// Takes the digits at the start and ignores what follows: "21abc" gives 21. Text without a leading
// number, a negative number or one too large for 32 bits gives 0.
std::int32_t LeadingNumber(const std::string& text) {
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && value >= 0 ? value : 0;
}

} // namespace

BookmarkEditor::BookmarkEditor(ServerBookmark record, Mode mode, const JStringCipher& cipher)
    : m_record(std::move(record)), m_mode(mode), m_cipher(&cipher) {
  fields.name = m_record.name;
  fields.server = m_record.server;
  fields.login = m_record.login;
  fields.method = LoginMethodOf(m_record);
  if (fields.method == LoginMethod::KeyFile)
    fields.keyFile = m_record.keyFile;
  if (fields.method == LoginMethod::Password && !m_record.password.empty()) {
    CipherResult plain = cipher.DecipherPassword(m_record.password);
    m_passwordUnreadable = !plain;
    // The padding spaces are not part of the password.
    fields.password = plain ? TrimRight(*plain.text) : std::string();
  }
  fields.port = std::to_string(m_record.port);
  fields.normalLogin = m_record.normalLogin > 0;
  fields.serverFolder = m_record.serverFolder.empty() ? "/" : m_record.serverFolder;
  fields.webFolder = m_record.webFolder;
}

BookmarkEditor BookmarkEditor::ForNewBookmark(const JStringCipher& cipher) {
  ServerBookmark record;
  record.port = 21;
  record.normalLogin = 1;
  return BookmarkEditor(std::move(record), Mode::New, cipher);
}

std::string BookmarkEditor::Caption() const {
  return m_mode == Mode::New ? "Create server bookmark" : "Edit FTP server bookmarks";
}

bool BookmarkEditor::Save(const NameTakenFn& nameTaken, Prompter& prompter) {
  ServerBookmark record = m_record;
  std::optional<std::string> missing;
  std::optional<BookmarkPart> missingPart;
  m_problem.reset();
  auto refuse = [&](BookmarkPart part, const std::string& message) {
    m_problem = part;
    prompter.Message(message, MessageIcon::Error);
    return false;
  };

  record.name = Trim(fields.name);
  if (record.name.empty()) {
    missing = "BookMark Name";
    missingPart = BookmarkPart::Name;
  } else if (!IsStorableName(record.name)) {
    return refuse(BookmarkPart::Name, std::string(kNameNotStorable));
  } else if (m_mode == Mode::New && nameTaken) {
    // Asked about the name as it will be stored.
    if (nameTaken(NormalizedName(record.name)))
      return refuse(BookmarkPart::Name, "Error: A bookmark with the specified name already exists.");
  }
  record.server = Trim(fields.server);
  if (record.server.empty()) {
    missing = "Server Address";
    missingPart = BookmarkPart::Server;
  }
  record.login = Trim(fields.login);
  if (record.login.empty()) {
    missing = "User name";
    missingPart = BookmarkPart::Login;
  }
  std::string password = Trim(fields.password);
  if (fields.method != LoginMethod::Password) {
    // A key logs in: no password is stored.
    if (std::optional<std::string> problem = SetLoginMethod(record, fields.method, fields.keyFile)) {
      prompter.Message(*problem, MessageIcon::Error);
      return false;
    }
  } else if (password.empty()) {
    missing = "Password";
    missingPart = BookmarkPart::Password;
  } else if (password.size() > kMaxPlainPassword) {
    return refuse(BookmarkPart::Password, "Error: The Password value is too long (at most " +
                                              std::to_string(kMaxPlainPassword) + " characters), please re-enter.");
  } else {
    CipherResult hex = m_cipher->EncipherPassword(password);
    if (!hex)
      return refuse(BookmarkPart::Password, "Error: Unable to encipher the password: " + hex.error);
    record.password = std::move(*hex.text);
    (void)SetLoginMethod(record, LoginMethod::Password, {});
  }
  record.port = LeadingNumber(Trim(fields.port));
  record.normalLogin = fields.normalLogin ? 1 : 0;
  record.serverFolder = Trim(fields.serverFolder);
  if (record.serverFolder.empty()) {
    missing = "FTP server mapping";
    missingPart = BookmarkPart::ServerFolder;
  }
  record.webFolder = Trim(fields.webFolder);
  if (record.webFolder.empty()) {
    missing = "Web server mapping";
    missingPart = BookmarkPart::WebFolder;
  }
  if (!IsValidWebFolder(record.webFolder))
    return refuse(BookmarkPart::WebFolder, "Error : Invalid web server folder. Folder address should be of the form:\n" +
                                               std::string(kExampleWebFolder));
  record.provider = "USER_DEFINED_BOOKMARK";
  record.needsManualEdit = 0;
  if (missing)
    return refuse(*missingPart, "Error: The " + *missing + " value is invalid, please re-enter.");
  NormalizeBookmark(record);
  if (std::optional<StorageProblem> problem = CheckStorable(record))
    return refuse(problem->part, problem->message);
  m_record = std::move(record);
  return true;
}

} // namespace brimfold
