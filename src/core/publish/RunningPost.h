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

// One quick post while its operations run: the plan, the server's listings of
// the target folder and the picture folder (before the sends, to decide them;
// after, for the record), what became of each file sent, and the bytes for the
// progress display.
class RunningPost {
public:
  struct Target {
    std::string pagePath;
    std::string bookmark;
    std::string remote;        // the target folder, "\" between levels
    std::string pictureFolder; // the page's picture folder below it
    std::string destination;   // the key of the published-files record
  };
  RunningPost(Target target, PostPlan plan, PublishedFiles::Files before, bool everything);

  const Target& Where() const { return m_target; }
  const PostPlan& Plan() const { return m_plan; }
  std::vector<std::string>& Deleting() { return m_deleting; }

  // A listing of one of the post's two folders has arrived; `items` is null when
  // it failed. Others are ignored. True when it completed the pair the sends wait for.
  bool OnListed(const std::string& folder, const std::vector<FtpListingItem>* items);
  // Decides the sends against the listings (see DecideSends).
  void Decide();
  bool Decided() const { return m_decided; }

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
  // The listing's key prefix for a folder of the post ("" or "lamp/"); nothing for another folder.
  std::optional<std::string> PrefixOf(const std::string& folder) const;

  Target m_target;
  PostPlan m_plan;
  PublishedFiles::Files m_before;
  bool m_everything = false;
  std::vector<Result> m_results;
  std::vector<std::string> m_deleting;
  int m_listingsBefore = 0;
  std::optional<ServerListing> m_listed{ServerListing{}}; // before the sends; nothing when a listing failed
  ServerListing m_listedAfter;
  bool m_decided = false;
  bool m_stopped = false;
  std::string m_lastError;
  std::int64_t m_bytesTotal = 0;
  std::int64_t m_bytesDone = 0; // of the files finished
  std::chrono::steady_clock::time_point m_started;
};

// The message of a post that did not complete.
std::string NotPostedMessage(const PostOutcome& outcome, const std::string& lastError);

} // namespace brimfold
