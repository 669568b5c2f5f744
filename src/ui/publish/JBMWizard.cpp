/*
 * Runs the bookmark wizard as a dialog around m_wizard, which holds the steps, the entries and the
 * decision whether a move is possible. Pages are built from its descriptions when first shown and
 * then kept in m_pages, so going back finds the widgets as they were left. Every move follows the
 * same order: StoreEntries hands over what was typed, m_wizard is asked to move, and the page and
 * buttons are brought into line with its answer. RunBookmarkWizard shows the dialog, then the
 * success dialog on the finished record.
 */
#include "JBMWizard.h"

#include "JBMWizSuccess.h"
#include "JEditBookMarkDlg.h"
#include "QtText.h"
#include "base/FileIo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <filesystem>

namespace brimfold::ui {

// The cipher and m_wizard are made from m_services, not from the parameter, which has been moved
// from by then. Members are initialised in the order of their declaration, so m_services must stay
// declared before both.
JBMWizard::JBMWizard(PublishServices services, NameTakenFn nameTaken, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_nameTaken(std::move(nameTaken)),
      m_cipher(m_services.Cipher()), m_wizard(m_services.settings, m_services.prompter) {
  setObjectName(QStringLiteral("JBMWizard"));
  setWindowTitle(QStringLiteral("FTP Bookmark Wizard"));
  m_stack = new QStackedWidget(this);
  m_previous = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Previous"), this);
  m_previous->setObjectName(QStringLiteral("previous"));
  m_next = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Next"), this);
  m_next->setObjectName(QStringLiteral("next"));
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setObjectName(QStringLiteral("ok"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter in an entry field presses Next, not OK.
  m_next->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_previous);
  buttons->addWidget(m_next);
  buttons->addSpacing(16);
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_stack, 1);
  layout->addLayout(buttons);
  resize(560, 400);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_ok, &QPushButton::clicked, this, &JBMWizard::accept);
  // The entries are stored before the move because m_wizard sees only what StoreEntries gave it,
  // and because the current page changes with the step. When the move is refused the page stays,
  // but the buttons are still refreshed.
  connect(m_next, &QPushButton::clicked, this, [this] {
    StoreEntries();
    if (m_wizard.Next(m_services.prompter))
      ShowCurrentPage();
    UpdateButtons();
  });
  connect(m_previous, &QPushButton::clicked, this, [this] {
    StoreEntries();
    if (m_wizard.Previous(m_services.prompter))
      ShowCurrentPage();
    UpdateButtons();
  });

  // The first page is built here, so the stack, the buttons and m_wizard must all exist by now.
  ShowCurrentPage();
  UpdateButtons();
}

void JBMWizard::LoadText(QTextBrowser& browser, const std::string& file) const {
  // A missing text leaves the page without its explanation; the page still works.
  const std::optional<std::string> html =
      ReadWholeFile(std::filesystem::path(m_services.settings.GetBm_Wiz_RTF_Dir()) / file);
  // A missing file sets an empty text, so a page shown again does not keep the text of an earlier
  // preset.
  browser.setHtml(html ? ToQ(*html) : QString());
}

// Builds the widgets one description asks for and returns pointers to them. Qt's parent chain owns
// the widgets, so a Page can be copied freely. What a page lacks has to remain a null pointer,
// since StoreEntries, ShowCurrentPage and the accessors use these pointers to tell what is there.
JBMWizard::Page JBMWizard::MakePage(const WizardPage& look) {
  Page page;
  page.widget = new QWidget(m_stack);
  auto* layout = new QVBoxLayout(page.widget);
  layout->setContentsMargins(0, 0, 0, 0);
  page.text = new QTextBrowser(page.widget);
  page.text->setObjectName(QStringLiteral("pageText"));
  // A click on a link must not replace the explanation with the link's target.
  page.text->setOpenLinks(false);
  QPalette palette = page.text->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  page.text->setPalette(palette);
  layout->addWidget(page.text, 1);

  if (look.kind == WizardPage::Kind::Intro) {
    m_presetList = new QListWidget(page.widget);
    m_presetList->setObjectName(QStringLiteral("presets"));
    for (const ServerBookmark& preset : m_wizard.Presets())
      m_presetList->addItem(ToQ(preset.name));
    // The list starts with no preset chosen, and the signal is connected only afterwards, so
    // filling the list does not reach m_wizard.
    m_presetList->setCurrentRow(-1);
    // The choice goes to m_wizard at once; this page has no entry, so StoreEntries would not carry
    // it. Row -1 becomes nullopt, no preset.
    connect(m_presetList, &QListWidget::currentRowChanged, this, [this](int row) {
      m_wizard.SelectPreset(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    });
    layout->addWidget(m_presetList);
    return page;
  }
  // Such a page is text only. Its entry stays null, and StoreEntries skips it.
  if (look.kind != WizardPage::Kind::Entry || look.noEntry)
    return page;

  page.prompt = new QLabel(ToQ(look.prompt), page.widget);
  layout->addWidget(page.prompt);
  page.entry = new QLineEdit(page.widget);
  page.entry->setObjectName(QStringLiteral("entry"));
  if (look.serverChoice) {
    page.protocol = new QComboBox(page.widget);
    page.protocol->setObjectName(QStringLiteral("protocol"));
    FillProtocolChoice(*page.protocol);
    page.port = new QLineEdit(page.widget);
    page.port->setObjectName(QStringLiteral("port"));
    // The pattern takes digits only and also matches an empty field, so the port can be cleared.
    page.port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), page.port));
    page.port->setMaximumWidth(80);
    FollowProtocolPort(*page.protocol, *page.port);
    auto* row = new QHBoxLayout;
    row->addWidget(page.protocol);
    row->addWidget(page.entry, 1);
    row->addWidget(new QLabel(QStringLiteral("Port:"), page.widget));
    row->addWidget(page.port);
    layout->addLayout(row);
  } else {
    layout->addWidget(page.entry);
  }
  if (look.isPassword) {
    page.entry->setEchoMode(QLineEdit::Password);
    layout->addWidget(new QLabel(QStringLiteral("Confirm password :"), page.widget));
    page.confirmation = new QLineEdit(page.widget);
    page.confirmation->setObjectName(QStringLiteral("confirmation"));
    page.confirmation->setEchoMode(QLineEdit::Password);
    layout->addWidget(page.confirmation);
  }
  // The server page comes first on the manual path: its protocol decides whether a key may log in.
  auto server = m_pages.find(Key{BookmarkWizard::kManualMode, 3});
  // The server page is looked up under its key in m_pages, so it must have been built already;
  // without it this page offers the password alone. LoginChoice receives the protocol box itself,
  // not the protocol chosen at this moment, because this page is built only once.
  if (look.keyChoice && server != m_pages.end() && server->second.protocol) {
    page.login = new LoginChoice(*server->second.protocol, *page.entry, page.widget);
    // The confirmation can be filled in only while the password method is chosen. It is created in
    // the isPassword branch, so a page with keyChoice needs isPassword as well.
    connect(page.login->Button(LoginMethod::Password), &QRadioButton::toggled, page.confirmation,
            &QWidget::setEnabled);
    layout->addWidget(new QLabel(QStringLiteral("An SFTP server may be logged in to without a password:"), page.widget));
    layout->addWidget(page.login);
  }
  if (look.loginType) {
    // This page asks only for the login type.
    page.entry->hide();
    // The entry is hidden but must exist: StoreEntries returns early for a page without one, and
    // the login type would not be stored.
    page.normal = new QRadioButton(QStringLiteral("Normal"), page.widget);
    page.normal->setObjectName(QStringLiteral("normal"));
    auto* anonymous = new QRadioButton(QStringLiteral("Anonymous"), page.widget);
    // The group makes the two buttons exclude each other, so Normal being unchecked means
    // Anonymous and only Normal is kept in the Page.
    auto* group = new QButtonGroup(page.widget);
    group->addButton(page.normal);
    group->addButton(anonymous);
    page.normal->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(page.normal);
    row->addWidget(anonymous);
    row->addStretch();
    layout->addLayout(row);
  }
  return page;
}

JBMWizard::Page& JBMWizard::ShowCurrentPage() {
  // The first step has one page for all modes, with the key {0, 0}; a later one such as step 3 has
  // the key {mode, 3}. CurrentPageWidgets must form the key the same way, or it would not find the
  // page.
  const Key key{m_wizard.Step() == 0 ? 0 : m_wizard.Mode(), m_wizard.Step()};
  const WizardPage look = m_wizard.CurrentPage();
  auto it = m_pages.find(key);
  if (it == m_pages.end()) {
    Page page = MakePage(look);
    // Stored values are filled in only when the page is built. At later showings the widgets still
    // hold what the user typed, and it is not overwritten.
    if (page.entry) {
      if (const WizardEntry* entry = m_wizard.Entry(m_wizard.Mode(), m_wizard.Step())) {
        page.entry->setText(ToQ(entry->text));
        if (page.port)
          page.port->setText(ToQ(entry->port));
      }
    }
    m_stack->addWidget(page.widget);
    it = m_pages.emplace(key, page).first;
  }
  // The preset path's last text depends on the chosen preset, so it is read at each showing.
  LoadText(*it->second.text, look.textFile);
  m_stack->setCurrentWidget(it->second.widget);
  // Asked only after the page has become the current one, since widgets on a page behind it are
  // not visible. The hidden entry of the login type page gets no focus.
  if (it->second.entry && it->second.entry->isVisible())
    it->second.entry->setFocus();
  return it->second;
}

// Finds the page without building it, so the result is null until ShowCurrentPage has shown that
// step.
const JBMWizard::Page* JBMWizard::CurrentPageWidgets() const {
  const Key key{m_wizard.Step() == 0 ? 0 : m_wizard.Mode(), m_wizard.Step()};
  auto it = m_pages.find(key);
  return it == m_pages.end() ? nullptr : &it->second;
}

// This and the accessors below return null both when the page is not built and when it has no such
// widget.
QLineEdit* JBMWizard::CurrentEntry() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->entry : nullptr;
}
QLineEdit* JBMWizard::CurrentConfirmation() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->confirmation : nullptr;
}
QRadioButton* JBMWizard::CurrentNormalButton() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->normal : nullptr;
}
QComboBox* JBMWizard::CurrentProtocolBox() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->protocol : nullptr;
}
QLineEdit* JBMWizard::CurrentPortEdit() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->port : nullptr;
}
LoginChoice* JBMWizard::CurrentLoginChoice() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->login : nullptr;
}
QTextBrowser* JBMWizard::CurrentText() const {
  const Page* page = CurrentPageWidgets();
  return page ? page->text : nullptr;
}

void JBMWizard::StoreEntries() {
  // The page being left hands its entries to the wizard logic, which keeps them for OK.
  const Page* page = CurrentPageWidgets();
  WizardEntry* entry = m_wizard.CurrentEntry();
  // The introduction and text-only pages have nothing to hand over.
  if (!page || !page->entry || !entry)
    return;
  const std::string typed = FromQ(page->entry->text());
  // The chosen protocol travels inside the text, as nothing else here passes it to the entry.
  entry->text = page->protocol ? WithProtocol(*page->protocol, typed) : typed;
  // From here on a value is written only if the page has its widget; otherwise the entry keeps the
  // one it had.
  if (page->confirmation)
    entry->confirmation = FromQ(page->confirmation->text());
  if (page->normal)
    entry->normalLogin = page->normal->isChecked();
  if (page->port)
    entry->port = FromQ(page->port->text());
  if (page->login) {
    entry->method = page->login->Method();
    entry->keyFile = page->login->KeyFile();
  }
}

void JBMWizard::UpdateButtons() {
  m_ok->setEnabled(m_wizard.OkEnabled());
  m_previous->setEnabled(m_wizard.PreviousEnabled());
  m_next->setEnabled(m_wizard.NextEnabled());
}

// Replaces the dialog's own accept, so the window closes only when m_wizard agrees to the entries.
// After a refusal the page is shown anew from m_wizard's current step, so the view follows if that
// step has changed.
void JBMWizard::accept() {
  StoreEntries();
  if (m_wizard.Ok(m_nameTaken, m_cipher, m_services.prompter)) {
    QDialog::accept();
    return;
  }
  ShowCurrentPage();
  UpdateButtons();
}

// Gives nullopt when the wizard is cancelled. The success dialog edits the local record through a
// reference, so the record is returned only after that dialog has closed, and is returned however
// it was closed.
std::optional<ServerBookmark> RunBookmarkWizard(QWidget* parent, const PublishServices& services,
                                                const NameTakenFn& nameTaken, const ManualEditSaved& saved) {
  JBMWizard wizard(services, nameTaken, parent);
  if (wizard.exec() != QDialog::Accepted)
    return std::nullopt;
  ServerBookmark record = wizard.Result();
  JBMWizSuccess success(record, services, saved, parent);
  success.exec();
  return record;
}

} // namespace brimfold::ui
