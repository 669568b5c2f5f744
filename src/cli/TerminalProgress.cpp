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

void TerminalProgress::Start(int steps, const std::string& text) {
  if (steps <= 0)
    return;
  m_running = true;
  m_total = steps;
  m_done = 0;
  m_widened = false;
  m_text = text;
  m_item.clear();
  Draw();
}

void TerminalProgress::Step() {
  if (!m_running)
    return;
  m_done = std::min(m_done + 1, m_total);
  Draw();
}

void TerminalProgress::StepItem(int total, const std::string& text, const std::string& item) {
  if (!m_running) {
    m_running = true;
    m_done = 0;
    m_widened = false;
  }
  m_widened = m_widened || (m_done > 0 && total > m_total);
  m_total = std::max(m_total, total);
  m_text = text;
  m_item = item;
  m_done = std::min(m_done + 1, std::max(m_total, 1));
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
}

void TerminalProgress::Clear() {
  if (m_drawn)
    m_err << "\r\033[K" << std::flush;
  m_drawn = false;
}

void TerminalProgress::Draw() {
  if (!m_shown || !m_running)
    return;
  int total = std::max(m_total, 1);
  // Once files travel the bar follows the bytes of them all and the count is of the
  // files; the steps (server commands and files alike) are no count of either.
  const bool bytes = m_bytesTotal > 0;
  int filled = bytes ? static_cast<int>(kBarWidth * std::min(m_bytesDone, m_bytesTotal) / m_bytesTotal)
                     : kBarWidth * m_done / total;
  std::string count;
  if (bytes && m_fileCount > 0)
    count = std::to_string(std::min(m_filesDone + 1, m_fileCount)) + "/" + std::to_string(m_fileCount) + " ";
  else if (!bytes && !m_widened)
    count = std::to_string(m_done) + "/" + std::to_string(total) + " ";
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " + count + m_text;
  // The figures, of all the files, come before the name, which the line width may cut.
  if (!m_transfer.empty())
    line += " " + m_transfer + " in all,";
  if (!m_item.empty() && m_item != " ")
    line += " " + TerminalSafe(m_item);
  if (line.size() > kLineWidth)
    line.resize(kLineWidth);
  m_err << "\r\033[K" << line << std::flush;
  m_drawn = true;
}

} // namespace brimfold::cli
