#pragma once

#include <QObject>

class QSocketNotifier;

namespace brimfold {
class JFtpManager;
}

namespace brimfold::ui {

// Delivers the FTP component's events to the manager from the Qt event loop:
// a notifier watches the component's event descriptor, so the interface never
// waits for the server. Create it beside the manager; it must not outlive it.
class FtpEventPump : public QObject {
  Q_OBJECT
public:
  FtpEventPump(JFtpManager& manager, QObject* parent = nullptr);

private:
  void Deliver();

  JFtpManager& m_manager;
  QSocketNotifier* m_notifier = nullptr;
};

} // namespace brimfold::ui
