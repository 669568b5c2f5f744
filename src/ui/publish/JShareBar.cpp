/*
 * Offers the published page's address and its auction version from two buttons, with a warning
 * beside them. The bar keeps no page of its own: each command asks the target source once and uses
 * that one answer for the warning and the action alike. The warning is also refreshed whenever the
 * bar is shown.
 */
#include "JShareBar.h"

#include "ClipboardText.h"
#include "HttpsWarning.h"

#include "base/Prompter.h"
#include "publish/Sharing.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace brimfold::ui {

namespace {

// The parent owns the button and deletes it. Texts must be Latin-1, and `icon` is the bare file
// name that completes the resource path.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* icon, const char* tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(text));
  button->setIcon(QIcon(QStringLiteral(":/brimfold/icons/%1.svg").arg(QLatin1String(icon))));
  button->setIconSize(QSize(20, 20));
  button->setToolTip(QString::fromLatin1(tip));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setMinimumHeight(30);
  return button;
}

} // namespace

// The prompter is kept by reference, so it must outlive the bar.
JShareBar::JShareBar(Prompter& prompter, TargetSource source, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_source(std::move(source)),
      m_address(MakeButton(this, "pageAddress", "Get page address", "share",
                           "Puts web address onto the clipboard for pasting into other programs")),
      m_auction(MakeButton(this, "auction", "Auction", "copy",
                           "Puts auction version of web page on clipboard for pasting into online auctions")),
      m_window(new JAuctionWindow(prompter, this)), m_warning(new HttpsWarning(this)) {
  setObjectName(QStringLiteral("JShareBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Level with the file bar beside it, at the foot of the pane.
  layout->addWidget(m_address, 0, Qt::AlignBottom);
  layout->addWidget(m_auction, 0, Qt::AlignBottom);
  // While visible, the warning takes the spare width through its stretch factor of 1. When it is
  // hidden the layout skips it, and the trailing stretch keeps the buttons at the left.
  layout->addWidget(m_warning, 1, Qt::AlignBottom);
  layout->addStretch();
  connect(m_address, &QToolButton::clicked, this, &JShareBar::GetPageAddress);
  connect(m_auction, &QToolButton::clicked, this, &JShareBar::OpenAuctionWindow);
}

void JShareBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The bar shows when the user turns to the published page.
  UpdateWarning();
}

void JShareBar::UpdateWarning() { m_warning->Update(m_source().uploadAddress); }

void JShareBar::EnableAll(bool on) {
  m_address->setEnabled(on);
  m_auction->setEnabled(on);
}

void JShareBar::GetPageAddress() {
  const JAuctionWindow::Target target = m_source();
  // The qualified name is needed: inside this method the plain name would find the method itself.
  std::optional<std::string> address = brimfold::GetPageAddress(target.uploadAddress, target.location, m_prompter);
  m_warning->Update(target.uploadAddress);
  if (!address)
    return;
  if (PutTextOnClipboard(*address))
    m_prompter.Message(PageAddressCopiedText(), MessageIcon::Information);
  else
    m_prompter.Message("Error: Unable to put web address on the clipboard.", MessageIcon::Error);
}

void JShareBar::OpenAuctionWindow() {
  JAuctionWindow::Target target = m_source();
  m_warning->Update(target.uploadAddress);
  // The address check runs first, so it can use the prompter even when there is no page. A null
  // page then ends the command silently.
  if (!CanOpenAuctionWindow(target.uploadAddress, m_prompter) || !target.page)
    return;
  // The target is given away here, so the warning and the checks must read it earlier. The same
  // window object serves each opening, and exec blocks until it closes.
  m_window->Open(std::move(target));
  m_window->exec();
}

} // namespace brimfold::ui
