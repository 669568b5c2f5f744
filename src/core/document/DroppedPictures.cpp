/*
 * Turns dropped files, dropped folders and pasted image data into pictures on the page.
 * PhotosOfDrop flattens a drop into photo paths, and KeepPastedPicture gives pasted data a file of
 * its own. DroppedPlacement then places the photos in up to two rounds, a replacement and an
 * addition, each planned by PlanNext and carried out by ApplyPlanned. PlaceDroppedPictures runs
 * these rounds in one go.
 */
#include "document/DroppedPictures.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/UserFolders.h"
#include "images/ImageDecoder.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

namespace brimfold {
namespace fs = std::filesystem;

std::vector<fs::path> PicturesInFolder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Looks at this folder alone, not at those inside it. A folder that cannot be opened gives an
  // empty list.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".") && HasPictureExtension(name) && entry.is_regular_file(error))
      names.push_back(name);
  }
  // Ignores case first, then uses the exact names to settle ties, so the order does not depend on
  // the directory: "b.jpg", "a.jpg", "A.jpg" become "A.jpg", "a.jpg", "b.jpg".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = ToLowerAscii(a), lb = ToLowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  std::vector<fs::path> paths;
  for (const std::string& name : names)
    paths.push_back(folder / name);
  return paths;
}

std::vector<std::string> PhotosOfDrop(const std::vector<std::string>& paths) {
  std::vector<std::string> photos;
  std::error_code error;
  // The order of the drop is kept: a folder's pictures, sorted by name, stand where the folder
  // stood. Anything else that is not a picture file is left out.
  for (const std::string& path : paths) {
    if (!fs::is_directory(path, error)) {
      if (HasPictureExtension(fs::path(path).filename().string()) && fs::is_regular_file(path, error))
        photos.push_back(path);
      continue;
    }
    for (const fs::path& picture : PicturesInFolder(path))
      photos.push_back(picture.string());
  }
  return photos;
}

fs::path PastedPicturesFolder() { return UserDataFolder() / "pasted"; }

std::optional<std::string> KeepPastedPicture(const std::string& png, const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  // The stamp is exact to the second, so pastes within one second share it: the first name has no
  // number, the next ends in " (2)". With all 999 names taken, nothing is kept.
  for (int number = 1; number < 1000; ++number) {
    const std::string name =
        std::string("Pasted ") + stamp + (number > 1 ? " (" + std::to_string(number) + ")" : std::string()) + ".png";
    const fs::path file = folder / name;
    if (fs::exists(file, error))
      continue;
    // A failed write ends the attempt; another number is tried only for a name in use. The file is
    // for its owner alone.
    if (!WriteFileAtomically(file, png, 0600))
      return std::nullopt;
    return file.string();
  }
  return std::nullopt;
}

DroppedPlacement::DroppedPlacement(EditSession& session, std::vector<std::string> photos,
                                   std::optional<std::string> onto, DuplicateAsker ask, Prompter& prompter,
                                   Progress& progress)
    : m_session(session), m_photos(std::move(photos)), m_onto(std::move(onto)), m_ask(std::move(ask)),
      m_prompter(prompter), m_progress(progress),
      m_next(m_photos.empty() ? Part::Done : m_onto ? Part::Replace : Part::Add) {}

bool DroppedPlacement::PlanNext() {
  // ApplyPlanned needs to know which round the plan belongs to, and m_next moves on before it is
  // called.
  m_planned = m_next;
  switch (m_next) {
  case Part::Replace:
    m_plan = PlanReplacePictures(m_session, {{m_onto, m_photos.front()}}, m_prompter);
    m_next = m_photos.size() > 1 ? Part::Add : Part::Done;
    return true;
  // With three photos and a picture to replace, the first photo replaced it and the other two are
  // added here; without one, all three are.
  case Part::Add:
    // The photos after the one that took the picture's place, or all without one.
    m_plan = PlanAddPictures(m_session, {m_photos.begin() + (m_onto ? 1 : 0), m_photos.end()}, m_ask);
    m_next = Part::Done;
    return true;
  case Part::Done:
    break;
  }
  return false;
}

void DroppedPlacement::ApplyPlanned() {
  if (!m_plan)
    return;
  // Taking the plan out leaves m_plan empty, so applying twice does nothing the second time.
  PicturePlan plan = std::move(*std::exchange(m_plan, std::nullopt));
  if (m_planned == Part::Replace) {
    m_outcome = ApplyReplacePictures(m_session, std::move(plan), m_prompter, m_progress);
    // A failed replacement ends the placement: the remaining photos are not added.
    if (!m_outcome.ok())
      m_next = Part::Done;
    return;
  }
  Outcome added = ApplyAddPictures(m_session, std::move(plan), m_prompter, m_progress);
  // The final outcome is that of the addition, with the replacement's files put in front so that
  // both rounds are reported in order.
  added.files.insert(added.files.begin(), m_outcome.files.begin(), m_outcome.files.end());
  m_outcome = std::move(added);
}

Outcome PlaceDroppedPictures(EditSession& session, const std::vector<std::string>& photos,
                             const std::optional<std::string>& onto, const DuplicateAsker& ask, Prompter& prompter,
                             Progress& progress) {
  DroppedPlacement placement(session, photos, onto, ask, prompter, progress);
  while (placement.PlanNext())
    placement.ApplyPlanned();
  return placement.Result();
}

} // namespace brimfold
