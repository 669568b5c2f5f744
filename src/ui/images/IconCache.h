#pragma once

#include "images/PictureProblem.h"

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brimfold::ui {

struct IconCacheEntry {
  int iconIndex = -1;
  std::string typeName;
};

// A photo as a list shows it: the picture scaled to fit the list's icon, or why it
// cannot be read (and so cannot go on a page).
struct PhotoThumbnail {
  QImage picture;
  std::optional<PictureProblem> problem;
};
using PhotoThumbnailReady = std::function<void(const std::string& path, const PhotoThumbnail& thumbnail)>;

// The file-type icons and type names shown beside files in every file list.
// Asking the MIME database and the icon theme is slow, so the common types are
// filled by an idle background worker and the rest on demand by the lists.
// Keys are extensions with their dot, compared exactly, or "folder",
// "open folder" and "server". An icon index points into the cache's table of
// theme icon names; the icons themselves are made on the UI thread (Icon).
// After the types, the same worker renders photo thumbnails for the lists.
class JIconCache {
public:
  JIconCache() = default;
  ~JIconCache();
  JIconCache(const JIconCache&) = delete;
  JIconCache& operator=(const JIconCache&) = delete;

  // Fills the HTML entries from the template at `defaultTemplate` (when it
  // exists), then starts the worker and returns at once.
  void Init(const std::string& defaultTemplate);
  // Waits until the worker has filled the common types; only tests need it.
  void WaitForWorker();

  // Queues photos for the worker, which decodes each at a reduced scale (a JPEG in
  // its DCT), makes it upright and fits it into `size`; `ready` hears of each on the
  // UI thread, in order, while `owner` lives. A photo whose owner is gone is skipped.
  void RequestThumbnails(const std::vector<std::string>& paths, QSize size, std::weak_ptr<const void> owner,
                         PhotoThumbnailReady ready);

  bool Lookup(const std::string& fileName, int& iconIndex, std::string& typeName) const;
  bool Folder(int& iconIndex) const { return LookupKey("folder", iconIndex); }
  bool OpenFolder(int& iconIndex) const { return LookupKey("open folder", iconIndex); }
  bool Server(int& iconIndex) const { return LookupKey("server", iconIndex); }
  void Add(const std::string& fileName, int iconIndex, const std::string& typeName);
  // Asks the MIME database for a file of that name (no disk access), registers
  // the icon and returns the entry; used by the lists after a miss.
  IconCacheEntry Describe(const std::string& fileName);

  // The icon of an index; a null icon for -1 or an unknown index. UI thread only.
  QIcon Icon(int iconIndex) const;

private:
  static std::string ExtensionOf(const std::string& fileName);
  bool LookupKey(const std::string& key, int& iconIndex) const;
  void Insert(const std::string& key, IconCacheEntry entry);
  int IndexOfIconName(const QString& iconName);
  void RunWorker();
  // Sleeps between the worker's answers, so that it never competes with start-up; false
  // when the cache is going away, which ends the sleep at once.
  bool Rest(std::chrono::milliseconds pause);
  void RenderThumbnails();
  static PhotoThumbnail RenderThumbnail(const std::string& path, QSize size);

  struct ThumbnailJob {
    std::string path;
    QSize size;
    std::weak_ptr<const void> owner;
    std::shared_ptr<const PhotoThumbnailReady> ready;
  };

  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<ThumbnailJob> m_jobs;
  bool m_typesFilled = false;
  bool m_stopping = false;
  std::map<std::string, IconCacheEntry> m_entries;
  std::vector<QString> m_iconNames;
  mutable std::map<int, QIcon> m_icons; // UI thread only
  std::thread m_worker;
};

} // namespace brimfold::ui
