#include "JEditBookMarkDlg.h"

#include "QtText.h"
#include "publish/FtpComponent.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace brimfold::ui {

namespace {

struct ProtocolEntry {
  const char* label;
  const char* prefix;
  FtpProtocol protocol;
};
// Row order is combo order: the signal handlers below take the combo index as a row number, so the
// combo must hold exactly these rows in this order. FTP stands first with an empty prefix, which
// the default entry and the fallback in ShowServerWord both rely on.
constexpr ProtocolEntry kProtocols[] = {
    {"FTP", "", FtpProtocol::Ftp}, {"FTPS", "ftps://", FtpProtocol::Ftps}, {"SFTP", "sftp://", FtpProtocol::Sftp}};

} // namespace

// Each entry carries its prefix as item data, which WithProtocol reads back. Call it once per box:
// a second call would append the rows again, with indexes beyond kProtocols.
void FillProtocolChoice(QComboBox& box) {
  for (const ProtocolEntry& entry : kProtocols)
    box.addItem(QString::fromLatin1(entry.label), QString::fromLatin1(entry.prefix));
  box.setCurrentIndex(0);
}

// With `port` as the connection's context object, Qt drops the connection when the field is
// destroyed, so the captured reference is not used after that.
void FollowProtocolPort(QComboBox& box, QLineEdit& port) {
  // SFTP servers listen on 22, FTP and FTPS on 21.
  QObject::connect(&box, &QComboBox::currentIndexChanged, &port, [&port](int index) {
    // Going from FTP to SFTP gives wanted 22 and other 21: a field showing 21 becomes 22, while
    // 2121 does not match and stays. Going from FTP to FTPS wants 21 again, so a field showing 21
    // is left as it is.
    const int wanted = DefaultPort(kProtocols[index].prefix);
    const int other = wanted == 22 ? 21 : 22;
    if (port.text() == QString::number(other))
      port.setText(QString::number(wanted));
  });
}

std::string WithProtocol(const QComboBox& box, const std::string& host) {
  const std::string trimmed = Trim(host);
  if (trimmed.empty())
    return trimmed; // still empty, so the missing-field check speaks
  return FromQ(box.currentData().toString()) + trimmed;
}

void ShowServerWord(const std::string& server, QComboBox& box, QLineEdit& host) {
  const FtpServerName parsed = ParseServerName(server);
  for (int i = 0; i < static_cast<int>(std::size(kProtocols)); ++i) {
    if (kProtocols[i].protocol == parsed.protocol) {
      box.setCurrentIndex(i);
      host.setText(ToQ(parsed.host));
      return;
    }
  }
  // A scheme this build does not know stays visible as it was written.
  box.setCurrentIndex(0);
  // The FTP entry adds no prefix, so WithProtocol later returns this word unchanged apart from
  // trimming.
  host.setText(ToQ(server));
}

// The password field lies outside this widget and is held by reference, so it must stay alive for
// as long as UpdateEnabled can run.
LoginChoice::LoginChoice(QComboBox& protocol, QLineEdit& password, QWidget* parent)
    : QWidget(parent), m_password(password) {
  setObjectName(QStringLiteral("loginChoice"));
  m_usePassword = new QRadioButton(QStringLiteral("Password"), this);
  m_usePassword->setObjectName(QStringLiteral("usePassword"));
  m_useKey = new QRadioButton(QStringLiteral("Key file"), this);
  m_useKey->setObjectName(QStringLiteral("useKey"));
  m_useAgent = new QRadioButton(QStringLiteral("SSH agent"), this);
  m_useAgent->setObjectName(QStringLiteral("useAgent"));
  auto* group = new QButtonGroup(this);
  for (QRadioButton* button : {m_usePassword, m_useKey, m_useAgent})
    group->addButton(button);
  m_usePassword->setChecked(true);
  m_keyFile = new QLineEdit(this);
  m_keyFile->setObjectName(QStringLiteral("keyFile"));
  m_keyFile->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
  m_browse = new QPushButton(QStringLiteral("Browse..."), this);
  m_browse->setObjectName(QStringLiteral("browseKey"));
  connect(m_browse, &QPushButton::clicked, this, [this] {
    const QString start = m_keyFile->text().isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh") : m_keyFile->text();
    // A cancelled file dialog returns an empty string, and the path already in the field is then
    // kept.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Private key file"), start);
    if (!chosen.isEmpty())
      m_keyFile->setText(chosen);
  });
  // Connected only after the key field and the browse button exist, because UpdateEnabled uses
  // both. Switching the choice toggles two buttons and so runs it twice; it works everything out
  // from the checked state, so the last run leaves the right result.
  connect(group, &QButtonGroup::buttonToggled, this, [this] { UpdateEnabled(); });

  auto* methods = new QHBoxLayout;
  methods->addWidget(m_usePassword);
  methods->addWidget(m_useAgent);
  methods->addWidget(m_useKey);
  methods->addStretch();
  auto* file = new QHBoxLayout;
  file->addWidget(m_keyFile, 1);
  file->addWidget(m_browse);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->addLayout(methods);
  rows->addLayout(file);

  connect(&protocol, &QComboBox::currentIndexChanged, this,
          [this](int index) { FollowProtocol(kProtocols[index].protocol == FtpProtocol::Sftp); });
  // The connection reports later changes only, so the protocol already chosen is applied here by
  // hand. An empty combo has index -1, which is raised to 0 and treated as FTP.
  FollowProtocol(kProtocols[std::max(protocol.currentIndex(), 0)].protocol == FtpProtocol::Sftp);
}

LoginMethod LoginChoice::Method() const {
  return m_useKey->isChecked() ? LoginMethod::KeyFile : m_useAgent->isChecked() ? LoginMethod::Agent
                                                                                 : LoginMethod::Password;
}

// The file name does not pass through a shell, so "~/" is expanded here. substr(1) keeps the
// slash: with the home folder "/home/me", "~/.ssh/key" becomes "/home/me/.ssh/key". Other forms,
// such as a lone "~", are returned as typed.
std::string LoginChoice::KeyFile() const {
  std::string path = FromQ(m_keyFile->text().trimmed());
  if (path.starts_with("~/"))
    path = FromQ(QDir::homePath()) + path.substr(1);
  return path;
}

QRadioButton* LoginChoice::Button(LoginMethod method) const {
  switch (method) {
  case LoginMethod::KeyFile: return m_useKey;
  case LoginMethod::Agent: return m_useAgent;
  case LoginMethod::Password: break;
  }
  return m_usePassword;
}

// UpdateEnabled is called explicitly because checking a button that is already checked emits no
// signal.
void LoginChoice::Show(LoginMethod method, const std::string& keyFile) {
  m_keyFile->setText(ToQ(keyFile));
  Button(method)->setChecked(true);
  UpdateEnabled();
}

void LoginChoice::FollowProtocol(bool sftp) {
  // A disabled radio button can stay checked, and Method would then still report a key login, so
  // the choice moves to the password before the two buttons are disabled. Returning to SFTP
  // enables them but does not bring the earlier choice back.
  if (!sftp)
    m_usePassword->setChecked(true);
  m_useKey->setEnabled(sftp);
  m_useAgent->setEnabled(sftp);
  UpdateEnabled();
}

// Disabling a field keeps its text, so switching between the methods loses nothing that was typed.
void LoginChoice::UpdateEnabled() {
  const LoginMethod method = Method();
  m_password.setEnabled(method == LoginMethod::Password);
  m_keyFile->setEnabled(method == LoginMethod::KeyFile);
  m_browse->setEnabled(method == LoginMethod::KeyFile);
}

JEditBookMarkDlg::JEditBookMarkDlg(BookmarkEditor editor, NameTakenFn nameTaken, Prompter& prompter,
                                   QWidget* parent)
    : QDialog(parent), m_editor(std::move(editor)), m_nameTaken(std::move(nameTaken)), m_prompter(prompter) {
  setObjectName(QStringLiteral("JEditBookMarkDlg"));
  setWindowTitle(ToQ(m_editor.Caption()));
  // Read from the member, since the `editor` parameter has been moved from by now.
  const BookmarkEditor::Fields& f = m_editor.fields;

  m_name = new QLineEdit(ToQ(f.name), this);
  m_name->setEnabled(m_editor.NameEditable());
  m_protocol = new QComboBox(this);
  FillProtocolChoice(*m_protocol);
  m_server = new QLineEdit(this);
  ShowServerWord(f.server, *m_protocol, *m_server);
  m_port = new QLineEdit(ToQ(f.port), this);
  // Limits typing to digits but not to a range: an empty field and 99999 both pass.
  m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
  m_port->setMaximumWidth(80);
  m_login = new QLineEdit(ToQ(f.login), this);
  m_password = new QLineEdit(ToQ(f.password), this);
  m_password->setEchoMode(QLineEdit::Password);
  // Built after ShowServerWord has set the protocol, so its constructor starts from the bookmark's
  // own protocol; the saved method is applied on top by Show.
  m_loginChoice = new LoginChoice(*m_protocol, *m_password, this);
  m_loginChoice->Show(f.method, f.keyFile);
  m_normal = new QRadioButton(QStringLiteral("Normal"), this);
  m_anonymous = new QRadioButton(QStringLiteral("Anonymous"), this);
  // This group is separate from the one inside LoginChoice, so the login type and the login method
  // are chosen independently.
  auto* loginGroup = new QButtonGroup(this);
  loginGroup->addButton(m_normal);
  loginGroup->addButton(m_anonymous);
  (f.normalLogin ? m_normal : m_anonymous)->setChecked(true);
  m_serverFolder = new QLineEdit(ToQ(f.serverFolder), this);
  m_webFolder = new QLineEdit(ToQ(f.webFolder), this);

  const std::pair<QWidget*, const char*> names[] = {
      {m_name, "name"},         {m_protocol, "protocol"}, {m_server, "server"},
      {m_port, "port"},         {m_login, "login"},       {m_password, "password"},
      {m_serverFolder, "serverFolder"}, {m_webFolder, "webFolder"}};
  for (const auto& [widget, name] : names)
    widget->setObjectName(QString::fromLatin1(name));

  auto* serverRow = new QHBoxLayout;
  serverRow->addWidget(m_protocol);
  serverRow->addWidget(m_server, 1);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(m_port);
  portRow->addStretch();
  auto* loginRow = new QHBoxLayout;
  loginRow->addWidget(m_normal);
  loginRow->addWidget(m_anonymous);
  loginRow->addStretch();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Bookmark name :"), m_name);
  form->addRow(QStringLiteral("Ftp server name :"), serverRow);
  form->addRow(QStringLiteral("Port:"), portRow);
  form->addRow(QStringLiteral("User name:"), m_login);
  form->addRow(QStringLiteral("Log in with:"), m_loginChoice);
  form->addRow(QStringLiteral("Password:"), m_password);
  form->addRow(QStringLiteral("Login type:"), loginRow);
  form->addRow(QStringLiteral("This folder on ftp server :"), m_serverFolder);
  form->addRow(QStringLiteral("Equates to this folder on web server :"), m_webFolder);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("save"));
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &JEditBookMarkDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Connected last, after the saved protocol and port are in place, so opening a bookmark never
  // rewrites its port; only a later change of protocol can.
  FollowProtocolPort(*m_protocol, *m_port);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

// Each attempt copies the whole form again, including disabled fields, so the editor's fields hold
// the latest input even after a failed save.
void JEditBookMarkDlg::accept() {
  BookmarkEditor::Fields& f = m_editor.fields;
  f.name = FromQ(m_name->text());
  f.server = WithProtocol(*m_protocol, FromQ(m_server->text()));
  f.port = FromQ(m_port->text());
  f.login = FromQ(m_login->text());
  f.password = FromQ(m_password->text());
  f.method = m_loginChoice->Method();
  f.keyFile = m_loginChoice->KeyFile();
  f.normalLogin = m_normal->isChecked();
  f.serverFolder = FromQ(m_serverFolder->text());
  f.webFolder = FromQ(m_webFolder->text());
  // When Save returns false the dialog stays open with the input still in its widgets, ready for
  // another try.
  if (m_editor.Save(m_nameTaken, m_prompter))
    QDialog::accept();
}

} // namespace brimfold::ui
