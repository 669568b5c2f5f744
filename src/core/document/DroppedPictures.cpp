#include "document/DroppedPictures.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/UserFolders.h"
#include "images/ImageDecoder.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace brimfold {
namespace fs = std::filesystem;

std::vector<fs::path> PicturesInFolder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".") && HasPictureExtension(name) && entry.is_regular_file(error))
      names.push_back(name);
  }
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
  for (int number = 1; number < 1000; ++number) {
    const std::string name =
        std::string("Pasted ") + stamp + (number > 1 ? " (" + std::to_string(number) + ")" : std::string()) + ".png";
    const fs::path file = folder / name;
    if (fs::exists(file, error))
      continue;
    if (!WriteFileAtomically(file, png, 0600))
      return std::nullopt;
    return file.string();
  }
  return std::nullopt;
}

Outcome PlaceDroppedPictures(EditSession& session, const std::vector<std::string>& photos,
                             const std::optional<std::string>& onto, const DuplicateAsker& ask, Prompter& prompter,
                             Progress& progress) {
  if (photos.empty())
    return Outcome::Done();
  if (!onto)
    return AddPictures(session, photos, ask, prompter, progress);
  Outcome outcome = ReplacePictures(session, {{onto, photos.front()}}, prompter, progress);
  if (photos.size() == 1 || !outcome.ok())
    return outcome;
  Outcome added = AddPictures(session, {photos.begin() + 1, photos.end()}, ask, prompter, progress);
  added.files.insert(added.files.begin(), outcome.files.begin(), outcome.files.end());
  return added;
}

} // namespace brimfold
