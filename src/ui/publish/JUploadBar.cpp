/*
 * Builds a row of buttons and turns clicks into signals, without doing any server work itself. The
 * owner reports state back through EnableAll, EnableRemoteControls and SetBusy. Each of these
 * stores its flag and recomputes the buttons that depend on it, so the calls may come in any
 * order. Quick post is the exception to the signals: it runs a stored action.
 */
#include "JUploadBar.h"

#include "publish/BookmarkMenu.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace brimfold::ui {

namespace {

// A button without text shows its icon alone; one with text shows the icon beside it.
QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap icon,
                        const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(false);
  button->setMinimumHeight(28);
  return button;
}

// The arrow type makes the button draw an arrow in place of the icon that MakeButton set.
QToolButton* MakeArrow(QWidget* parent, const QString& name) {
  auto* arrow = MakeButton(parent, name, QString(), QStyle::SP_ArrowDown,
                           QStringLiteral("Create or edit server bookmark"));
  arrow->setArrowType(Qt::DownArrow);
  return arrow;
}

} // namespace

JUploadBar::JUploadBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("JUploadBar"));
  auto* group = new QGroupBox(QStringLiteral("Manage your web space"), this);
  m_connect = MakeButton(group, QStringLiteral("connect"), QStringLiteral("Connect"), QStyle::SP_DriveNetIcon,
                         QStringLiteral("Connect to web server"));
  m_connectArrow = MakeArrow(group, QStringLiteral("connectArrow"));
  m_stop = MakeButton(group, QStringLiteral("stop"), QStringLiteral("Stop"), QStyle::SP_BrowserStop,
                      QStringLiteral("Stop current operation"));
  m_disconnect = MakeButton(group, QStringLiteral("disconnect"), QStringLiteral("Disconnect"),
                            QStyle::SP_DialogCloseButton, QStringLiteral("Disconnect from web space"));
  m_quickPostButton = MakeButton(this, QStringLiteral("quickPost"), QStringLiteral("Quick post"),
                                 QStyle::SP_ArrowUp, QStringLiteral("Transfer web page to web space"));
  m_quickPostArrow = MakeArrow(this, QStringLiteral("quickPostArrow"));

  // One row: the task pane gives its bars the height of one row of buttons.
  auto* manage = new QHBoxLayout(group);
  manage->setContentsMargins(6, 2, 6, 4);
  manage->setSpacing(0);
  manage->addWidget(m_connect);
  manage->addWidget(m_connectArrow);
  manage->addSpacing(6);
  manage->addWidget(m_stop);
  manage->addSpacing(6);
  manage->addWidget(m_disconnect);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(group);
  layout->addSpacing(10);
  layout->addWidget(m_quickPostButton, 0, Qt::AlignBottom);
  layout->addWidget(m_quickPostArrow, 0, Qt::AlignBottom);
  layout->addStretch();

  // Both calls need the buttons to exist already. They start Stop and Disconnect disabled, while
  // the other four buttons stay enabled.
  EnableRemoteControls(false);
  SetBusy(false);

  connect(m_connect, &QToolButton::clicked, this, &JUploadBar::ConnectRequested);
  connect(m_stop, &QToolButton::clicked, this, &JUploadBar::StopRequested);
  connect(m_disconnect, &QToolButton::clicked, this, &JUploadBar::DisconnectRequested);
  // The action is looked up at each click, so it may be set or replaced after the bar was built.
  connect(m_quickPostButton, &QToolButton::clicked, this, [this] {
    if (m_quickPost)
      m_quickPost();
  });
  connect(m_connectArrow, &QToolButton::clicked, this, [this] {
    // The base tells the owner which arrow asked, and so which range of commands the menu should
    // use.
    emit BookmarkMenuRequested(kConnectBookmarkBase, m_connectArrow->mapToGlobal(m_connectArrow->rect().bottomLeft()));
  });
  connect(m_quickPostArrow, &QToolButton::clicked, this, [this] {
    emit BookmarkMenuRequested(kQuickPostBookmarkBase,
                               m_quickPostArrow->mapToGlobal(m_quickPostArrow->rect().bottomLeft()));
  });
}

// Stop and Disconnect need the bar's flag and their own. After EnableAll(false), SetBusy(true)
// leaves Stop grey but is remembered, so the next EnableAll(true) enables Stop.
void JUploadBar::EnableAll(bool on) {
  m_enabled = on;
  for (QToolButton* button : {m_connect, m_connectArrow, m_quickPostButton, m_quickPostArrow})
    button->setEnabled(on);
  m_stop->setEnabled(on && m_busy);
  m_disconnect->setEnabled(on && m_connected);
}

// The flag is stored even while the bar is disabled, for EnableAll to use later.
void JUploadBar::EnableRemoteControls(bool on) {
  m_connected = on;
  m_disconnect->setEnabled(m_enabled && on);
}

void JUploadBar::SetBusy(bool busy) {
  m_busy = busy;
  m_stop->setEnabled(m_enabled && busy);
}

} // namespace brimfold::ui
