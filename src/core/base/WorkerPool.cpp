/*
 * Runs queued jobs on a fixed set of threads. Enqueue puts a job at the back of m_jobs and wakes
 * one thread; each thread sits in Work, taking jobs from the front. m_mutex guards the queue and
 * is released before a job runs, so a job can queue further jobs. ForEach shares out indices over
 * the same queue, with the caller as one more worker.
 */
#include "base/WorkerPool.h"

#include "base/CpuCount.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace brimfold {

JWorkerPool::JWorkerPool(unsigned threads) {
  if (threads == 0)
    threads = UsableCpuCount();
  m_threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    m_threads.emplace_back([this](std::stop_token stop) { Work(stop); });
}

JWorkerPool::~JWorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.clear(); // their futures report a broken promise
  }
  for (auto& thread : m_threads)
    thread.request_stop();
  m_threads.clear(); // joins
}

void JWorkerPool::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void JWorkerPool::Work(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      // False means a stop was asked for while the queue was empty; with jobs left the wait
      // returns true even after a stop.
      if (!m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); }))
        return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
  }
}

void JWorkerPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& job) {
  struct Shared {
    const std::function<void(std::size_t)>* job;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex mutex;
    std::condition_variable finished;
  };
  auto shared = std::make_shared<Shared>();
  shared->job = &job;
  shared->count = count;
  // A helper that starts after every index is taken touches nothing but `shared`.
  auto takeTurns = [shared] {
    std::size_t ran = 0;
    for (std::size_t i = shared->next++; i < shared->count; i = shared->next++, ++ran)
      (*shared->job)(i);
    if (ran == 0)
      return;
    std::lock_guard lock(shared->mutex);
    shared->done += ran;
    if (shared->done == shared->count)
      shared->finished.notify_all();
  };
  // The caller takes part too, so a count of 5 needs at most 4 helpers, and a ForEach made inside
  // a job still ends when every worker is busy.
  const std::size_t helpers = std::min<std::size_t>(m_threads.size(), count > 0 ? count - 1 : 0);
  for (std::size_t i = 0; i < helpers; ++i)
    Enqueue(takeTurns);
  takeTurns();
  std::unique_lock lock(shared->mutex);
  shared->finished.wait(lock, [&] { return shared->done == shared->count; });
}

} // namespace brimfold
