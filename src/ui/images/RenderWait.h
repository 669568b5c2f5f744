#pragma once

#include <QObject>

#include <functional>
#include <string>

class QTimer;

namespace brimfold {
class JImageManager;
class Progress;
} // namespace brimfold

namespace brimfold::ui {

// Waits, with the event loop running, for the copies the image manager renders ahead
// on its workers, then runs what was waiting for them on the UI thread. Meanwhile the
// busy cursor shows; a wait longer than a moment shows the progress window, counting
// the renders as they finish.
class RenderWait : public QObject {
public:
  RenderWait(JImageManager& images, Progress& progress, QObject* parent = nullptr);
  ~RenderWait() override;

  // Runs `then` once no render is pending: at once when none is. A call while an
  // earlier one waits takes its place; the earlier `then` never runs. Without a total
  // the wait shows no progress of its own.
  void Then(int total, std::string title, std::function<void()> then);
  // Forgets what waits, without running it.
  void Drop();
  bool Waiting() const { return static_cast<bool>(m_then); }

private:
  void Check();
  void Finish();

  JImageManager& m_images;
  Progress& m_progress;
  QTimer* m_timer;
  std::function<void()> m_then;
  std::string m_title;
  int m_total = 0;
  int m_counted = 0;
  bool m_progressShown = false;
};

} // namespace brimfold::ui
