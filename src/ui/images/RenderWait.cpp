/*
 * Polls the image manager from a 30 ms timer and runs a stored callback once the count of pending
 * renders is zero. That callback doubles as the waiting flag; both ways out of a wait, completion
 * and Drop, go through Finish, which undoes the timer, cursor and progress window together.
 */
#include "RenderWait.h"

#include "base/Progress.h"
#include "images/ImageManager.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <utility>

namespace brimfold::ui {

RenderWait::RenderWait(JImageManager& images, Progress& progress, QObject* parent)
    : QObject(parent), m_images(images), m_progress(progress), m_timer(new QTimer(this)) {
  m_timer->setInterval(30);
  connect(m_timer, &QTimer::timeout, this, [this] { Check(); });
}

RenderWait::~RenderWait() { Drop(); }

void RenderWait::Then(int total, std::string title, std::function<void()> then) {
  if (!m_then && m_images.RendersPending() == 0) {
    then();
    return;
  }
  if (!m_then) {
    // The busy cursor, not the wait cursor: the window still takes clicks (Cancel, a newer change).
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_timer->start();
  }
  m_then = std::move(then);
  m_counted = 0;
  m_total = total;
  m_title = std::move(title);
  // The window that shows stays up and counts the newer wait's renders from the start.
  if (m_progressShown) {
    m_progressShown = m_total > 0;
    if (m_progressShown)
      m_progress.Start(m_total, m_title);
    else
      m_progress.End();
  }
}

void RenderWait::Drop() {
  if (!m_then)
    return;
  m_then = {};
  Finish();
}

void RenderWait::Check() {
  const int pending = static_cast<int>(m_images.RendersPending());
  if (pending > 0) {
    if (!m_progressShown && m_total > 0) {
      m_progressShown = true;
      m_progress.Start(m_total, m_title);
    }
    // Catches up to total minus pending: with a total of 10 and 4 pending, the count runs to 6.
    for (; m_progressShown && m_counted < m_total - pending; ++m_counted)
      m_progress.Step();
    return;
  }
  // The callback is taken out and the wait closed before it runs, so it may call Then and start a
  // new wait.
  std::function<void()> then = std::exchange(m_then, {});
  Finish();
  then();
}

void RenderWait::Finish() {
  m_timer->stop();
  if (m_progressShown)
    m_progress.End();
  m_progressShown = false;
  QApplication::restoreOverrideCursor();
}

} // namespace brimfold::ui
