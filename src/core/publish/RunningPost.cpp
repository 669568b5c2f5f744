#include "publish/RunningPost.h"

#include <algorithm>

namespace brimfold {

RunningPost::RunningPost(Target target, const PostPlan& plan)
    : m_target(std::move(target)), m_files(plan.files), m_results(plan.files.size()), m_unchanged(plan.unchanged),
      m_started(std::chrono::steady_clock::now()) {
  for (const PostFile& file : m_files)
    if (file.queued)
      m_bytesTotal += std::max<std::int64_t>(file.stamp.size, 0);
}

bool RunningPost::FailedSoFar() const {
  return m_stopped || std::any_of(m_results.begin(), m_results.end(),
                                  [](const Result& r) { return r.result && *r.result != kFtpOk; });
}

void RunningPost::OnFileSent(const FtpFileResult& file) {
  for (std::size_t i = 0; i < m_files.size(); ++i) {
    if (m_files[i].local != file.localFile)
      continue;
    m_results[i] = {file.result, file.reply};
    m_bytesDone += m_files[i].stamp.size;
    return;
  }
}

TransferStatus RunningPost::Status(const FtpTransferBytes& bytes, std::chrono::steady_clock::time_point now) const {
  TransferStatus status;
  status.fileName = bytes.fileName;
  status.fileDone = bytes.done;
  status.fileTotal = bytes.total;
  status.allDone = m_bytesDone + bytes.done;
  status.allTotal = m_bytesTotal;
  double seconds = std::chrono::duration<double>(now - m_started).count();
  if (seconds > 0.2 && status.allDone > 0) {
    status.bytesPerSecond = static_cast<double>(status.allDone) / seconds;
    if (status.allTotal >= status.allDone)
      status.secondsLeft = static_cast<double>(status.allTotal - status.allDone) / status.bytesPerSecond;
  }
  return status;
}

PostOutcome RunningPost::Outcome() const {
  PostOutcome outcome;
  outcome.pagePath = m_target.pagePath;
  outcome.unchanged = m_unchanged;
  const bool othersFailed = std::any_of(m_results.begin(), m_results.end(),
                                        [](const Result& r) { return r.result && *r.result != kFtpOk; });
  for (std::size_t i = 0; i < m_files.size(); ++i) {
    if (!m_files[i].queued)
      continue;
    const Result& result = m_results[i];
    if (result.result && *result.result == kFtpOk) {
      ++outcome.sent;
      continue;
    }
    std::string reason = result.result ? result.reply
                         : m_stopped   ? std::string("Stopped")
                         : othersFailed ? std::string("not sent, as the files above did not arrive")
                         : m_lastError.empty() ? std::string("not sent")
                                               : "not sent: " + m_lastError;
    outcome.notSent.emplace_back(m_files[i].key, reason);
  }
  if (m_stopped)
    outcome.status = PostStatus::Stopped;
  else if (outcome.notSent.empty() && (outcome.sent > 0 || m_lastError.empty()))
    outcome.status = PostStatus::Complete;
  else
    outcome.status = PostStatus::Incomplete;
  if (outcome.status == PostStatus::Complete)
    outcome.deleted = m_deleting;
  return outcome;
}

PublishedFiles::Files RunningPost::Record() const {
  PublishedFiles::Files files;
  for (const PostFile& file : m_files)
    files[file.key] = file.stamp;
  return files;
}

std::string NotPostedMessage(const PostOutcome& outcome, const std::string& lastError) {
  std::string message = "Error: The web page was not posted completely.";
  if (!outcome.notSent.empty()) {
    message += " These files were not sent:";
    for (const auto& [name, reason] : outcome.notSent)
      message += "\n  " + name + ": " + reason;
  } else {
    message += "\n" + lastError;
  }
  message += "\nThe page is not recorded as published.";
  return message;
}

} // namespace brimfold
