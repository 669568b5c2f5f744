#pragma once

#include "images/CopyRenderer.h"
#include "images/DecodeBudget.h"
#include "images/ImageRecord.h"
#include "images/PictureProblem.h"
#include "base/FileIdentity.h"
#include "base/NameToImage.h"
#include "base/Settings.h"
#include "base/WorkerPool.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brimfold {

// Keeps one ImageRecord per page image and (re)writes the page's JPEG copies from
// the untouched sources. The only writer of picture files. Used from one thread;
// its worker pool only renders copies ahead of time (the Prepare calls) into memory,
// and the records and files still change one by one, in call order, on that thread.
class JImageManager {
public:
  JImageManager();
  ~JImageManager();
  JImageManager(const JImageManager&) = delete;
  JImageManager& operator=(const JImageManager&) = delete;

  // Every copy written from now on follows the "HiDpiCopies" setting of `settings`
  // (read at each write): when it is on, each user picture's copy gets a 2x copy
  // beside it (HiDpiName), at twice its size but never larger than the source;
  // when it is off, writing a copy removes its 2x copy. Without settings there are
  // no 2x copies. `settings` must outlive the manager.
  void FollowSettings(const JSettings& settings) { m_settings = &settings; }
  bool HiDpiCopies() const { return m_settings && m_settings->GetHiDpiCopies(); }

  // Registers the source at `path` under its normalised file name and, with a
  // folder, writes its copy there (and, with thumbnails, the "bfth_" copy). `path`
  // becomes "./" + name, except when it is already the page's own copy of that
  // record, which changes nothing. A source no decoder can read is refused: the
  // records and files stay as they were and the reason is returned.
  std::optional<PictureProblem> AddImage(std::string& path, std::optional<std::string_view> folder,
                                         bool thumbnails);
  // Creates or refreshes the "bfth_" record of a registered image and writes the
  // thumbnail, then rewrites the main copy at the enlarged size.
  void MakeThumbnail(std::string_view path, std::string_view folder);
  // The way back from MakeThumbnail: the copy of record `name` is written again at
  // the size factor it had on the page (the page fit when it came with thumbnails),
  // with its own quality, rotation and brightness. The "bfth_" file stays, its record goes.
  bool LeaveThumbnails(std::string_view name, std::string_view folder);
  // For a placeholder picture that thumbnails registered: its records go and its
  // copy becomes its source file again, as the page had it before.
  bool RestoreSourceCopy(std::string_view name, std::string_view folder);
  // True when record `name` keeps the size it had on the page before thumbnails.
  bool HasPageSize(std::string_view name) const;
  // Gives record `name` back the page size it keeps while thumbnails are on (as read
  // from the page's sidecar); false when there is no such record.
  bool SetPageSize(std::string_view name, float sizeFactor) {
    return SetField(name, &ImageRecord::pageSizeFactor, sizeFactor);
  }
  // Rewrites the copy of record `name` (key as passed) as folder/name. A source
  // that no longer decodes leaves the copy and the record as they were (false).
  bool Regenerate(std::string_view name, std::string_view folder);
  // Rewrites the copy at width x height (the turn is applied, the sides are not
  // exchanged; a height within a pixel of the picture's proportions becomes the
  // proportional one) and records that size; the size factor becomes the one that
  // gives that width, so later copies keep it. A failed write leaves the factors.
  bool ResampleTo(std::string_view pathOrName, std::string_view folder, std::uint32_t width,
                  std::uint32_t height);
  // The recorded copy size of the path's normalised name, else the file's own
  // upright pixel size (0 x 0 when it is not a picture). Always true.
  bool GetImageSize(std::string_view path, std::uint32_t& width, std::uint32_t& height) const;
  bool RemoveImage(std::string_view name);
  // Gives record `name` and its "bfth_" record the keys `newName` and "bfth_" +
  // `newName`; their copies in `folder` are renamed with them. False when `name`
  // has no record or `newName` has one.
  bool RenameImage(std::string_view name, std::string_view newName, std::string_view folder);
  // True when `path` is, by device and inode, the file a record's source names.
  bool IsSource(const std::string& path) const { return IsSourceFile(path, {}); }
  // The same for a file whose identity the caller has read already.
  bool IsSource(const FileIdentity& file) const;

  // An operation asks "is this file a source?" once per file it writes. While a
  // batch is open the sources' identities are read once, at the first question (and
  // the sources of records added meanwhile join them), instead of at every question.
  // Batches nest; the identities go with the last one, so a photo the user replaces
  // between operations is seen as it is then.
  class [[nodiscard]] SourceBatch {
  public:
    explicit SourceBatch(const JImageManager& images) : m_images(images) { ++m_images.m_batches; }
    ~SourceBatch() {
      if (--m_images.m_batches == 0)
        m_images.m_sourceIds.reset();
    }
    SourceBatch(const SourceBatch&) = delete;
    SourceBatch& operator=(const SourceBatch&) = delete;

  private:
    const JImageManager& m_images;
  };
  void ClearImages();
  void SetRecord(std::string_view name, ImageRecord record);

  // Field access by key as passed; false when there is no such record. Setters
  // change the record only: the caller then calls Regenerate.
  bool GetSizeFactor(std::string_view name, float& value) const;
  bool SetSizeFactor(std::string_view name, float value);
  bool GetQuality(std::string_view name, std::uint32_t& value) const;
  bool SetQuality(std::string_view name, std::uint32_t value);
  bool GetRotation(std::string_view name, std::int32_t& value) const;
  bool SetRotation(std::string_view name, std::int32_t value);
  bool GetBrightness(std::string_view name, std::int32_t& value) const;
  bool SetBrightness(std::string_view name, std::int32_t value);

  // The edit transaction around the image dialogs: EndEdit(false) gives back every
  // record as it was at BeginEdit. Files are the document's to restore.
  void BeginEdit();
  void EndEdit(bool keep);
  bool InEdit() const { return m_saved.has_value(); }

  // How many picture files the manager has written so far: a view that shows the
  // pictures tells by it whether a step changed any.
  std::uint64_t FilesWritten() const { return m_filesWritten; }

  // The current records, for the page's image sidecar.
  const JNameToImage<ImageRecord>& Images() const { return m_images; }
  const ImageRecord* Find(std::string_view name) const { return m_images.Lookup(name); }

  // Starts rendering, on the worker threads, the copies that AddImage(path,
  // folder, thumbnails) will write for each path, so a following run of AddImage
  // calls in the same order only writes files. A render whose inputs no longer
  // match (the file changed, the record differs) is ignored and redone in place.
  void PrepareImages(const std::vector<std::string>& paths, std::string_view folder,
                     bool thumbnails);
  // The same for the copies that MakeThumbnail(path, folder) will write for each path,
  // and that LeaveThumbnails(name, folder) will write for each name.
  void PrepareThumbnails(const std::vector<std::string>& paths, std::string_view folder);
  void PrepareLeavingThumbnails(const std::vector<std::string>& names, std::string_view folder);
  // The same for the copy that Regenerate(name, folder) will write once the record of
  // `name` reads `record`. Renders for one copy queue up and are taken in order, so a
  // change in several steps renders each step ahead.
  void PrepareRegenerate(std::string_view name, std::string_view folder, ImageRecord record);
  // The same for the copy that ResampleTo(pathOrName, folder, width, height) will write.
  void PrepareResample(std::string_view pathOrName, std::string_view folder, std::uint32_t width,
                       std::uint32_t height);
  // Forgets the renders started ahead for the copies of `names` in `folder`: a newer
  // change supersedes them. Running ones finish on their worker; nothing waits for them.
  void DropPrepared(const std::vector<std::string>& names, std::string_view folder);
  // How many of the renders started ahead are still running (never waits).
  std::size_t RendersPending() const;

  // The worker threads, started at the first use: as many as the processors the
  // process may use. Work on files (a save's copies) may run there too.
  JWorkerPool& Workers();

private:
  struct RenderKey {
    std::string sourcePath;
    std::uintmax_t fileSize = 0;
    std::int64_t modified = 0;
    std::vector<CopySpec> specs;
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
  };
  struct Rendered {
    RenderedCopies copies;
    std::optional<PictureProblem> problem; // set when the source did not decode
  };
  struct PreparedRender {
    RenderKey key;
    Rendered rendered;
  };
  struct PendingRender {
    std::string source;
    std::future<PreparedRender> result;
    std::shared_ptr<std::atomic<bool>> dropped; // set when nobody will take the result
  };
  struct WriteResult {
    std::vector<bool> written; // per record
    std::optional<PictureProblem> problem;
  };

  // Writes the copies of records that share one source from one decode; each
  // record's outWidth/outHeight are set and its write's success returned. A source
  // that does not decode writes nothing and changes no record. The records' 2x
  // copies are written or removed as HiDpiCopies says.
  WriteResult WriteCopies(const std::vector<ImageRecord*>& records,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>> exactSize = {});
  [[nodiscard]] bool WriteFile(const std::string& outputPath, const std::optional<std::string>& jpeg,
                 const std::string& source) const;
  bool IsSourceFile(const std::string& path, const std::string& alsoSource) const;
  // The identities of every record's source, current and saved.
  FileIdentitySet SourceIdentities() const;
  // A record with source `path` joined the map: the open batch's identities take it in.
  void NoteSource(const std::string& path);
  // The records a write will have, made on a worker from the source's upright size.
  using RecordPlanner = std::function<std::vector<ImageRecord>(std::uint32_t width, std::uint32_t height)>;
  // Whether a render for a copy that has renders queued already joins the queue, or is left
  // to one of the same source (it serves, or, if its inputs changed, is redone in place).
  enum class Queue { Join, LeaveToQueued };
  // Renders on the workers what WriteCopies will write for the planned records of `source`;
  // `copyPath` is the output path of the first of them, which names the render.
  // The exact size of the copies (ResampleTo's), from the source's upright size; none: the records'.
  using ExactSizer =
      std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::uint32_t width, std::uint32_t height)>;
  void PrepareRender(const std::string& copyPath, const std::string& source, RecordPlanner records,
                     Queue queue = Queue::LeaveToQueued, ExactSizer exactSize = {});
  // The render started ahead for `copyPath` next in line, if any; dropped ones are skipped.
  std::optional<std::future<PreparedRender>> TakePrepared(const std::string& copyPath);
  void DropAllPrepared();
  static RenderKey MakeKey(const std::string& sourcePath, std::vector<CopySpec> specs);
  static Rendered RenderFile(const std::string& sourcePath, const std::vector<CopySpec>& specs, DecodeBudget& budget);

  template <class T>
  bool GetField(std::string_view name, T ImageRecord::*field, T& value) const {
    const ImageRecord* record = m_images.Lookup(name);
    if (record)
      value = record->*field;
    return record != nullptr;
  }
  template <class T>
  bool SetField(std::string_view name, T ImageRecord::*field, T value) {
    ImageRecord* record = m_images.Lookup(name);
    if (record)
      record->*field = value;
    return record != nullptr;
  }

  JNameToImage<ImageRecord> m_images;
  std::optional<JNameToImage<ImageRecord>> m_saved;
  // Per copy (its output path), the renders started ahead, oldest first.
  std::unordered_map<std::string, std::deque<PendingRender>> m_prepared;
  const JSettings* m_settings = nullptr;
  mutable std::uint64_t m_filesWritten = 0;
  // One budget for every decode of the process, on the workers as on the calling thread.
  DecodeBudget& m_budget = ProcessDecodeBudget();
  std::unique_ptr<JWorkerPool> m_pool; // started at the first use
  mutable int m_batches = 0;
  mutable std::optional<FileIdentitySet> m_sourceIds; // while a batch is open, once asked
};

} // namespace brimfold
