/*
 * Shows a bookmark's fields in a form and writes them back through BookmarkEditor when the user
 * saves. The constructor fills the widgets from m_editor.fields; accept() copies them back and
 * closes the dialog only when Save returns true. The server word is one string in the record but
 * two widgets here: ShowServerWord splits it into combo entry and host, and WithProtocol joins
 * them again. The combo and kProtocols share their indexes, so the box may hold only what
 * FillProtocolChoice put there.
 */
#include "JEditBookMarkDlg.h"

#include "QtText.h"
#include "publish/FtpComponent.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace brimfold::ui {

namespace {

struct ProtocolEntry {
  const char* label;
  const char* prefix;
  FtpProtocol protocol;
};
// The order is the combo's order, and FTP stands first because index 0 is the default choice. A
// new protocol needs a label, the prefix stored in the server word and the value ParseServerName
// reports for it.
constexpr ProtocolEntry kProtocols[] = {
    {"FTP", "", FtpProtocol::Ftp}, {"FTPS", "ftps://", FtpProtocol::Ftps}, {"SFTP", "sftp://", FtpProtocol::Sftp}};

} // namespace

void FillProtocolChoice(QComboBox& box) {
  for (const ProtocolEntry& entry : kProtocols)
    box.addItem(QString::fromLatin1(entry.label), QString::fromLatin1(entry.prefix));
  box.setCurrentIndex(0);
}

void FollowProtocolPort(QComboBox& box, QLineEdit& port) {
  // SFTP servers listen on 22, FTP and FTPS on 21.
  QObject::connect(&box, &QComboBox::currentIndexChanged, &port, [&port](int index) {
    // Only the other usual port is replaced. Choosing SFTP gives wanted 22 and other 21, so "21"
    // becomes "22", while "2121" or an empty field stays as it is.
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
    // The host is shown without its scheme, because WithProtocol puts the prefix back on saving.
    if (kProtocols[i].protocol == parsed.protocol) {
      box.setCurrentIndex(i);
      host.setText(ToQ(parsed.host));
      return;
    }
  }
  // A scheme this build does not know stays visible as it was written.
  box.setCurrentIndex(0);
  // FTP's prefix is empty, so saving gives this word back as written, apart from trimming.
  host.setText(ToQ(server));
}

// The prompter is kept by reference for accept(), so it must outlive the dialog.
JEditBookMarkDlg::JEditBookMarkDlg(BookmarkEditor editor, NameTakenFn nameTaken, Prompter& prompter,
                                   QWidget* parent)
    : QDialog(parent), m_editor(std::move(editor)), m_nameTaken(std::move(nameTaken)), m_prompter(prompter) {
  setObjectName(QStringLiteral("JEditBookMarkDlg"));
  setWindowTitle(ToQ(m_editor.Caption()));
  const BookmarkEditor::Fields& f = m_editor.fields;

  m_name = new QLineEdit(ToQ(f.name), this);
  // A disabled field still returns its text, so accept() copies a locked name back unchanged.
  m_name->setEnabled(m_editor.NameEditable());
  m_protocol = new QComboBox(this);
  FillProtocolChoice(*m_protocol);
  m_server = new QLineEdit(this);
  // The combo must be filled by now, as ShowServerWord selects an entry by its index.
  ShowServerWord(f.server, *m_protocol, *m_server);
  m_port = new QLineEdit(ToQ(f.port), this);
  // The pattern limits the characters, not the range, and lets the field be empty; the text goes
  // to Save as it stands.
  m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
  m_port->setMaximumWidth(80);
  m_login = new QLineEdit(ToQ(f.login), this);
  m_password = new QLineEdit(ToQ(f.password), this);
  m_password->setEchoMode(QLineEdit::Password);
  m_normal = new QRadioButton(QStringLiteral("Normal"), this);
  m_anonymous = new QRadioButton(QStringLiteral("Anonymous"), this);
  // The group makes the two buttons exclusive, so accept() needs to read only m_normal.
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
  form->addRow(QStringLiteral("Password:"), m_password);
  form->addRow(QStringLiteral("Login type:"), loginRow);
  form->addRow(QStringLiteral("This folder on ftp server :"), m_serverFolder);
  form->addRow(QStringLiteral("Equates to this folder on web server :"), m_webFolder);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("save"));
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &JEditBookMarkDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Connected after the stored values are shown, so that opening a bookmark does not change its
  // port: an SFTP record saved with port 21 still shows 21 until the user changes the protocol.
  FollowProtocolPort(*m_protocol, *m_port);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

// Fields are all copied before Save, which works on the editor and not on the widgets. When it
// returns false the dialog stays open with everything the user typed, and the next try overwrites
// the fields again.
void JEditBookMarkDlg::accept() {
  BookmarkEditor::Fields& f = m_editor.fields;
  f.name = FromQ(m_name->text());
  f.server = WithProtocol(*m_protocol, FromQ(m_server->text()));
  f.port = FromQ(m_port->text());
  f.login = FromQ(m_login->text());
  f.password = FromQ(m_password->text());
  f.normalLogin = m_normal->isChecked();
  f.serverFolder = FromQ(m_serverFolder->text());
  f.webFolder = FromQ(m_webFolder->text());
  if (m_editor.Save(m_nameTaken, m_prompter))
    QDialog::accept();
}

} // namespace brimfold::ui
