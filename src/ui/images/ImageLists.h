#pragma once

#include "images/PhotoTypes.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

class QFileInfo;
class QLabel;

namespace brimfold {
class JImageManager;
}

namespace brimfold::ui {

class JIconCache;
struct PhotoThumbnail;

// "1,234 KB": the size in bytes divided by 1000, truncated.
std::string FileSizeText(std::uintmax_t bytes);
// The local date of a last-write time as MM/DD/YY.
std::string FileDateText(const QDateTime& modified);

// One row of a file list.
struct FileRecord {
  std::string name;
  std::string sizeText;
  std::string pixelText;
  std::string typeText;
  std::string dateText;
  std::string path;
  unsigned extIndex = 0; // an out-of-range index: no icon
  unsigned listIndex = 0;
};

// A report list with sorting by header click, drag and drop of rows between
// lists and within one with auto-scroll, Ctrl+A and Delete. Knows nothing of files.
class JBasicList : public QTreeWidget {
  Q_OBJECT
public:
  explicit JBasicList(QWidget* parent = nullptr);
  ~JBasicList() override;

  void SetDragMode(bool canDrag, bool acceptFromOthers, bool acceptFromSelf);
  void SetNoSort(bool noSort) { m_noSort = noSort; }
  void Sort(int column, bool ascending);
  int SortColumn() const { return m_sortColumn; }
  bool SortAscending() const { return m_ascending; }

  // The drag, driven by the mouse; public so a caller can drive it by positions.
  void BeginDrag();
  void DragMoveTo(const QPoint& globalPos);
  void DropAt(const QPoint& globalPos);
  void EndDrag();
  bool IsDragging() const { return m_dragging; }
  int DropIndex() const { return m_dropIndex; }
  bool AcceptsDrops() const { return m_acceptFromOthers || m_acceptFromSelf; }
  // The row under a point of the viewport, -1 over empty space.
  int RowAt(const QPoint& viewportPos) const;
  // Shows or removes the drop highlight of a row.
  void SetDropHighlight(int row);

  virtual int CompareSortTexts(int column, const QString& a, const QString& b) const;

signals:
  void RowSelected(const QString& path);                                          // 2031
  void SelectionNotified();                                                       // 2033
  void RowsSwapped(brimfold::ui::JBasicList* list, const QString& first, const QString& second); // 2138
  void DeletePressed(brimfold::ui::JBasicList* list);                             // 2142

protected:
  virtual QString GetSortText(int row, int column) const;
  // Puts the rows in `order` (old row indices in their new order).
  virtual void ApplyOrder(const std::vector<int>& order);
  virtual void OnReorderDrop() {}
  virtual void OnDropFrom(JBasicList* /*source*/, int /*dropIndex*/) {}
  virtual void AfterInput() {}

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The view's own drag is replaced by the drag between lists above; the view
  // still keeps a multiple selection when a selected row is pressed to drag it.
  void startDrag(Qt::DropActions) override {}

private:
  void OnHeaderClicked(int column);
  void OnScrollTimer();
  QPixmap DragPixmap() const;
  static JBasicList* ListAt(const QPoint& globalPos);

  int m_sortColumn = -1;
  bool m_ascending = true;
  bool m_noSort = false;
  bool m_canDrag = false;
  bool m_acceptFromOthers = false;
  bool m_acceptFromSelf = false;
  bool m_dragging = false;
  int m_dropIndex = -1;
  int m_highlightRow = -1;
  QPoint m_pressPos;
  bool m_pressed = false;
  QList<QTreeWidgetItem*> m_pressSelection; // the selection as the last press left it
  QPointer<JBasicList> m_lastTarget;
  QPoint m_lastCursor;
  QTimer m_scrollTimer;
  std::unique_ptr<QLabel> m_dragImage;
  static constexpr int kEnterZoneDelay = 250;
  static constexpr int kScrollInterval = 200;
  static constexpr int kScrollZone = 40;
};

// A list of local files, one FileRecord per row, columns "Name", "Size", "Type",
// "Last modified".
class JBaseList : public JBasicList {
  Q_OBJECT
public:
  explicit JBaseList(JIconCache* icons, QWidget* parent = nullptr);

  // Sets the column widths for a list of that width (the columns exist from the start).
  virtual void Create(int width);
  void AddRecord(FileRecord record);
  void AddFile(const std::string& path, const QFileInfo& info, int extIndex);
  void ClearAll();
  void DeleteRow(int index);
  const FileRecord* RecordAt(int index) const;
  int RecordCount() const { return static_cast<int>(m_records.size()); }
  void ReplaceRecord(int index, const FileRecord& record);
  // The row of the name's normalised form, without regard to case; -1 when none.
  int FindByName(const std::string& name) const;
  void SelectByName(const std::string& name);
  void SelectAllRows();
  void DeselectAll();
  void GetAllPaths(std::vector<std::string>& paths) const;
  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  void MoveSelection(int direction);
  void SwapRows(int i, int j);
  // Rows show their photo, rendered on the icon cache's worker, at `size`; a row
  // whose file does not decode says so, with the reason, in its "Type" column.
  void ShowPhotos(QSize size);
  // Each column as wide as its widest text, header included; when they are wider
  // together than the list, the name column gives up the difference (names are
  // shortened in the middle), so every column is seen without scrolling.
  void FitColumns();

  int CompareSortTexts(int column, const QString& a, const QString& b) const override;

signals:
  // A row's photo (or the reason it has none) arrived.
  void PhotoShown(const QString& path);

protected:
  // The list's inner width changes with the window and with its vertical scroll bar.
  bool viewportEvent(QEvent* event) override;
  QString GetSortText(int row, int column) const override;
  void ApplyOrder(const std::vector<int>& order) override;
  void AfterInput() override;
  virtual QStringList RowTexts(const FileRecord& record) const;
  void RefreshTexts(int row);
  void InsertRow(const FileRecord& record);
  std::string TypeTextFor(const std::string& name);

  std::vector<FileRecord> m_records;
  bool m_notifySelection = true;
  // The name column's width that fits its texts, before it was narrowed to the list.
  int m_namesWidth = 0;

private:
  // Narrows the name column to what the other columns leave of the list's width.
  void FitNamesToWidth();
  void RefillIconTable();
  void RequestPhoto(const FileRecord& record);
  void OnPhoto(const std::string& path, const PhotoThumbnail& thumbnail);
  JIconCache* m_icons;
  std::vector<int> m_iconTable;
  QSize m_photoSize;
  // Photos asked for rows that are gone are dropped: each fill of the list has its own ticket.
  std::shared_ptr<int> m_photoTicket = std::make_shared<int>();
};

// The picture files of one folder.
class JBrowseListControl : public JBaseList {
  Q_OBJECT
public:
  explicit JBrowseListControl(JIconCache* icons, QWidget* parent = nullptr);
  void FillFromFolder(const std::filesystem::path& folder);

signals:
  void AddRequested(); // 1032: a double click anywhere, or Enter

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The pictures of the page, in page order.
class JImageListControl : public JBaseList {
  Q_OBJECT
public:
  explicit JImageListControl(JIconCache* icons, QWidget* parent = nullptr);
  virtual void Fill(const std::vector<std::string>& paths);

signals:
  // Rows dragged within the list and dropped at `dropIndex` (-1: below the rows).
  void ReorderDropRequested(int dropIndex);
  // Rows of `source` dropped at `dropIndex`.
  void DropFromRequested(brimfold::ui::JBasicList* source, int dropIndex);

protected:
  void OnReorderDrop() override;
  void OnDropFrom(JBasicList* source, int dropIndex) override;
};

// The page pictures with file and pixel sizes: "Name", "Size", "Pixel width x height".
class JManipListControl : public JImageListControl {
  Q_OBJECT
public:
  explicit JManipListControl(JIconCache* icons, QWidget* parent = nullptr);
  void SetImageManager(const JImageManager* images) { m_images = images; }
  void Create(int width) override;
  void Fill(const std::vector<std::string>& paths) override;
  void RefreshRow(int index);
  int CompareSortTexts(int column, const QString& a, const QString& b) const override;

protected:
  QStringList RowTexts(const FileRecord& record) const override;

private:
  const JImageManager* m_images = nullptr;
};

} // namespace brimfold::ui
