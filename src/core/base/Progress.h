#pragma once

#include <cstdint>
#include <string>

namespace brimfold {

// Where a file transfer stands: the current file and the whole batch it belongs to.
struct TransferStatus {
  std::string fileName;
  std::int64_t fileDone = 0;
  std::int64_t fileTotal = 0; // 0 when unknown
  std::int64_t allDone = 0;
  std::int64_t allTotal = 0;  // 0 when unknown
  double bytesPerSecond = 0;
  double secondsLeft = -1;    // below 0 when unknown
  int filesDone = 0;          // of the files of the run, before this one
  int fileCount = 0;          // 0 when unknown
};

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
  // Bytes of a running transfer, several times a second; displays without a
  // byte view ignore it.
  virtual void Transfer(const TransferStatus&) {}
};

} // namespace brimfold
