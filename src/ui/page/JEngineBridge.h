#pragma once

#include <QObject>
#include <QVariantMap>

namespace brimfold::ui {

// The object the editor script sees over the web channel. It only carries
// messages; the page view gives them meaning.
class JEngineBridge : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

signals:
  // To the script: run request `name` and reply with the same id.
  void request(int id, const QString& name, const QVariantMap& args);

  // From the script, for the page view.
  void Ready(const QVariantMap& snapshot);
  void Replied(int id, const QVariant& result);
  void Edited(const QVariantMap& snapshot);
  void Guarded(const QVariantMap& guard);
  void StatesChanged(const QVariantMap& states);
  void ElementEvent(const QString& kind, const QVariantMap& args);
  void DeleteKeyReleased();
  void Painted();

public slots:
  void ready(const QVariantMap& snapshot) { emit Ready(snapshot); }
  void reply(int id, const QVariant& result) { emit Replied(id, result); }
  void edited(const QVariantMap& snapshot) { emit Edited(snapshot); }
  void guard(const QVariantMap& guard) { emit Guarded(guard); }
  void commandStates(const QVariantMap& states) { emit StatesChanged(states); }
  void elementEvent(const QString& kind, const QVariantMap& args) { emit ElementEvent(kind, args); }
  void deleteKeyReleased() { emit DeleteKeyReleased(); }
  void painted() { emit Painted(); }
};

} // namespace brimfold::ui
