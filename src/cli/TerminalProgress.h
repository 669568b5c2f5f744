#pragma once

#include "base/Progress.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace brimfold::cli {

// The progress display of the command-line tool: one line on standard error,
// redrawn in place, shown only when standard error is a terminal.
//
// One command runs many of the program's progress runs in a row, most of them a
// single internal step (loading the page, examining a placeholder). The line tells
// only what a user follows: a run of one step shows nothing; a run with a count of
// items (adding the photos, saving the page's files) is one stage under its first
// text, with a bar that only fills; a run whose total keeps changing (the server's
// queue) names each step without a bar, until the bytes of its files give one.
class TerminalProgress : public Progress {
public:
  TerminalProgress(std::ostream& err, bool shown);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Start(int steps, const std::string& text) override;
  void Step() override;
  void StepItem(int total, const std::string& text, const std::string& item) override;
  void End() override;
  void Transfer(const TransferStatus& status) override;
  // Takes the bar off the line so that a message can be written there.
  void Clear();

private:
  // What the run's figures measure.
  enum class Measure {
    Count, // the items of the run: the bar and the count follow them
    None,  // a queue (a total that grew, steps naming no item): they count nothing
  };

  void Draw();
  std::string Line() const;

  std::ostream& m_err;
  bool m_shown;
  std::string m_drawn; // the line on the terminal now, empty when none
  bool m_running = false;
  int m_total = 0;
  int m_done = 0;        // steps taken, the item in hand included
  bool m_inHand = false; // the last step named an item still being worked on
  Measure m_measure = Measure::Count;
  std::string m_text;
  std::string m_item;
  std::string m_transfer; // bytes, percent, speed and time left of the running transfer
  int m_filesDone = 0;
  int m_fileCount = 0;
  std::int64_t m_bytesDone = 0;
  std::int64_t m_bytesTotal = 0;
};

} // namespace brimfold::cli
