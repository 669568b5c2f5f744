#include "TerminalProgress.h"

#include "TerminalText.h"

#include "base/TransferText.h"

#include <algorithm>
#include <ostream>

namespace brimfold::cli {
namespace {
constexpr int kBarWidth = 24;
constexpr std::size_t kLineWidth = 79;

} // namespace

TerminalProgress::TerminalProgress(std::ostream& err, bool shown) : m_err(err), m_shown(shown) {}

// A line left standing after the tool ends would claim a stage it never finished.
TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::Start(int steps, const std::string& text) {
  if (steps <= 0)
    return;
  m_running = true;
  m_total = steps;
  m_done = 0;
  m_inHand = false;
  m_measure = Measure::Count;
  m_text = text;
  m_item.clear();
  Draw();
}

void TerminalProgress::Step() {
  if (!m_running)
    return;
  m_done = std::min(m_done + 1, m_total);
  m_inHand = false;
  Draw();
}

void TerminalProgress::StepItem(int total, const std::string& text, const std::string& item) {
  // A step that names no item (connecting to a server) is a command of a queue, and
  // a total that grows is a queue's length: neither counts the run's items.
  const bool named = !item.empty() && item != " ";
  if (!m_running) {
    m_running = true;
    m_done = 0;
    m_total = total;
    m_measure = named ? Measure::Count : Measure::None;
    m_text = text;
  } else if (total > m_total || !named) {
    m_measure = Measure::None;
  }
  if (m_measure == Measure::None) {
    m_total = total;
    m_text = text;
  }
  m_item = item;
  m_done = std::min(m_done + 1, std::max(m_total, 1));
  m_inHand = true;
  // The figures shown were of the last item's transfer; this one's come with its first
  // report. Among files that travel, the next item is the next file.
  m_transfer.clear();
  if (m_fileCount > 0)
    m_filesDone = std::min(m_filesDone + 1, m_fileCount);
  Draw();
}

void TerminalProgress::Transfer(const TransferStatus& status) {
  m_transfer = DescribeTransfer(status);
  m_bytesDone = status.allDone;
  m_bytesTotal = status.allTotal;
  m_filesDone = status.filesDone;
  m_fileCount = status.fileCount;
  m_item = status.fileName;
  if (!m_running) {
    m_running = true;
    m_text = "Sending";
  }
  Draw();
}

void TerminalProgress::End() {
  Clear();
  m_transfer.clear();
  m_bytesDone = 0;
  m_bytesTotal = 0;
  m_filesDone = 0;
  m_fileCount = 0;
  m_running = false;
  m_total = 0;
  m_done = 0;
  m_measure = Measure::Count;
}

void TerminalProgress::Clear() {
  if (!m_drawn.empty())
    m_err << "\r\033[K" << std::flush;
  m_drawn.clear();
}

std::string TerminalProgress::Line() const {
  // Once files travel the bar follows the bytes of them all and the count is of the
  // files; the steps (server commands and files alike) are no count of either.
  const bool bytes = m_bytesTotal > 0;
  // A run of one step is the program's own business (loading the page, say); a queue
  // down to its last command still names it.
  if (!bytes && m_measure != Measure::None && m_total <= 1)
    return {};
  std::string line;
  if (bytes || m_measure == Measure::Count) {
    // The item named is in hand: the bar holds the items before it, so a stage whose
    // last item fails never showed as complete.
    const int finished = m_inHand ? m_done - 1 : m_done;
    const int filled = bytes ? static_cast<int>(kBarWidth * std::min(m_bytesDone, m_bytesTotal) / m_bytesTotal)
                             : kBarWidth * finished / m_total;
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
    if (bytes && m_fileCount > 0)
      line += std::to_string(std::min(m_filesDone + 1, m_fileCount)) + "/" + std::to_string(m_fileCount) + " ";
    else if (!bytes)
      line += std::to_string(m_done) + "/" + std::to_string(m_total) + " ";
  }
  line += m_text;
  // The figures, of all the files, come before the name, which the line width may cut.
  if (!m_transfer.empty())
    line += " " + m_transfer + " in all,";
  if (!m_item.empty() && m_item != " ")
    line += " " + TerminalSafe(m_item);
  if (line.size() > kLineWidth)
    line.resize(kLineWidth);
  return line;
}

void TerminalProgress::Draw() {
  if (!m_shown || !m_running)
    return;
  // A step that changes nothing the line shows (a server command after the one it
  // names) is not drawn again.
  std::string line = Line();
  if (line == m_drawn)
    return;
  if (line.empty()) {
    Clear();
    return;
  }
  m_err << "\r\033[K" << line << std::flush;
  m_drawn = std::move(line);
}

} // namespace brimfold::cli
