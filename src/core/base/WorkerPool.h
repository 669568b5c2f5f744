#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace brimfold {

// A fixed set of worker threads that run pure jobs (they share nothing with the
// caller but their arguments and result). Jobs start in submission order. The
// destructor drops jobs not yet started and waits for running ones.
class JWorkerPool {
public:
  // 0 threads means one per processor the process may use (UsableCpuCount).
  explicit JWorkerPool(unsigned threads = 0);
  ~JWorkerPool();
  JWorkerPool(const JWorkerPool&) = delete;
  JWorkerPool& operator=(const JWorkerPool&) = delete;

  template <class Job>
  auto Submit(Job job) -> std::future<decltype(job())> {
    using Result = decltype(job());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    auto future = task->get_future();
    Enqueue([task] { (*task)(); });
    return future;
  }

  // Runs job(0) to job(count - 1) on the workers and on the calling thread, which
  // takes its share rather than idle, and returns when every one has run. The jobs
  // must not throw.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& job);

  unsigned ThreadCount() const { return static_cast<unsigned>(m_threads.size()); }

private:
  void Enqueue(std::function<void()> job);
  void Work(std::stop_token stop);

  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::jthread> m_threads; // last: stopped and joined first
};

} // namespace brimfold
