/*
 * The handler sets a flag for Requested to poll and restores the default action; the destructor
 * puts back the action found at the start.
 */
#include "Interrupt.h"

namespace brimfold::cli {
namespace {

volatile std::sig_atomic_t g_requested = 0;

void OnInterrupt(int) {
  g_requested = 1;
  std::signal(SIGINT, SIG_DFL);
}

} // namespace

InterruptWatch::InterruptWatch() {
  // Forgets an interrupt that an earlier watch saw.
  g_requested = 0;
  struct sigaction action{};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &m_previous);
}

InterruptWatch::~InterruptWatch() { sigaction(SIGINT, &m_previous, nullptr); }

bool InterruptWatch::Requested() const { return g_requested != 0; }

} // namespace brimfold::cli
