/*
 * Keeps a count of free bytes under a mutex and lets a decoding thread wait until its request
 * fits; destroying the Grant returns the bytes.
 */
#include "images/DecodeBudget.h"

#include <new>

namespace brimfold {

DecodeBudget::Grant::~Grant() {
  if (m_budget)
    m_budget->Release(m_bytes);
}

DecodeBudget::Grant DecodeBudget::Reserve(std::uint64_t bytes) {
  if (bytes > m_total)
    throw std::bad_alloc();
  std::unique_lock lock(m_mutex);
  m_freed.wait(lock, [&] { return m_free >= bytes; });
  m_free -= bytes;
  return Grant(*this, bytes);
}

void DecodeBudget::Release(std::uint64_t bytes) {
  {
    std::lock_guard lock(m_mutex);
    m_free += bytes;
  }
  // Waiters ask for different amounts, so all of them check again.
  m_freed.notify_all();
}

DecodeBudget& ProcessDecodeBudget() {
  static DecodeBudget budget(kDecodeBudgetBytes);
  return budget;
}

} // namespace brimfold
