/*
 * Workers sleep on a condition variable, take jobs from the front of a mutex-guarded queue and run
 * them until the destructor empties it and stops them.
 */
#include "images/RenderPool.h"

#include <algorithm>

namespace brimfold {

JRenderPool::JRenderPool(unsigned threads) {
  if (threads == 0)
    threads = std::max(1u, std::thread::hardware_concurrency());
  m_threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    m_threads.emplace_back([this](std::stop_token stop) { Work(stop); });
}

JRenderPool::~JRenderPool() {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.clear(); // their futures report a broken promise
  }
  // Every thread is asked to stop before the first join.
  for (auto& thread : m_threads)
    thread.request_stop();
  m_threads.clear(); // joins
}

void JRenderPool::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void JRenderPool::Work(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      // False only when stopping with an empty queue; queued jobs would still run.
      if (!m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); }))
        return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Run unlocked, so other workers can take jobs meanwhile.
    job();
  }
}

} // namespace brimfold
