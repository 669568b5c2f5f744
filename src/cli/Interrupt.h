#pragma once

#include <csignal>

namespace brimfold::cli {

// While it lives, Ctrl+C (SIGINT) asks the running command to stop instead of
// ending the tool at once, so that the server work can be stopped cleanly (a
// file half sent is removed). A second Ctrl+C ends the tool as usual.
class InterruptWatch {
public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool Requested() const;

private:
  struct sigaction m_previous{};
};

// The exit status of a command stopped by Ctrl+C (128 + SIGINT, as shells report it).
inline constexpr int kInterrupted = 130;

} // namespace brimfold::cli
