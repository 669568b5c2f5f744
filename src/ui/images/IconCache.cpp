/*
 * Keeps a table from keys to type names and icon indexes, filled by one worker thread and by
 * callers after a miss. Init starts the worker, which fills the image types and folder entries
 * with pauses between them, then takes photo jobs from a queue until the destructor stops it.
 * While the worker runs, m_lock guards the entries, icon names, jobs and both flags, and m_wake
 * announces new jobs and flags. Finished thumbnails go to the UI thread as queued calls; icons are
 * built and kept there without the lock.
 */
#include "IconCache.h"

#include "ImageLists.h"
#include "base/FileIo.h"
#include "images/DecodeBudget.h"
#include "images/ImageDecoder.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>
#include <QApplication>

#include <chrono>
#include <new>

namespace brimfold::ui {

namespace {

IconCacheEntry NamedEntry(const QMimeType& type) {
  IconCacheEntry entry;
  entry.typeName = type.comment().toStdString();
  return entry;
}

QString IconNameOf(const QMimeType& type) {
  return type.iconName().isEmpty() ? type.genericIconName() : type.iconName();
}

} // namespace

JIconCache::~JIconCache() {
  {
    // The flag is set under the lock, so the worker cannot test it, miss the notification and
    // sleep on. A photo being decoded is still finished before join returns.
    std::lock_guard guard(m_lock);
    m_stopping = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  if (m_worker.joinable())
    m_worker.join();
}

void JIconCache::WaitForWorker() {
  std::unique_lock guard(m_lock);
  if (m_worker.joinable())
    m_wake.wait(guard, [this] { return m_typesFilled; });
}

std::string JIconCache::ExtensionOf(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// Must run at most once: assigning to m_worker while it is joinable would end the program. The
// entries are written here without the lock, which holds because the thread starts last.
void JIconCache::Init(const std::string& defaultTemplate) {
  if (!defaultTemplate.empty() && QFileInfo::exists(QString::fromStdString(defaultTemplate))) {
    QMimeDatabase db;
    QMimeType type = db.mimeTypeForFile(QString::fromStdString(defaultTemplate));
    IconCacheEntry entry = NamedEntry(type);
    entry.iconIndex = IndexOfIconName(IconNameOf(type));
    for (const char* key : {".htm", ".cdf", ".html"})
      m_entries[key] = entry;
  }
  // An idle worker: it sleeps between answers so that it never competes with start-up.
  m_worker = std::thread([this] { RunWorker(); });
}

bool JIconCache::Rest(std::chrono::milliseconds pause) {
  std::unique_lock guard(m_lock);
  // wait_for returns the predicate's value, so a full pause gives true and a stop gives false.
  return !m_wake.wait_for(guard, pause, [this] { return m_stopping; });
}

void JIconCache::RunWorker() {
  using namespace std::chrono_literals;
  QMimeDatabase db;
  for (const std::string& extension : ImageExtensions()) {
    QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdString(extension), QMimeDatabase::MatchExtension);
    // The default type is the database's answer for an extension it does not know; leaving it out
    // keeps that key a miss.
    if (!type.isValid() || type.isDefault())
      continue;
    IconCacheEntry entry = NamedEntry(type);
    entry.iconIndex = IndexOfIconName(IconNameOf(type));
    Insert(extension, entry);
    if (!Rest(50ms))
      return;
  }
  Insert("folder", IconCacheEntry{IndexOfIconName(QStringLiteral("folder")), {}});
  if (!Rest(30ms))
    return;
  Insert("open folder", IconCacheEntry{IndexOfIconName(QStringLiteral("folder-open")), {}});
  if (!Rest(30ms))
    return;
  Insert("server", IconCacheEntry{IndexOfIconName(QStringLiteral("network-server")), {}});
  {
    std::lock_guard guard(m_lock);
    m_typesFilled = true;
  }
  m_wake.notify_all();
  RenderThumbnails();
}

void JIconCache::RequestThumbnails(const std::vector<std::string>& paths, QSize size, std::weak_ptr<const void> owner,
                                   PhotoThumbnailReady ready) {
  auto shared = std::make_shared<const PhotoThumbnailReady>(std::move(ready));
  {
    std::lock_guard guard(m_lock);
    for (const std::string& path : paths)
      m_jobs.push_back({path, size, owner, shared});
  }
  m_wake.notify_all();
}

void JIconCache::RenderThumbnails() {
  for (;;) {
    ThumbnailJob job;
    {
      std::unique_lock guard(m_lock);
      m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_stopping)
        return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Tested before the costly decoding and again on the UI thread, since the owner can go at any
    // time between.
    if (job.owner.expired())
      continue;
    PhotoThumbnail thumbnail = RenderThumbnail(job.path, job.size);
    // The call holds the job and the picture but not the cache, so it can still run after the
    // cache is destroyed.
    QMetaObject::invokeMethod(
        qApp,
        [job = std::move(job), thumbnail = std::move(thumbnail)] {
          if (auto owner = job.owner.lock())
            (*job.ready)(job.path, thumbnail);
        },
        Qt::QueuedConnection);
  }
}

PhotoThumbnail JIconCache::RenderThumbnail(const std::string& path, QSize size) {
  PhotoThumbnail thumbnail;
  std::optional<std::string> data = ReadWholeFile(path);
  std::optional<DecodedImage> decoded;
  // Running out of memory becomes the result for this one photo; an exception leaving the thread
  // would end the program.
  try {
    if (data)
      decoded = DecodeImage(*data, static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height()),
                            &ProcessDecodeBudget());
  } catch (const std::bad_alloc&) {
    thumbnail.problem = PictureProblem::TooLarge;
    return thumbnail;
  }
  // A file that could not be read arrives here too, with `data` empty.
  if (!decoded) {
    thumbnail.problem = ClassifyUndecodable(data);
    return thumbnail;
  }
  const Orientation& turn = decoded->info.orientation;
  const RgbImage upright = turn.IsIdentity() ? std::move(decoded->pixels) : turn.Apply(decoded->pixels);
  const QImage full(upright.pixels.data(), static_cast<int>(upright.width), static_cast<int>(upright.height),
                    static_cast<qsizetype>(upright.Stride()), QImage::Format_RGB888);
  thumbnail.picture = full.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return thumbnail;
}

// Names are only appended, so an index once given stays valid. The method takes m_lock itself; a
// caller already holding it would deadlock.
int JIconCache::IndexOfIconName(const QString& iconName) {
  std::lock_guard guard(m_lock);
  for (std::size_t i = 0; i < m_iconNames.size(); ++i)
    if (m_iconNames[i] == iconName)
      return static_cast<int>(i);
  m_iconNames.push_back(iconName);
  return static_cast<int>(m_iconNames.size() - 1);
}

void JIconCache::Insert(const std::string& key, IconCacheEntry entry) {
  std::lock_guard guard(m_lock);
  m_entries[key] = std::move(entry);
}

// On a miss iconIndex is -1 and typeName keeps what the caller had in it.
bool JIconCache::Lookup(const std::string& fileName, int& iconIndex, std::string& typeName) const {
  std::string key = ExtensionOf(fileName);
  iconIndex = -1;
  if (key.empty())
    return false;
  std::lock_guard guard(m_lock);
  auto it = m_entries.find(key);
  if (it == m_entries.end())
    return false;
  iconIndex = it->second.iconIndex;
  typeName = it->second.typeName;
  return true;
}

// The fixed keys have no dot, so no file name can reach them through Lookup.
bool JIconCache::LookupKey(const std::string& key, int& iconIndex) const {
  std::lock_guard guard(m_lock);
  auto it = m_entries.find(key);
  iconIndex = it == m_entries.end() ? -1 : it->second.iconIndex;
  return it != m_entries.end();
}

void JIconCache::Add(const std::string& fileName, int iconIndex, const std::string& typeName) {
  std::string key = ExtensionOf(fileName);
  if (!key.empty())
    Insert(key, IconCacheEntry{iconIndex, typeName});
}

// A type the database does not know is not stored, so the next call for it asks again.
IconCacheEntry JIconCache::Describe(const std::string& fileName) {
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault())
    return {};
  IconCacheEntry entry = NamedEntry(type);
  entry.iconIndex = IndexOfIconName(IconNameOf(type));
  Add(fileName, entry.iconIndex, entry.typeName);
  return entry;
}

QIcon JIconCache::Icon(int iconIndex) const {
  if (iconIndex < 0)
    return {};
  auto cached = m_icons.find(iconIndex);
  if (cached != m_icons.end())
    return cached->second;
  QString name;
  {
    // The name is copied under the lock because the worker may be adding names, which can move the
    // table.
    std::lock_guard guard(m_lock);
    if (static_cast<std::size_t>(iconIndex) >= m_iconNames.size())
      return {};
    name = m_iconNames[static_cast<std::size_t>(iconIndex)];
  }
  // Without an icon theme the style's generic file and folder icons stand in.
  QStyle::StandardPixmap fallback = name.startsWith(QLatin1String("folder")) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon;
  QIcon icon = QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
  m_icons[iconIndex] = icon;
  return icon;
}

} // namespace brimfold::ui
