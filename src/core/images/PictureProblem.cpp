/*
 * Finds out why a picture failed to decode and words the reasons for the user, one line per
 * refused picture.
 */
#include "images/PictureProblem.h"

#include "images/ImageDecoder.h"

namespace brimfold {

std::string ProblemText(PictureProblem problem) {
  switch (problem) {
  case PictureProblem::Unreadable: return "the file cannot be read";
  case PictureProblem::Empty: return "the file is empty";
  case PictureProblem::NoDecoder: return "no decoder could read it (not a picture, or a format Brimfold does not read)";
  case PictureProblem::Damaged: return "the picture is damaged or incomplete";
  case PictureProblem::TooLarge: return "the picture has too many pixels";
  }
  // Reached only by a value outside the enumerators.
  return "it cannot be read";
}

std::string RefusalMessage(const std::vector<RefusedPicture>& refused) {
  std::string message;
  for (const RefusedPicture& picture : refused)
    message += (message.empty() ? "" : "\n") + std::string("The picture ") + picture.path +
               " was not placed: " + ProblemText(picture.problem) + ".";
  return message;
}

// Expects data whose decoding has already failed: Damaged is what remains once the probe succeeds
// and the size is within the limit.
PictureProblem ClassifyUndecodable(const std::optional<std::string>& data) {
  if (!data)
    return PictureProblem::Unreadable;
  if (data->empty())
    return PictureProblem::Empty;
  std::optional<SourceInfo> info = ProbeImage(*data);
  if (!info)
    return PictureProblem::NoDecoder;
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
  if (std::uint64_t{info->width} * info->height > kMaxImagePixels)
    return PictureProblem::TooLarge;
  return PictureProblem::Damaged;
}

} // namespace brimfold
