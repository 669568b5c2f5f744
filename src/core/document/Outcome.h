#pragma once

#include "base/Prompter.h"

#include <string>
#include <utility>
#include <vector>

namespace brimfold {

// What became of one file an operation was given.
struct FileOutcome {
  enum class Result {
    Placed,   // a new picture on the page
    Replaced, // took the place of the picture `pageName` had
    Skipped,  // the user chose to leave it out
    Refused,  // could not be used; `reason` says why
  };
  std::string path;
  Result result = Result::Placed;
  // The picture's name on the page (for Replaced, the name it replaced).
  std::string pageName;
  std::string reason;
};

// The result of a document command: done, refused (the user's message has been
// shown) or failed (the reason, for the caller to report), with what became of
// each file where files are involved.
struct [[nodiscard]] Outcome {
  enum class Kind { Done, Refused, Failed };
  Kind kind = Kind::Done;
  std::string message;
  std::vector<FileOutcome> files;
  // The prompter has shown `message` to the user already.
  bool told = false;

  static Outcome Done() { return {}; }
  static Outcome Refused(std::string message) { return {Kind::Refused, std::move(message), {}}; }
  static Outcome Failed(std::string reason) { return {Kind::Failed, std::move(reason), {}}; }

  bool ok() const { return kind == Kind::Done; }
  std::size_t Count(FileOutcome::Result result) const {
    std::size_t count = 0;
    for (const FileOutcome& file : files)
      count += file.result == result ? 1 : 0;
    return count;
  }
};

// Tells the user why a command failed, unless it has told them (refusals always have;
// a cancel needs no word).
inline void TellFailure(const Outcome& outcome, Prompter& prompter) {
  if (outcome.kind == Outcome::Kind::Failed && !outcome.told)
    prompter.Message("Error: " + outcome.message, MessageIcon::Error);
}

} // namespace brimfold
