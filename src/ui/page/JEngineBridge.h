#pragma once

#include <QObject>
#include <QVariantMap>

namespace brimfold::ui {

// The object the editor script sees over the web channel. It only carries
// messages; the page view gives them meaning. Every message names the load of
// the page that sent it: a message of any load but the one the view shows now
// (a page the view has already left) is dropped here.
class JEngineBridge : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The load whose messages are passed on from now on.
  void SetLoad(int load) { m_load = load; }
  int Load() const { return m_load; }

signals:
  // To the script of load `load`: run request `name` once the page has handled
  // barrier number `barrier` (see JHtmlView::Send), and reply with the same id.
  void request(int load, int id, const QString& name, const QVariantMap& args, int barrier);

  // From the script of the current load, for the page view.
  void Ready(const QVariantMap& snapshot);
  void Replied(int id, const QVariant& result);
  void Edited(const QVariantMap& snapshot);
  void Guarded(const QVariantMap& guard);
  void StatesChanged(const QVariantMap& states);
  void ElementEvent(const QString& kind, const QVariantMap& args);
  void DeleteKeyReleased();
  void Painted();

public slots:
  void ready(int load, const QVariantMap& snapshot) {
    if (load == m_load)
      emit Ready(snapshot);
  }
  void reply(int load, int id, const QVariant& result) {
    if (load == m_load)
      emit Replied(id, result);
  }
  void edited(int load, const QVariantMap& snapshot) {
    if (load == m_load)
      emit Edited(snapshot);
  }
  void guard(int load, const QVariantMap& guard) {
    if (load == m_load)
      emit Guarded(guard);
  }
  void commandStates(int load, const QVariantMap& states) {
    if (load == m_load)
      emit StatesChanged(states);
  }
  void elementEvent(int load, const QString& kind, const QVariantMap& args) {
    if (load == m_load)
      emit ElementEvent(kind, args);
  }
  void deleteKeyReleased(int load) {
    if (load == m_load)
      emit DeleteKeyReleased();
  }
  void painted(int load) {
    if (load == m_load)
      emit Painted();
  }

private:
  int m_load = 0;
};

} // namespace brimfold::ui
