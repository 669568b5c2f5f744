#pragma once

#include "base/Progress.h"
#include "publish/FtpComponent.h"
#include "publish/PostPlan.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brimfold {

// How a quick post ended. It is complete only when every file it had to send
// arrived; then, and only then, the upload list records the page.
enum class PostStatus { Complete, Incomplete, Stopped };
struct PostOutcome {
  PostStatus status = PostStatus::Incomplete;
  std::string pagePath;
  // Files that did not arrive, by name, with the server's own reply (or why not tried).
  std::vector<std::pair<std::string, std::string>> notSent;
  std::size_t sent = 0;
  std::size_t unchanged = 0; // left out because the server has them as they are
  std::vector<std::string> deleted; // server copies of pictures the page no longer uses
};

// One quick post while its operations run: the plan, what became of each file
// sent, and the bytes for the progress display.
class RunningPost {
public:
  struct Target {
    std::string pagePath;
    std::string bookmark;
    std::string remote;      // the target folder, "\" between levels
    std::string destination; // the key of the published-files record
  };
  RunningPost(Target target, const PostPlan& plan);

  const Target& Where() const { return m_target; }
  const std::vector<PostFile>& Files() const { return m_files; }
  std::vector<std::string>& Deleting() { return m_deleting; }

  // True once a file of this post failed to arrive, or it was stopped.
  bool FailedSoFar() const;
  void Stop() { m_stopped = true; }
  bool Stopped() const { return m_stopped; }
  // The reason of the last failed operation of the post (not of a file).
  void NoteError(std::string description) { m_lastError = std::move(description); }
  const std::string& LastError() const { return m_lastError; }

  void OnFileSent(const FtpFileResult& file);
  // The whole post's bytes, with the file being sent now.
  TransferStatus Status(const FtpTransferBytes& bytes, std::chrono::steady_clock::time_point now) const;

  PostOutcome Outcome() const;
  // What the published-files record keeps of a complete post.
  PublishedFiles::Files Record() const;

private:
  struct Result {
    std::optional<FtpResult> result;
    std::string reply;
  };
  Target m_target;
  std::vector<PostFile> m_files;
  std::vector<Result> m_results;
  std::size_t m_unchanged = 0;
  std::vector<std::string> m_deleting;
  bool m_stopped = false;
  std::string m_lastError;
  std::int64_t m_bytesTotal = 0;
  std::int64_t m_bytesDone = 0; // of the files finished
  std::chrono::steady_clock::time_point m_started;
};

// The message of a post that did not complete.
std::string NotPostedMessage(const PostOutcome& outcome, const std::string& lastError);

} // namespace brimfold
