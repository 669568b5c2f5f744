/*
 * Turns source pictures into the JPEG copies a page shows and keeps a map of records by copy name.
 * Planning functions work out records and sizes from the source's upright size; WriteCopies then
 * renders a plan, writes the files and keeps the 2x files in step. The Prepare methods run the
 * same planning and rendering on workers ahead of time, queued under the path of the copy the
 * later call lists first. WriteCopies takes that result when its key matches and renders by itself
 * otherwise. Before a file is written its identity is compared with those of the sources.
 */
#include "images/ImageManager.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "images/ImageDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <filesystem>
#include <sys/stat.h>

namespace brimfold {
namespace fs = std::filesystem;
namespace {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

bool IsPortrait(std::uint32_t width, std::uint32_t height) { return width < height; }

// The upright pixel size of a source file; 0 x 0 when it is not a readable picture.
std::pair<std::uint32_t, std::uint32_t> SourceSize(const std::string& path) {
  auto info = ProbeImageFile(path);
  return info ? std::pair{info->width, info->height} : std::pair{0u, 0u};
}

// Scales both sides of the upright source and then exchanges them for a quarter turn, so the spec
// holds the size seen after the turn: what scales to 400 x 300 becomes 300 x 400 at 90 degrees.
CopySpec SpecFor(const ImageRecord& record, std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  CopySpec copy;
  copy.width = ScaledSide(sourceWidth, record.capFactor, record.sizeFactor);
  copy.height = ScaledSide(sourceHeight, record.capFactor, record.sizeFactor);
  if (record.rotation == 90 || record.rotation == 270)
    std::swap(copy.width, copy.height);
  copy.rotation = record.rotation;
  copy.brightness = record.brightness;
  copy.quality = record.quality;
  return copy;
}

// The 2x copy of `copy`: twice its size, or as much as the source (upright size
// given) has when that is less; nothing when the source has no more pixels than the copy.
std::optional<CopySpec> HiDpiSpec(const CopySpec& copy, std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  // The copy's sides are those after its turn, so the source's are exchanged too before the two
  // are compared.
  if (copy.rotation == 90 || copy.rotation == 270)
    std::swap(sourceWidth, sourceHeight);
  const std::uint64_t width = copy.width;
  const std::uint64_t height = copy.height;
  CopySpec twice = copy;
  // Twice the size fits: a 400 x 300 copy of a 1000 x 700 source gets an 800 x 600 one.
  if (2 * width <= sourceWidth && 2 * height <= sourceHeight) {
    twice.width = static_cast<std::uint32_t>(2 * width);
    twice.height = static_cast<std::uint32_t>(2 * height);
  } else if (std::uint64_t{sourceWidth} * height <= std::uint64_t{sourceHeight} * width) {
    // The width runs out first, or both sides together: a 400 x 300 copy of a 600 x 450 source
    // gets the full 600 across and 300 * 600 / 400 = 450 down.
    twice.width = sourceWidth;
    twice.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(height * sourceWidth / width, sourceHeight));
  } else {
    // The height runs out first: with a 700 x 450 source the same copy gets the full 450 down and
    // 400 * 450 / 300 = 600 across.
    twice.height = sourceHeight;
    twice.width = static_cast<std::uint32_t>(std::min<std::uint64_t>(width * sourceHeight / height, sourceWidth));
  }
  // The width has to grow, but the height may stay, since rounding down can hold a very flat copy
  // at the same height: 400 x 1 from a 600 x 2 source becomes 600 x 1.
  if (twice.width <= copy.width || twice.height < copy.height)
    return std::nullopt;
  return twice;
}

// What one decode renders for copies of one source: the 2x copies first, so that each
// 1x copy resamples from its own 2x copy rather than from the larger decode.
struct RenderPlan {
  std::vector<CopySpec> specs;
  std::vector<std::size_t> single;               // per copy, the index of its CopySpec
  std::vector<std::optional<std::size_t>> twice; // per copy, the index of its 2x CopySpec
};

// Two copies that both get a 2x one give the specs 2x of the first, 2x of the second, first,
// second, with twice holding 0 and 1 and single holding 2 and 3. A copy too large for a 2x one
// leaves its entry in twice empty, and the single indices start lower.
RenderPlan PlanRender(const std::vector<CopySpec>& copies, const std::vector<bool>& withTwice,
                      std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
  RenderPlan plan;
  plan.twice.resize(copies.size());
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (withTwice[i])
      if (std::optional<CopySpec> twice = HiDpiSpec(copies[i], sourceWidth, sourceHeight)) {
        plan.twice[i] = plan.specs.size();
        plan.specs.push_back(*twice);
      }
  for (const CopySpec& copy : copies) {
    plan.single.push_back(plan.specs.size());
    plan.specs.push_back(copy);
  }
  return plan;
}

// Placeholder pictures stand in empty slots; only the user's pictures get 2x copies.
bool WantsTwice(bool hiDpi, std::string_view copyName) { return hiDpi && !IsPlaceholderPictureName(copyName); }

std::string HiDpiPathOf(const std::string& copyPath) {
  const std::size_t nameAt = copyPath.rfind('/') + 1; // 0 without a folder
  return copyPath.substr(0, nameAt) + HiDpiName(std::string_view(copyPath).substr(nameAt));
}

// The copies one decode makes for records of one source of the given upright size;
// the 2x copies as HiDpiCopies says.
RenderPlan PlanRecords(const std::vector<const ImageRecord*>& records, std::uint32_t width, std::uint32_t height,
                       bool hiDpi, std::optional<std::pair<std::uint32_t, std::uint32_t>> exactSize = {}) {
  std::vector<CopySpec> copies;
  std::vector<bool> withTwice;
  for (const ImageRecord* record : records) {
    CopySpec copy = SpecFor(*record, width, height);
    if (exactSize) {
      // The exact size replaces that of whichever record is given, so callers use it with a single
      // record. The 2x copy is then derived from this size as well.
      copy.width = std::max(exactSize->first, 1u);
      copy.height = std::max(exactSize->second, 1u);
    }
    copies.push_back(copy);
    withTwice.push_back(WantsTwice(hiDpi, FileNameOf(record->outputPath)));
  }
  return PlanRender(copies, withTwice, width, height);
}

// MakeThumbnail's records: the main one at the enlarged size, keeping the size it had on
// the page when it had no thumbnail yet, and its thumbnail (`thumb` as it was, if any).
struct ThumbnailRecords {
  ImageRecord main;
  ImageRecord thumb;
};
ThumbnailRecords PlanThumbnail(ImageRecord main, std::optional<ImageRecord> thumb, std::string_view name,
                               std::string_view folder, std::uint32_t width, std::uint32_t height) {
  // A pageSizeFactor of 0 means that no page size is kept. With a thumbnail already there,
  // sizeFactor is taken to be the enlarged one and must not be kept as the page size.
  if (!thumb && main.pageSizeFactor == 0.0f)
    main.pageSizeFactor = main.sizeFactor;
  // Starting from the earlier thumbnail record keeps the fields not set below, such as its
  // pageSizeFactor.
  ThumbnailRecords records{std::move(main), thumb.value_or(ImageRecord{})};
  ImageRecord& large = records.main;
  ImageRecord& small = records.thumb;
  // The thumbnail takes over the main copy's source, cap, quality and edits, so a turned or
  // brightened picture gets a thumbnail to match.
  small.sourcePath = large.sourcePath;
  small.capFactor = large.capFactor;
  small.quality = large.quality;
  small.rotation = large.rotation;
  small.brightness = large.brightness;
  small.outputPath = JoinPath(folder, ThumbnailName(name));
  // The shape is that of the upright source, before the record's own rotation: a landscape picture
  // turned by 90 degrees is still fitted by its width.
  if (IsPortrait(width, height)) {
    small.sizeFactor = FitFactor(height, kThumbnailHeight, small.capFactor);
    large.sizeFactor = FitFactor(height, kEnlargedImageHeight, large.capFactor);
  } else {
    small.sizeFactor = FitFactor(width, kThumbnailWidth, small.capFactor);
    large.sizeFactor = FitFactor(width, kEnlargedImageWidth, large.capFactor);
  }
  large.outputPath = JoinPath(folder, name);
  return records;
}

// LeaveThumbnails' record: the size it had on the page, or the page fit.
ImageRecord PlanLeavingThumbnails(ImageRecord record, std::string_view name, std::string_view folder,
                                  std::uint32_t width, std::uint32_t height) {
  // A kept page size decides alone, and width and height go unused; LeaveThumbnails passes zeros
  // in that case.
  if (record.pageSizeFactor != 0.0f)
    record.sizeFactor = record.pageSizeFactor;
  else
    record.sizeFactor = IsPortrait(width, height) ? FitFactor(height, kPageImageHeight, record.capFactor)
                                                  : FitFactor(width, kPageImageWidth, record.capFactor);
  // Cleared so that the next PlanThumbnail notes the page size afresh.
  record.pageSizeFactor = 0.0f;
  record.outputPath = JoinPath(folder, name);
  return record;
}

struct NewRecords {
  ImageRecord main;
  std::optional<ImageRecord> thumbnail;
};

// The records AddImage makes for a source of the given upright size.
NewRecords PlanNewRecords(const std::string& path, const std::string& name,
                          std::optional<std::string_view> folder, bool thumbnails,
                          std::uint32_t width, std::uint32_t height) {
  NewRecords records;
  ImageRecord& main = records.main;
  main.sourcePath = path;
  main.quality = folder ? 50 : 100;
  // Only with a folder is there a copy to scale and a path to write it to. Without one the record
  // stands for the source itself, with an empty outputPath.
  if (folder) {
    main.capFactor = CapFactor(width);
    main.sizeFactor = IsPortrait(width, height)
                          ? FitFactor(height, thumbnails ? kEnlargedImageHeight : kPageImageHeight, main.capFactor)
                          : FitFactor(width, thumbnails ? kEnlargedImageWidth : kPageImageWidth, main.capFactor);
    main.outputPath = JoinPath(*folder, name);
  } else {
    // WriteCopies, which otherwise fills in these sizes, does not run without a folder, so the
    // source's own size is noted here.
    main.outWidth = width;
    main.outHeight = height;
  }
  if (thumbnails) {
    // Copied from the finished main record, so the thumbnail shares its source, cap and quality;
    // its path and size factor are set anew.
    ImageRecord thumb = main;
    thumb.outputPath.clear();
    thumb.sizeFactor = 1.0f;
    if (folder) {
      thumb.sizeFactor = IsPortrait(width, height) ? FitFactor(height, kThumbnailHeight, thumb.capFactor)
                                                   : FitFactor(width, kThumbnailWidth, thumb.capFactor);
      thumb.outputPath = JoinPath(*folder, ThumbnailName(name));
    }
    records.thumbnail = std::move(thumb);
  }
  return records;
}

} // namespace

JImageManager::JImageManager() = default;
JImageManager::~JImageManager() = default;

// Builds what tells one render from another: the source's path, size and modification time, and
// the specs. WriteCopies compares such a key with that of a prepared render, so a source changed
// or a record edited in between makes them differ and the prepared one is not used. When stat
// fails, size and time keep their defaults.
JImageManager::RenderKey JImageManager::MakeKey(const std::string& sourcePath, std::vector<CopySpec> specs) {
  RenderKey key;
  key.sourcePath = sourcePath;
  key.specs = std::move(specs);
  struct stat st {};
  if (::stat(sourcePath.c_str(), &st) == 0) {
    key.fileSize = static_cast<std::uintmax_t>(st.st_size);
    // Seconds and nanoseconds are joined into one count: 5 s and 7 ns give 5,000,000,007.
    key.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  return key;
}

// Reads one source and renders the specs from it, using nothing of the manager but what is passed
// in, so workers and the calling thread can both run it. The problem in the result speaks for the
// source as a whole; a single copy that could not be made is an empty entry in jpegs instead.
JImageManager::Rendered JImageManager::RenderFile(const std::string& sourcePath,
                                                 const std::vector<CopySpec>& specs, DecodeBudget& budget) {
  Rendered result;
  std::optional<std::string> data;
  try {
    data = ReadWholeFile(sourcePath);
    if (data)
      result.copies = RenderCopies(*data, specs, &budget);
  } catch (const std::bad_alloc&) {
    // A picture too large for the memory left is refused like an unreadable one, on a
    // worker as on the calling thread; the other pictures go on.
    result.copies = {};
    result.problem = PictureProblem::TooLarge;
    return result;
  }
  // Reached when the file could not be read, with data empty, as well as when its bytes did not
  // decode; data is passed on so that the two can be told apart.
  if (!result.copies.decoded)
    result.problem = ClassifyUndecodable(data);
  return result;
}

// Collects the source files of the current records and, during an edit, of the saved ones too:
// EndEdit may bring those back, so their sources have to be protected even after the edit has
// removed the records.
FileIdentitySet JImageManager::SourceIdentities() const {
  FileIdentitySet ids;
  for (const auto& [key, record] : m_images)
    ids.Add(record.sourcePath);
  if (m_saved)
    for (const auto& [key, record] : *m_saved)
      ids.Add(record.sourcePath);
  return ids;
}

// Keeps a set already collected in step with a record about to be added. Without a set there is
// nothing to do, since IsSource collects one from the maps when it needs it. Removing a record
// does not take its source out of the set.
void JImageManager::NoteSource(const std::string& path) {
  if (m_sourceIds)
    m_sourceIds->Add(path);
}

bool JImageManager::IsSourceFile(const std::string& path, const std::string& alsoSource) const {
  // Only an existing file can be a user's photograph, so a new copy costs no look at
  // the sources; an existing one is compared by identity, which also sees links.
  const std::optional<FileIdentity> target = IdentityOf(path);
  if (!target)
    return false;
  // The source of the copy being written is compared separately, because its record may not be in
  // the map: AddImage writes before it stores, and RestoreSourceCopy removes the record first.
  if (!alsoSource.empty() && IdentityOf(alsoSource) == target)
    return true;
  return IsSource(*target);
}

// Outside a batch the identities are collected afresh for each question, at the cost of a look at
// the sources. While m_batches is not zero they are collected once and kept, and NoteSource adds
// the sources that come later.
bool JImageManager::IsSource(const FileIdentity& file) const {
  if (m_batches == 0)
    return SourceIdentities().Contains(file);
  if (!m_sourceIds)
    m_sourceIds = SourceIdentities();
  return m_sourceIds->Contains(file);
}

// Writes one finished copy and counts it. False means that the copy could not be made, has no
// path, would land on a source file, or failed to write; in the first three cases nothing on disk
// is touched.
bool JImageManager::WriteFile(const std::string& outputPath, const std::optional<std::string>& jpeg,
                              const std::string& source) const {
  // The user's photographs are never replaced, even when a copy's name is theirs.
  if (!jpeg || outputPath.empty() || IsSourceFile(outputPath, source))
    return false;
  // A copy is made again from its source at any time, so it is not worth a flush.
  if (!WriteFileAtomically(outputPath, *jpeg, 0644, FileSync::Skip))
    return false;
  ++m_filesWritten;
  return true;
}

// Renders and writes the copies of one source. The list must not be empty and its records must
// share a source, since the first one's path is used for all. The order matters too: a prepared
// render is looked up under the first record's outputPath, and its specs have to come in the same
// order for the keys to match.
JImageManager::WriteResult JImageManager::WriteCopies(
    const std::vector<ImageRecord*>& records, std::optional<std::pair<std::uint32_t, std::uint32_t>> exactSize) {
  const std::string& source = records.front()->sourcePath;
  const auto [width, height] = SourceSize(source);
  const RenderPlan plan =
      PlanRecords({records.begin(), records.end()}, width, height, HiDpiCopies(), exactSize);
  RenderKey key = MakeKey(source, plan.specs);
  std::optional<Rendered> rendered;
  // Taking the render removes it from its queue, so one that turns out not to match is not offered
  // again.
  if (std::optional<std::future<PreparedRender>> future = TakePrepared(records.front()->outputPath)) {
    try {
      // Waits for a job that is still running.
      PreparedRender prepared = future->get();
      if (prepared.key == key)
        rendered = std::move(prepared.rendered);
    } catch (const std::exception&) {
      // The job was dropped or failed outside the render (which reports running out
      // of memory as a failed picture); render here.
    }
  }
  // Runs on the calling thread but under the same budget as the workers, so it may wait until they
  // give memory back.
  if (!rendered)
    rendered = RenderFile(source, plan.specs, m_budget);

  WriteResult result;
  result.written.assign(records.size(), false);
  // Returns before the loop, so the records' output sizes and the files in the folder stay as they
  // were.
  if (rendered->problem) {
    result.problem = rendered->problem;
    return result;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    ImageRecord& record = *records[i];
    // The 1x size is noted whether or not the write below succeeds; GetImageSize answers from it.
    record.outWidth = plan.specs[plan.single[i]].width;
    record.outHeight = plan.specs[plan.single[i]].height;
    result.written[i] = WriteFile(record.outputPath, rendered->copies.jpegs[plan.single[i]], source);
    if (record.outputPath.empty())
      continue;
    // A 2x copy exists only beside the 1x copy it was made with. A copy that is its
    // record's source (its record was lost) is not written, so its 2x copy still matches it.
    const std::string twicePath = HiDpiPathOf(record.outputPath);
    const bool twiceWritten =
        result.written[i] && plan.twice[i] && WriteFile(twicePath, rendered->copies.jpegs[*plan.twice[i]], source);
    // With no new 2x copy, an older file of that name could show earlier edits, so it is removed,
    // unless it is itself a source.
    if (!twiceWritten && !IsSourceFile(twicePath, source) &&
        (result.written[i] || !IsSourceFile(record.outputPath, source))) {
      std::error_code error;
      // The error is ignored, as often there is no such file.
      fs::remove(twicePath, error);
    }
  }
  return result;
}

// Makes the copies and records for a new source and, on success, changes path to the form relative
// to the page. When a problem is returned, path and the map are unchanged.
std::optional<PictureProblem> JImageManager::AddImage(std::string& path, std::optional<std::string_view> folder,
                                                     bool thumbnails) {
  const std::string name = NormalizeImageName(FileNameOf(path));
  const ImageRecord* existing = m_images.Lookup(name);
  if (existing && !existing->outputPath.empty() && StartsWithIgnoringCase(path, existing->outputPath))
    return std::nullopt; // the page's own copy
  const auto [width, height] = SourceSize(path);
  NewRecords planned = PlanNewRecords(path, name, folder, thumbnails, width, height);
  // The copies are made before the map changes, so a refused source leaves it as it was.
  if (folder) {
    // The main copy comes first, then the thumbnail, as PrepareImages plans them; another order
    // would make the keys differ.
    std::vector<ImageRecord*> records{&planned.main};
    if (planned.thumbnail)
      records.push_back(&*planned.thumbnail);
    if (std::optional<PictureProblem> problem = WriteCopies(records).problem)
      return problem;
  } else if (width == 0 || height == 0) {
    // Nothing is rendered without a folder, so the 0 x 0 of SourceSize is the sign of an
    // unreadable picture. The file is read whole just to find the reason.
    return ClassifyUndecodable(ReadWholeFile(path));
  }
  // The thumbnail's record goes as well, since the new picture may come without one and must not
  // be left with that of the picture it replaces.
  m_images.RemoveKey(name);
  m_images.RemoveKey(ThumbnailName(name));
  // Has to come before the next line, which moves the record and its path away.
  NoteSource(planned.main.sourcePath);
  m_images.SetAt(name, std::move(planned.main));
  if (planned.thumbnail)
    m_images.SetAt(ThumbnailName(name), std::move(*planned.thumbnail));
  path = "./" + name;
  return std::nullopt;
}

// Turns a picture's record into an enlarged copy with a thumbnail, creating the thumbnail's record
// or updating it. It does nothing for a name without a record.
void JImageManager::MakeThumbnail(std::string_view path, std::string_view folder) {
  const std::string name = NormalizeImageName(FileNameOf(path));
  ImageRecord* main = m_images.Lookup(name);
  if (!main)
    return;
  const ImageRecord* thumb = m_images.Lookup(ThumbnailName(name));
  const auto [width, height] = SourceSize(main->sourcePath);
  // The planner works on copies of both records, and its results are then moved over the
  // originals.
  ThumbnailRecords planned = PlanThumbnail(*main, thumb ? std::optional(*thumb) : std::nullopt, name, folder,
                                           width, height);
  *main = std::move(planned.main);
  // Elements of the map keep their place when it grows.
  ImageRecord& made = m_images[ThumbnailName(name)];
  made = std::move(planned.thumb);
  // The thumbnail goes first because PrepareThumbnails queues the render under the thumbnail's
  // path.
  WriteCopies({&made, main});
}

// Takes a picture out of thumbnail mode: its record gets the page size back, the thumbnail's
// record is removed, and the copy is rendered again. The result tells whether the 1x file was
// written.
bool JImageManager::LeaveThumbnails(std::string_view name, std::string_view folder) {
  ImageRecord* record = m_images.Lookup(name);
  if (!record)
    return false;
  // With a kept page size the planner does not look at the dimensions, so the file is not probed
  // for them here.
  const auto [width, height] =
      record->pageSizeFactor != 0.0f ? std::pair{0u, 0u} : SourceSize(record->sourcePath);
  *record = PlanLeavingThumbnails(*record, name, folder, width, height);
  // The thumbnail file stays in the folder; its record goes with the thumbnail mode, so a
  // later MakeThumbnail knows the copy is at its page size again.
  m_images.RemoveKey(ThumbnailName(name));
  return WriteCopies({record}).written.front();
}

// Puts the unedited source file in the folder under the copy's name and forgets both records. They
// are gone even when the copying fails.
bool JImageManager::RestoreSourceCopy(std::string_view name, std::string_view folder) {
  const ImageRecord* record = m_images.Lookup(name);
  if (!record)
    return false;
  // Copied out, because removing the record ends the string it holds.
  const std::string source = record->sourcePath;
  const std::string copy = JoinPath(folder, name);
  m_images.RemoveKey(name);
  m_images.RemoveKey(ThumbnailName(name));
  // The record is no longer in the map, so the source is named explicitly. A target that is the
  // source itself, even through a link, is left alone and gives false.
  return !IsSourceFile(copy, source) && CopyFileAtomically(source, copy);
}

bool JImageManager::HasPageSize(std::string_view name) const {
  const ImageRecord* record = m_images.Lookup(name);
  return record && record->pageSizeFactor != 0.0f;
}

// Renders the copy again from its source with the record's present factors and edits. The record
// takes the new folder's path even when the writing fails.
bool JImageManager::Regenerate(std::string_view name, std::string_view folder) {
  ImageRecord* record = m_images.Lookup(name);
  if (!record)
    return false;
  record->outputPath = JoinPath(folder, name);
  return WriteCopies({record}).written.front();
}

namespace {

// The size ResampleTo writes a copy of `record` at when asked for width x height, from a
// source of the given upright size, and the size factor that gives it.
struct Resampling {
  std::pair<std::uint32_t, std::uint32_t> size;
  std::optional<float> factor; // none when the source has no size
};
Resampling ResamplingOf(const ImageRecord& record, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                        std::uint32_t width, std::uint32_t height) {
  // Every later copy (a quality change, thumbnails off and on) is made from the
  // factors, so they take the width given here, and a height a pixel off the
  // picture's proportions (the rounding of a drag) becomes the one they will have.
  const bool turned = record.rotation == 90 || record.rotation == 270;
  // The source side that ends up along the page's width: for a 4000 x 3000 source turned by 90
  // degrees it is 3000, and the width factor is worked out from that.
  const std::uint32_t across = turned ? sourceHeight : sourceWidth;
  const std::uint32_t along = turned ? sourceWidth : sourceHeight;
  Resampling resampling{{width, height}, std::nullopt};
  if (across > 0 && along > 0) {
    resampling.factor = FactorForSide(across, record.capFactor, width);
    // Heights one pixel apart or less count as the same: asked for 301 where the factors give 300,
    // the copy becomes 300 high, while 350 stays 350. Adding one on both sides avoids an unsigned
    // subtraction that could wrap.
    if (const std::uint32_t proportional = ScaledSide(along, record.capFactor, *resampling.factor);
        proportional + 1 >= height && proportional <= height + 1)
      resampling.size.second = proportional;
  }
  return resampling;
}

} // namespace

// Writes the copy at the size asked for and then makes the record's factor agree with it, so that
// later renders from the factors come out at that width.
bool JImageManager::ResampleTo(std::string_view pathOrName, std::string_view folder, std::uint32_t width,
                               std::uint32_t height) {
  const std::string name = NormalizeImageName(FileNameOf(pathOrName));
  ImageRecord* record = m_images.Lookup(name);
  if (!record)
    return false;
  record->outputPath = JoinPath(folder, name);
  const auto [sourceWidth, sourceHeight] = SourceSize(record->sourcePath);
  const Resampling resampling = ResamplingOf(*record, sourceWidth, sourceHeight, width, height);
  // The factor changes only after the copy is written; a failed write leaves the old one in the
  // record.
  if (!WriteCopies({record}, resampling.size).written.front())
    return false;
  if (resampling.factor)
    record->sizeFactor = *resampling.factor;
  return true;
}

// Queues the render that a later ResampleTo with the same arguments takes. The job gets its own
// copy of the record, since the map may change meanwhile, and runs ResamplingOf on the worker,
// where the source's size is read.
void JImageManager::PrepareResample(std::string_view pathOrName, std::string_view folder, std::uint32_t width,
                                    std::uint32_t height) {
  const std::string name = NormalizeImageName(FileNameOf(pathOrName));
  const ImageRecord* current = m_images.Lookup(name);
  if (!current)
    return;
  ImageRecord record = *current;
  record.outputPath = JoinPath(folder, name);
  const std::string copyPath = record.outputPath;
  const std::string source = record.sourcePath;
  PrepareRender(
      copyPath, source, [record](std::uint32_t, std::uint32_t) { return std::vector<ImageRecord>{record}; },
      Queue::Join, [record, width, height](std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
        return ResamplingOf(record, sourceWidth, sourceHeight, width, height).size;
      });
}

// Answers from the record when there is one, without looking at a file, and otherwise probes the
// path. An unreadable file gives 0 x 0, and the result is still true.
bool JImageManager::GetImageSize(std::string_view path, std::uint32_t& width, std::uint32_t& height) const {
  if (const ImageRecord* record = m_images.Lookup(NormalizeImageName(FileNameOf(path)))) {
    width = record->outWidth;
    height = record->outHeight;
    return true;
  }
  std::tie(width, height) = SourceSize(std::string(path));
  return true;
}

bool JImageManager::RemoveImage(std::string_view name) { return m_images.RemoveKey(name); }

// Moves a picture's record and files to a new name, first the main copy, then the thumbnail if it
// has a record. An unknown old name or a new name already taken is refused before anything
// changes.
bool JImageManager::RenameImage(std::string_view name, std::string_view newName, std::string_view folder) {
  if (!m_images.Lookup(name) || m_images.Lookup(newName))
    return false;
  for (const bool thumbnail : {false, true}) {
    const std::string oldKey = thumbnail ? ThumbnailName(name) : std::string(name);
    const std::string newKey = thumbnail ? ThumbnailName(newName) : std::string(newName);
    ImageRecord* record = m_images.Lookup(oldKey);
    if (!record)
      continue;
    // A copy, because the record in the map is removed before the new one is stored.
    ImageRecord moved = *record;
    const bool hasCopy = !moved.outputPath.empty();
    if (hasCopy) {
      moved.outputPath = JoinPath(folder, newKey);
      std::error_code error;
      // The old file is looked for in the given folder, whichever folder the record named. Errors
      // are not reported: a 1x copy that is missing afterwards is rendered below, and there may be
      // no 2x copy to move.
      fs::rename(JoinPath(folder, FileNameOf(record->outputPath)), moved.outputPath, error);
      fs::rename(JoinPath(folder, HiDpiName(FileNameOf(record->outputPath))), HiDpiPathOf(moved.outputPath),
                 error);
    }
    m_images.RemoveKey(oldKey);
    m_images.SetAt(newKey, std::move(moved));
    // A copy that was not in the folder is made there from its source.
    if (hasCopy && !fs::exists(JoinPath(folder, newKey)))
      Regenerate(newKey, folder);
  }
  return true;
}

// Forgets the records, the collected source identities and the queued renders. Records saved by
// BeginEdit stay, so EndEdit can still bring them back.
void JImageManager::ClearImages() {
  m_images.RemoveAll();
  m_sourceIds.reset();
  DropAllPrepared();
}

void JImageManager::SetRecord(std::string_view name, ImageRecord record) {
  // The path is read here, before the record is moved into the map.
  NoteSource(record.sourcePath);
  m_images.SetAt(name, std::move(record));
}

bool JImageManager::GetSizeFactor(std::string_view name, float& value) const {
  return GetField(name, &ImageRecord::sizeFactor, value);
}
bool JImageManager::SetSizeFactor(std::string_view name, float value) {
  return SetField(name, &ImageRecord::sizeFactor, value);
}
bool JImageManager::GetQuality(std::string_view name, std::uint32_t& value) const {
  return GetField(name, &ImageRecord::quality, value);
}
bool JImageManager::SetQuality(std::string_view name, std::uint32_t value) {
  return SetField(name, &ImageRecord::quality, value);
}
bool JImageManager::GetRotation(std::string_view name, std::int32_t& value) const {
  return GetField(name, &ImageRecord::rotation, value);
}
bool JImageManager::SetRotation(std::string_view name, std::int32_t value) {
  return SetField(name, &ImageRecord::rotation, value);
}
bool JImageManager::GetBrightness(std::string_view name, std::int32_t& value) const {
  return GetField(name, &ImageRecord::brightness, value);
}
bool JImageManager::SetBrightness(std::string_view name, std::int32_t value) {
  return SetField(name, &ImageRecord::brightness, value);
}

// Saves a copy of the entire map; calling it again replaces the saved state with the present one.
void JImageManager::BeginEdit() { m_saved = m_images; }

// Ends an edit begun with BeginEdit and does nothing without one. Unless the changes are kept, the
// saved records come back, but files already written are not touched here. Queued renders are
// dropped either way.
void JImageManager::EndEdit(bool keep) {
  if (!m_saved)
    return;
  if (!keep)
    m_images = std::move(*m_saved);
  m_saved.reset();
  DropAllPrepared();
}

JWorkerPool& JImageManager::Workers() {
  if (!m_pool)
    m_pool = std::make_unique<JWorkerPool>();
  return *m_pool;
}

// Queues a render under the path that WriteCopies will look up. The two callbacks run on the
// worker after it has probed the source, so the calling thread does not read the file. Renders
// under one path are taken oldest first, so they have to be prepared in the order in which they
// will be written.
void JImageManager::PrepareRender(const std::string& copyPath, const std::string& source, RecordPlanner records,
                                  Queue queue, ExactSizer exactSize) {
  std::deque<PendingRender>& queued = m_prepared[copyPath];
  // LeaveToQueued is satisfied by a render of the same source already waiting under this path.
  // Join adds another behind it, as after an edit, when the queued one may hold other specs.
  if (queue == Queue::LeaveToQueued &&
      std::any_of(queued.begin(), queued.end(), [&](const PendingRender& render) { return render.source == source; }))
    return;
  // Shared by the queue entry and the job, as either may end first, and atomic because one thread
  // sets it while another reads it.
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  // The job holds values rather than references into the map, and the 2x setting as it is now. If
  // that setting changes the plan before the write, the specs differ and WriteCopies renders
  // again.
  queued.push_back({source, Workers().Submit([source, records = std::move(records), exactSize = std::move(exactSize),
                                      hiDpi = HiDpiCopies(), budget = &m_budget, dropped] {
                      // A render nobody will take does not start: a newer change superseded it.
                      if (dropped->load())
                        return PreparedRender{};
                      const auto [width, height] = SourceSize(source);
                      const std::vector<ImageRecord> planned = records(width, height);
                      std::vector<const ImageRecord*> pointers;
                      for (const ImageRecord& record : planned)
                        pointers.push_back(&record);
                      const RenderPlan plan = PlanRecords(pointers, width, height, hiDpi,
                                                          exactSize ? exactSize(width, height) : std::nullopt);
                      // The key is taken before the pixels are read. A source replaced during the
                      // render then has a newer stamp than the key, and WriteCopies does not use
                      // the outdated result.
                      PreparedRender prepared{MakeKey(source, plan.specs), {}};
                      prepared.rendered = RenderFile(source, plan.specs, *budget);
                      return prepared;
                    }),
                    std::move(dropped)});
}

// Hands over the oldest render queued for the path without waiting for it, or nothing when there
// is none.
std::optional<std::future<JImageManager::PreparedRender>> JImageManager::TakePrepared(const std::string& copyPath) {
  auto queued = m_prepared.find(copyPath);
  if (queued == m_prepared.end())
    return std::nullopt;
  std::future<PreparedRender> next = std::move(queued->second.front().result);
  queued->second.pop_front();
  // An emptied queue is erased, so a path found in the map has a render at its front.
  if (queued->second.empty())
    m_prepared.erase(queued);
  return next;
}

// Discards the renders queued for these copies. A job that has not started sees the flag and
// returns at once; one already rendering runs on, and its result is not used. The names are those
// of the first copy written, so the thumbnail's name for PrepareThumbnails.
void JImageManager::DropPrepared(const std::vector<std::string>& names, std::string_view folder) {
  for (const std::string& name : names) {
    auto queued = m_prepared.find(JoinPath(folder, name));
    if (queued == m_prepared.end())
      continue;
    for (PendingRender& render : queued->second)
      render.dropped->store(true);
    m_prepared.erase(queued);
  }
}

void JImageManager::DropAllPrepared() {
  // The flags are set before the clear, which gives up this side's hold on them.
  for (auto& [copy, queued] : m_prepared)
    for (PendingRender& render : queued)
      render.dropped->store(true);
  m_prepared.clear();
}

// Queues what AddImage will render for each path. The path has to be the same string AddImage gets
// later, because it becomes the source path in the key.
void JImageManager::PrepareImages(const std::vector<std::string>& paths, std::string_view folder,
                                  bool thumbnails) {
  // The job may outlive the caller's view, so it is given a string of its own.
  const std::string folderText(folder);
  for (const std::string& path : paths) {
    const std::string name = NormalizeImageName(FileNameOf(path));
    PrepareRender(JoinPath(folder, name), path, [path, name, folderText, thumbnails](std::uint32_t width,
                                                                                  std::uint32_t height) {
      NewRecords planned = PlanNewRecords(path, name, folderText, thumbnails, width, height);
      std::vector<ImageRecord> records{std::move(planned.main)};
      if (planned.thumbnail)
        records.push_back(std::move(*planned.thumbnail));
      return records;
    });
  }
}

// Queues what MakeThumbnail will render, planned from the records as they are now. Names without a
// record are skipped.
void JImageManager::PrepareThumbnails(const std::vector<std::string>& paths, std::string_view folder) {
  const std::string folderText(folder);
  for (const std::string& path : paths) {
    const std::string name = NormalizeImageName(FileNameOf(path));
    const ImageRecord* main = m_images.Lookup(name);
    if (!main)
      continue;
    const ImageRecord* thumb = m_images.Lookup(ThumbnailName(name));
    PrepareRender(JoinPath(folder, ThumbnailName(name)), main->sourcePath, [main = *main, thumb = thumb ? std::optional(*thumb) : std::nullopt, name,
                                     folderText](std::uint32_t width, std::uint32_t height) {
      ThumbnailRecords planned = PlanThumbnail(main, thumb, name, folderText, width, height);
      // The thumbnail comes first, as in MakeThumbnail, both for the path it is queued under and
      // for the order of the specs.
      return std::vector<ImageRecord>{std::move(planned.thumb), std::move(planned.main)};
    });
  }
}

// Queues what LeaveThumbnails will render. The names are looked up as given, without normalizing,
// as LeaveThumbnails does.
void JImageManager::PrepareLeavingThumbnails(const std::vector<std::string>& names, std::string_view folder) {
  const std::string folderText(folder);
  for (const std::string& name : names)
    if (const ImageRecord* record = m_images.Lookup(name))
      PrepareRender(JoinPath(folder, name), record->sourcePath,
                    [record = *record, name, folderText](std::uint32_t width, std::uint32_t height) {
                      return std::vector<ImageRecord>{PlanLeavingThumbnails(record, name, folderText, width, height)};
                    });
}

// Queues a render for Regenerate from a record the caller passes in, so an edit can be rendered
// before it is in the map. It is used if the map's record leads to the same specs by the time
// Regenerate runs.
void JImageManager::PrepareRegenerate(std::string_view name, std::string_view folder, ImageRecord record) {
  record.outputPath = JoinPath(folder, name);
  // Both strings are copied out before the record is moved into the lambda, because the order in
  // which arguments are evaluated is not fixed.
  const std::string copyPath = record.outputPath;
  const std::string source = record.sourcePath;
  PrepareRender(copyPath, source, [record = std::move(record)](std::uint32_t, std::uint32_t) {
    return std::vector<ImageRecord>{record};
  }, Queue::Join);
}

// Counts the queued renders that are not finished, whether running or still waiting for a worker.
// Waiting for zero seconds asks for the state without blocking.
std::size_t JImageManager::RendersPending() const {
  std::size_t pending = 0;
  for (const auto& [copy, queued] : m_prepared)
    for (const PendingRender& render : queued)
      if (render.result.valid() && render.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        ++pending;
  return pending;
}

} // namespace brimfold
