#include "publish/RunningPost.h"

#include <algorithm>

namespace brimfold {

RunningPost::RunningPost(Target target, PostPlan plan, PublishedFiles::Files before, bool everything)
    : m_target(std::move(target)), m_plan(std::move(plan)), m_before(std::move(before)), m_everything(everything),
      m_results(m_plan.files.size()), m_started(std::chrono::steady_clock::now()) {}

std::optional<std::string> RunningPost::PrefixOf(const std::string& folder) const {
  if (folder == m_target.remote)
    return std::string();
  if (folder == m_target.pictureFolder)
    return PictureFolderName(m_target.pagePath) + "/";
  return std::nullopt;
}

bool RunningPost::OnListed(const std::string& folder, const std::vector<FtpListingItem>* items) {
  std::optional<std::string> prefix = PrefixOf(folder);
  if (!prefix)
    return false;
  ServerListing* into = m_decided ? &m_listedAfter : m_listed ? &*m_listed : nullptr;
  if (!items && !m_decided)
    m_listed.reset();
  if (items && into)
    for (const FtpListingItem& item : *items)
      if (item.type == FtpItemType::File)
        (*into)[*prefix + item.name] = {item.size, item.date};
  return !m_decided && ++m_listingsBefore == 2;
}

void RunningPost::Decide() {
  DecideSends(m_plan, m_before, m_listed, m_everything);
  m_decided = true;
  m_bytesTotal = 0;
  for (const PostFile& file : m_plan.files)
    if (file.queued)
      m_bytesTotal += std::max<std::int64_t>(file.stamp.size, 0);
}

bool RunningPost::FailedSoFar() const {
  return m_stopped || std::any_of(m_results.begin(), m_results.end(),
                                  [](const Result& r) { return r.result && *r.result != FtpResult::Ok; });
}

void RunningPost::OnFileSent(const FtpFileResult& file) {
  for (std::size_t i = 0; i < m_plan.files.size(); ++i) {
    if (m_plan.files[i].local != file.localFile)
      continue;
    m_results[i] = {file.result, file.reply};
    m_bytesDone += m_plan.files[i].stamp.size;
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
  for (std::size_t i = 0; i < m_plan.files.size(); ++i) {
    if (!m_plan.files[i].queued)
      continue;
    ++status.fileCount;
    status.filesDone += m_results[i].result ? 1 : 0;
  }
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
  outcome.unchanged = m_plan.unchanged;
  const bool othersFailed = std::any_of(m_results.begin(), m_results.end(),
                                        [](const Result& r) { return r.result && *r.result != FtpResult::Ok; });
  for (std::size_t i = 0; i < m_plan.files.size(); ++i) {
    if (!m_plan.files[i].queued)
      continue;
    const Result& result = m_results[i];
    if (result.result && *result.result == FtpResult::Ok) {
      ++outcome.sent;
      continue;
    }
    std::string reason = result.result ? result.reply
                         : m_stopped   ? std::string("Stopped")
                         : othersFailed ? std::string("not sent, as the files above did not arrive")
                         : m_lastError.empty() ? std::string("not sent")
                                               : "not sent: " + m_lastError;
    outcome.notSent.emplace_back(m_plan.files[i].key, reason);
  }
  // What the page names but may not publish makes the post incomplete, but does
  // not keep the page's own files back.
  for (const RefusedFile& file : m_plan.refused)
    outcome.notSent.emplace_back(file.name, file.reason);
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
  for (const PostFile& file : m_plan.files) {
    auto listed = m_listedAfter.find(file.key);
    files[file.key] = {file.stamp, listed == m_listedAfter.end() ? std::string() : listed->second.date};
  }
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
