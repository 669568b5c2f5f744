#pragma once

#include "base/Progress.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace brimfold::cli {

// The progress display of the command-line tool: one line on standard error,
// redrawn in place, shown only when standard error is a terminal.
class TerminalProgress : public Progress {
public:
  TerminalProgress(std::ostream& err, bool shown);

  void Start(int steps, const std::string& text) override;
  void Step() override;
  void StepItem(int total, const std::string& text, const std::string& item) override;
  void End() override;
  void Transfer(const TransferStatus& status) override;
  // Takes the bar off the line so that a message can be written there.
  void Clear();

private:
  void Draw();

  std::ostream& m_err;
  bool m_shown;
  bool m_drawn = false;
  bool m_running = false;
  int m_total = 0;
  int m_done = 0;
  bool m_widened = false; // the run's total grew after its first step: its count is no count
  std::string m_text;
  std::string m_item;
  std::string m_transfer; // bytes, percent, speed and time left of the running transfer
  int m_filesDone = 0;
  int m_fileCount = 0;
  std::int64_t m_bytesDone = 0;
  std::int64_t m_bytesTotal = 0;
};

} // namespace brimfold::cli
