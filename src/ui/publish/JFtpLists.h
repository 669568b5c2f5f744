#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace brimfold {
template <class T>
class JNameToImage;
}

namespace brimfold::ui {

// A server path below a folder: "\" + name at the root "\", else folder + "\" + name.
std::string ServerChildPath(const std::string& folder, const std::string& name);

// What the two lists share: report rows with "Name", "Size", "Type" and "Last
// modified", sorting by header click, Ctrl+A, several rows selected, and rows
// dragged to the other list (never dropped on the list they came from).
class JFtpBasicList : public QTreeWidget {
  Q_OBJECT
public:
  enum Column { kName, kSize, kType, kDate };
  explicit JFtpBasicList(QWidget* parent = nullptr);

  // Whether a row shows a folder.
  bool IsFolderRow(const QTreeWidgetItem* item) const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  QStringList mimeTypes() const override;
  // The format this list accepts from the other one.
  virtual QString AcceptedFormat() const = 0;
};

// The computer's files in one folder.
class JFtpListControl : public JFtpBasicList {
  Q_OBJECT
public:
  static const QString kMimeFormat; // the local paths, one a line

  explicit JFtpListControl(QWidget* parent = nullptr);

  // Lists a folder; unless forced, nothing when it is the current one.
  void ListFolder(const std::string& folder, bool forced);
  // Always ends in "/".
  const std::string& CurrentFolder() const { return m_folder; }
  std::vector<std::string> GetSelectedPaths() const;
  // Selects the rows whose full paths are keys of the map and shows the first.
  void SelectByNames(const JNameToImage<std::string>& paths);
  // The drag data of local paths, as a drop onto the server list expects it.
  static QMimeData* MakeMimeData(const std::vector<std::string>& paths);

signals:
  // A drop of server rows: download into this local folder.
  void DownloadRequested(const std::string& destination);
  // A folder row was double-clicked.
  void FolderOpened(const std::string& folder);

protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void dropEvent(QDropEvent* event) override;
  QString AcceptedFormat() const override;

private:
  std::string m_folder;
};

// The files of the current server folder.
class JRemoteFtpList : public JFtpBasicList {
  Q_OBJECT
public:
  static const QString kMimeFormat;

  explicit JRemoteFtpList(QWidget* parent = nullptr);

  // One row; type 0 a file, 1 a folder. The folder becomes the current one.
  void AddItem(const std::string& name, int type, const std::string& date, std::int64_t size,
               const std::string& folder);
  void SetCurrentFolder(const std::string& folder) { m_folder = folder; }
  const std::string& CurrentFolder() const { return m_folder; }
  void GetSelected(std::vector<std::string>& folders, std::vector<std::string>& files) const;
  std::vector<std::string> CollectFolderNames() const;

signals:
  // A drop of local paths: upload them into `serverFolder`, then list `folderToList`.
  void UploadRequested(const std::vector<std::string>& paths, const std::string& serverFolder,
                       const std::string& folderToList);
  void FolderOpened(const std::string& serverFolder);
  void DeleteRequested();

protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QString AcceptedFormat() const override;

private:
  std::string m_folder;
};

} // namespace brimfold::ui
