#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// Why a picture cannot be used on a page.
enum class PictureProblem {
  Unreadable, // the file cannot be opened or read
  Empty,      // the file holds no bytes
  NoDecoder,  // no decoder recognises the file (not a picture, or a format not read here)
  Damaged,    // a decoder recognised it but could not read it to the end (truncated, corrupt)
  TooLarge,   // more pixels than a decode is allowed to hold
};

// A picture that was not placed, and why.
struct RefusedPicture {
  std::string path;
  PictureProblem problem;
  friend bool operator==(const RefusedPicture&, const RefusedPicture&) = default;
};

// The reason as a short phrase ("the file is empty").
std::string ProblemText(PictureProblem problem);
// The one message shown for the pictures refused by one operation: a line for each,
// naming the file and the reason.
std::string RefusalMessage(const std::vector<RefusedPicture>& refused);

// Why `data` (the file's bytes, none when it could not be read) does not decode.
PictureProblem ClassifyUndecodable(const std::optional<std::string>& data);

} // namespace brimfold
