#pragma once

#include <string>

namespace brimfold {

// The one progress display of the program. A run is either Start, Step... End,
// or StepItem once per item (it starts or widens the run itself), then End.
class Progress {
public:
  virtual ~Progress() = default;
  // Begins a run of `steps` steps showing `text`; a count of 0 or less starts nothing.
  virtual void Start(int steps, const std::string& text) = 0;
  virtual void Step() = 0;
  // Starts a run when none is shown, widens it when `total` is larger, then shows
  // `text` with `item` and advances one step.
  virtual void StepItem(int total, const std::string& text, const std::string& item) = 0;
  virtual void End() = 0;
};

} // namespace brimfold
