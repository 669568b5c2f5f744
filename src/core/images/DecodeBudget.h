#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brimfold {

// The memory that picture decodes may hold at once, shared by every thread that
// decodes (the render pool and the calling thread): a counting semaphore of bytes.
// A decode reserves what it will hold before it starts and waits while others hold
// the rest; one that alone needs more than the whole budget is refused.
class DecodeBudget {
public:
  explicit DecodeBudget(std::uint64_t bytes) : m_total(bytes), m_free(bytes) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Bytes held until it is destroyed.
  class Grant {
  public:
    Grant(Grant&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
    Grant& operator=(Grant&&) = delete;
    Grant(const Grant&) = delete;
    Grant& operator=(const Grant&) = delete;
    ~Grant();

  private:
    friend class DecodeBudget;
    Grant(DecodeBudget& budget, std::uint64_t bytes) : m_budget(&budget), m_bytes(bytes) {}
    DecodeBudget* m_budget;
    std::uint64_t m_bytes;
  };

  // Waits until `bytes` are free and holds them. Throws std::bad_alloc when `bytes`
  // exceed the whole budget: such a picture is refused as too large.
  [[nodiscard]] Grant Reserve(std::uint64_t bytes);
  std::uint64_t Total() const { return m_total; }

private:
  void Release(std::uint64_t bytes);

  const std::uint64_t m_total;
  std::uint64_t m_free;
  std::mutex m_mutex;
  std::condition_variable m_freed;
};

// The budget of the program's image manager: room for one picture of the largest
// size a decoder accepts (kMaxImagePixels RGB pixels) and then some, never the
// several gigabytes of a few such pictures decoded at once.
inline constexpr std::uint64_t kDecodeBudgetBytes = 768ull * 1024 * 1024;

// The process's one budget of kDecodeBudgetBytes: the image manager's copies and the
// picture lists' thumbnails decode under it together.
DecodeBudget& ProcessDecodeBudget();

} // namespace brimfold
