#pragma once

#include "document/Outcome.h"
#include "document/PageOperations.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// Pictures that reach the page without the add dialog (photo files dropped on the
// page or the dialog, a picture pasted from the clipboard) go the same way as the
// dialog's: through the image manager, as copies in the page's picture folder.

// Told when a drop or a paste holds no picture the page can take.
inline constexpr const char* kNoPictureToPlace =
    "No picture was placed: only picture files (JPEG, PNG, GIF, TIFF, BMP, WebP, HEIF) and folders of them can go "
    "onto the page.";

// The pictures of a folder, in name order (case does not count): its files of the
// picture types, not hidden ones, not those of its sub-folders.
std::vector<std::filesystem::path> PicturesInFolder(const std::filesystem::path& folder);

// The photos a drop of `paths` stands for: a picture file as it is, a folder's
// picture files (not its subfolders) in name order; anything else is left out.
std::vector<std::string> PhotosOfDrop(const std::vector<std::string>& paths);

// Keeps a picture that has no file of its own (one pasted from the clipboard, as
// PNG bytes) as a file in `folder`, the original its copies are made from; its
// name is new there and says when it was pasted. Nothing when it cannot be written.
std::optional<std::string> KeepPastedPicture(const std::string& png, const std::filesystem::path& folder);
// Where pasted pictures are kept: a folder of the user's data.
std::filesystem::path PastedPicturesFolder();

// Places dropped or pasted photos: the first takes the place of the picture
// `onto` (its name on the page) when one was under the drop point or selected;
// the others, or all without one, are added as the add dialog adds them.
Outcome PlaceDroppedPictures(EditSession& session, const std::vector<std::string>& photos,
                             const std::optional<std::string>& onto, const DuplicateAsker& ask, Prompter& prompter,
                             Progress& progress);

// PlaceDroppedPictures part by part (the replacement, then the additions), for a window
// that waits with its event loop running: each part is planned, which asks its questions
// and starts rendering its copies on the image manager's workers
// (JImageManager::RendersPending), then applied, which only writes files.
class DroppedPlacement {
public:
  DroppedPlacement(EditSession& session, std::vector<std::string> photos, std::optional<std::string> onto,
                   DuplicateAsker ask, Prompter& prompter, Progress& progress);
  // Plans the next part; false when none is left (or an earlier part failed).
  [[nodiscard]] bool PlanNext();
  // Applies the part PlanNext planned.
  void ApplyPlanned();
  // The photos the planned part asks about, for the progress.
  int PlannedTotal() const { return m_plan ? m_plan->total : 0; }
  // What the parts applied so far did.
  const Outcome& Result() const { return m_outcome; }

private:
  enum class Part { Replace, Add, Done };
  EditSession& m_session;
  std::vector<std::string> m_photos;
  std::optional<std::string> m_onto;
  DuplicateAsker m_ask;
  Prompter& m_prompter;
  Progress& m_progress;
  Part m_next;
  std::optional<PicturePlan> m_plan;
  Part m_planned = Part::Done;
  Outcome m_outcome = Outcome::Done();
};

} // namespace brimfold
