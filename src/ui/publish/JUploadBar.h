#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

class QToolButton;

namespace brimfold::ui {

// The task pane's bar for "Upload to web": Connect, Stop and Disconnect for work
// in the browser view, and Quick post. The arrows beside Connect and Quick post
// ask for the bookmark menu (command bases 2036 and 2178) at their lower-left
// corner; the owner shows it and routes its commands.
class JUploadBar : public QWidget {
  Q_OBJECT
public:
  explicit JUploadBar(QWidget* parent = nullptr);

  // What Quick post does; without one the button does nothing.
  void SetQuickPostAction(std::function<void()> action) { m_quickPost = std::move(action); }

  // All six buttons (the task pane's enabling of its controls); Stop and
  // Disconnect still only when there is something to stop or a connection.
  void EnableAll(bool on);
  // Disconnect follows the connection.
  void EnableRemoteControls(bool on);
  // Stop follows the server work: enabled only while something runs or waits.
  void SetBusy(bool busy);

  QToolButton* ConnectButton() const { return m_connect; }
  QToolButton* StopButton() const { return m_stop; }
  QToolButton* DisconnectButton() const { return m_disconnect; }
  QToolButton* QuickPostButton() const { return m_quickPostButton; }
  QToolButton* ConnectArrow() const { return m_connectArrow; }
  QToolButton* QuickPostArrow() const { return m_quickPostArrow; }

signals:
  void ConnectRequested();
  void StopRequested();
  void DisconnectRequested();
  void BookmarkMenuRequested(int base, QPoint globalPos);

private:
  bool m_enabled = true;
  bool m_connected = false;
  bool m_busy = false;
  QToolButton* m_connect;
  QToolButton* m_connectArrow;
  QToolButton* m_stop;
  QToolButton* m_disconnect;
  QToolButton* m_quickPostButton;
  QToolButton* m_quickPostArrow;
  std::function<void()> m_quickPost;
};

} // namespace brimfold::ui
