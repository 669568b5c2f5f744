#include "FtpEventPump.h"

#include "publish/JFtpManager.h"

#include <QSocketNotifier>

#include <chrono>

namespace brimfold::ui {

FtpEventPump::FtpEventPump(JFtpManager& manager, QObject* parent) : QObject(parent), m_manager(manager) {
  FtpComponent* component = m_manager.Component();
  if (!component)
    return;
  m_notifier = new QSocketNotifier(component->EventFd(), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &FtpEventPump::Deliver);
}

void FtpEventPump::Deliver() {
  // The manager may show a modal prompt while it handles an event; its local
  // event loop must not deliver the next events into the middle of that one.
  m_notifier->setEnabled(false);
  m_manager.ProcessEvents(std::chrono::milliseconds(0));
  m_notifier->setEnabled(true);
}

} // namespace brimfold::ui
