/*
 * Two sortable file lists, local and server, that ask their owner for transfers through signals
 * and move no files themselves. Both fill their rows through SetRow, which marks folders in the
 * name cell, and build full paths from m_folder and the name text. Each accepts only the MIME
 * format the other one produces, so a drop on the server list requests an upload and a drop on the
 * local list a download. ListFolder reads a local folder in one go, while server rows arrive
 * singly through AddItem. Local folders end in "/"; server paths use "\" and go through
 * ServerChildPath.
 */
#include "JFtpLists.h"

#include "FtpListTexts.h"
#include "QtText.h"
#include "base/NameToImage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include <filesystem>
#include <system_error>

namespace brimfold::ui {

namespace {

// Rows keep their kind in the name cell, so sorting cannot mix them up.
constexpr int kFolderRole = Qt::UserRole + 1;

// A row that sorts as the lists of the program do: names and types by their
// bytes, sizes by their number, dates (MM/DD/YY) by year, month and day.
class FtpRow : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;

  // Sizes and dates are parsed back from the cell text, so SizeValue and DateValue must keep up
  // with the formats written into the rows. A row outside a tree compares by name.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QString mine = text(column);
    const QString theirs = other.text(column);
    switch (column) {
    case JFtpBasicList::kSize: return SizeValue(mine) < SizeValue(theirs);
    case JFtpBasicList::kDate: return DateValue(mine) < DateValue(theirs);
    default: return mine.toUtf8() < theirs.toUtf8();
    }
  }

private:
  // Commas are dropped and the text up to the first space is read: "1,234 KB" gives 1234, and a
  // folder's empty cell gives 0. The unit is ignored, so sizes compare correctly only when they
  // share one.
  static long long SizeValue(QString size) { return size.remove(QLatin1Char(',')).section(QLatin1Char(' '), 0, 0).toLongLong(); }
  // "03/15/24" gives 24 * 10000 + 3 * 100 + 15 = 240315. Text that does not split into three parts
  // gives 0 and sorts before the dates.
  static int DateValue(const QString& date) {
    const QStringList parts = date.split(QLatin1Char('/'));
    if (parts.size() != 3)
      return 0;
    return parts[2].toInt() * 10000 + parts[0].toInt() * 100 + parts[1].toInt();
  }
};

void SetRow(QTreeWidgetItem& row, const QString& name, const QString& size, const QString& type,
            const QString& date, bool folder) {
  row.setText(JFtpBasicList::kName, name);
  row.setText(JFtpBasicList::kSize, size);
  row.setText(JFtpBasicList::kType, type);
  row.setText(JFtpBasicList::kDate, date);
  row.setData(JFtpBasicList::kName, kFolderRole, folder);
  row.setIcon(JFtpBasicList::kName, folder ? FolderIcon() : FileIcon(name));
  row.setTextAlignment(JFtpBasicList::kSize, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

// The root already is a separator, so only deeper folders get another: "\docs" and "a.txt" give
// "\docs\a.txt".
std::string ServerChildPath(const std::string& folder, const std::string& name) {
  return folder == "\\" ? "\\" + name : folder + "\\" + name;
}

JFtpBasicList::JFtpBasicList(QWidget* parent) : QTreeWidget(parent) {
  setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                   QStringLiteral("Last modified")});
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(true);
  // Column -1 means no sort column: rows keep the order they were added in until the user clicks a
  // header.
  sortByColumn(-1, Qt::AscendingOrder);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // With a move, Qt would remove the dragged rows from the source list after the drop.
  setDefaultDropAction(Qt::CopyAction);
  setUniformRowHeights(true);
}

// A null item counts as no folder, so the drop handlers can pass on what itemAt() returns for the
// empty area.
bool JFtpBasicList::IsFolderRow(const QTreeWidgetItem* item) const {
  return item && item->data(kName, kFolderRole).toBool();
}

// The base class goes first so that the viewport has its new width. At 800 pixels a quarter is 200
// and the columns get 260, 160, 180 and 180, which leaves 20 free. The floor of 40 keeps columns
// visible in a narrow list. Widths the user dragged are replaced at the next resize.
void JFtpBasicList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  const int quarter = viewport()->width() / 4;
  setColumnWidth(kName, quarter + 60);
  setColumnWidth(kSize, std::max(40, quarter - 40));
  setColumnWidth(kType, std::max(40, quarter - 20));
  setColumnWidth(kDate, std::max(40, quarter - 20));
}

// This is the format taken in, not the one dragged out; mimeData() sets that one.
QStringList JFtpBasicList::mimeTypes() const { return {AcceptedFormat()}; }

void JFtpBasicList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() != this && event->mimeData()->hasFormat(AcceptedFormat()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void JFtpBasicList::dragMoveEvent(QDragMoveEvent* event) {
  // Anywhere on the list: a folder row takes the drop into that folder, the
  // rest of the list into the list's own folder.
  if (event->source() != this && event->mimeData()->hasFormat(AcceptedFormat()))
    event->acceptProposedAction();
  else
    event->ignore();
}

// --- local files ---

const QString JFtpListControl::kMimeFormat = QStringLiteral("application/x-brimfold-local-files");

JFtpListControl::JFtpListControl(QWidget* parent) : JFtpBasicList(parent) {
  setObjectName(QStringLiteral("localList"));
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (!IsFolderRow(item))
      return;
    const std::string folder = m_folder + FromQ(item->text(kName));
    // The folder may have gone since it was listed, so it is checked again, with an error code
    // instead of an exception.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
      emit FolderOpened(folder);
  });
}

QString JFtpListControl::AcceptedFormat() const { return JRemoteFtpList::kMimeFormat; }

void JFtpListControl::ListFolder(const std::string& folder, bool forced) {
  if (folder.empty())
    return;
  // The slash is added before the comparison, so "/home/me" and "/home/me/" count as the same
  // folder. Working on a copy also lets a caller pass CurrentFolder() itself.
  std::string wanted = folder.back() == '/' ? folder : folder + '/';
  if (!forced && QString::compare(ToQ(wanted), ToQ(m_folder), Qt::CaseInsensitive) == 0)
    return;
  m_folder = std::move(wanted);
  // With sorting on, rows would be sorted again while they are being filled; turning it back on
  // below sorts them once.
  setSortingEnabled(false);
  clear();
  // The error code overloads do not throw: a folder that cannot be opened leaves the list empty,
  // and a failure on the way keeps the rows read so far. Trouble with a single entry goes to
  // statError and does not end the loop.
  std::error_code error;
  for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code statError;
    const bool folderRow = entry.is_directory(statError);
    const QString name = ToQ(entry.path().filename().string());
    const QDateTime modified = QFileInfo(ToQ(entry.path().string())).lastModified();
    auto* row = new FtpRow(this);
    const std::uintmax_t size = folderRow ? 0 : entry.file_size(statError);
    // On failure file_size returns the largest value of its type, so statError decides and the row
    // shows a size of 0.
    SetRow(*row, name, folderRow ? QString() : SizeText(statError ? 0 : static_cast<std::int64_t>(size)),
           folderRow ? kFolderType : TypeText(name), DateText(modified), folderRow);
  }
  setSortingEnabled(true);
}

std::vector<std::string> JFtpListControl::GetSelectedPaths() const {
  std::vector<std::string> paths;
  for (const QTreeWidgetItem* item : selectedItems())
    paths.push_back(m_folder + FromQ(item->text(kName)));
  return paths;
}

void JFtpListControl::SelectByNames(const JNameToImage<std::string>& paths) {
  clearSelection();
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    // The keys must be spelled like m_folder plus name, with "/" before the name.
    if (!paths.Contains(m_folder + FromQ(row->text(kName))))
      continue;
    row->setSelected(true);
    if (!first)
      first = row;
  }
  if (first)
    scrollToItem(first);
}

// The server list's dropEvent splits on the same newline, so the two must change together. The
// caller owns the returned object.
QMimeData* JFtpListControl::MakeMimeData(const std::vector<std::string>& paths) {
  QStringList lines;
  for (const std::string& path : paths)
    lines << ToQ(path);
  auto* mime = new QMimeData;
  mime->setData(kMimeFormat, lines.join(QLatin1Char('\n')).toUtf8());
  return mime;
}

QMimeData* JFtpListControl::mimeData(const QList<QTreeWidgetItem*>& items) const {
  std::vector<std::string> paths;
  for (const QTreeWidgetItem* item : items)
    paths.push_back(m_folder + FromQ(item->text(kName)));
  return MakeMimeData(paths);
}

void JFtpListControl::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* row = itemAt(event->position().toPoint());
  if (event->source() == this || !event->mimeData()->hasFormat(AcceptedFormat()) || m_folder.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Both forms end in "/": a drop on the folder row "docs" in "/home/me/" requests
  // "/home/me/docs/", a drop on a file row or empty area "/home/me/". The base dropEvent is not
  // called, so Qt adds no rows.
  emit DownloadRequested(IsFolderRow(row) ? m_folder + FromQ(row->text(kName)) + "/" : m_folder);
}

// --- server files ---

const QString JRemoteFtpList::kMimeFormat = QStringLiteral("application/x-brimfold-server-files");

JRemoteFtpList::JRemoteFtpList(QWidget* parent) : JFtpBasicList(parent) {
  setObjectName(QStringLiteral("remoteList"));
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (IsFolderRow(item))
      emit FolderOpened(ServerChildPath(m_folder, FromQ(item->text(kName))));
  });
}

QString JRemoteFtpList::AcceptedFormat() const { return JFtpListControl::kMimeFormat; }

void JRemoteFtpList::AddItem(const std::string& name, int type, const std::string& date, std::int64_t size,
                             const std::string& folder) {
  m_folder = folder;
  const bool folderRow = type != 0;
  const QString text = ToQ(name);
  // The earlier state is restored, so a caller that turned sorting off for many rows does not get
  // a sort after each one.
  const bool sorting = isSortingEnabled();
  setSortingEnabled(false);
  auto* row = new FtpRow(this);
  SetRow(*row, text, folderRow ? QString() : SizeText(size), folderRow ? kFolderType : TypeText(text), RemoteDateText(ToQ(date)),
         folderRow);
  setSortingEnabled(sorting);
}

// Paths are appended; the caller's vectors are not cleared first.
void JRemoteFtpList::GetSelected(std::vector<std::string>& folders, std::vector<std::string>& files) const {
  for (const QTreeWidgetItem* item : selectedItems()) {
    const std::string path = ServerChildPath(m_folder, FromQ(item->text(kName)));
    (IsFolderRow(item) ? folders : files).push_back(path);
  }
}

std::vector<std::string> JRemoteFtpList::CollectFolderNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (IsFolderRow(topLevelItem(i)))
      names.push_back(FromQ(topLevelItem(i)->text(kName)));
  }
  return names;
}

QMimeData* JRemoteFtpList::mimeData(const QList<QTreeWidgetItem*>&) const {
  // The download takes the list's selection; the drag only has to say where it came from.
  auto* mime = new QMimeData;
  mime->setData(kMimeFormat, QByteArray());
  return mime;
}

void JRemoteFtpList::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* row = itemAt(event->position().toPoint());
  // Until a folder is listed there is nowhere to send to.
  if (event->source() == this || !event->mimeData()->hasFormat(AcceptedFormat()) || m_folder.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  std::vector<std::string> paths;
  // Splitting empty text still gives one empty line, which the check below drops.
  for (const QString& line : QString::fromUtf8(event->mimeData()->data(AcceptedFormat())).split(QLatin1Char('\n')))
    if (!line.isEmpty())
      paths.push_back(FromQ(line));
  // A drop on "img" while "\site" is shown uploads into "\site\img" but names "\site" as the
  // folder to list, so the view stays where it is.
  const std::string into = IsFolderRow(row) ? ServerChildPath(m_folder, FromQ(row->text(kName))) : m_folder;
  emit UploadRequested(paths, into, m_folder);
}

void JRemoteFtpList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    // Sent even when no row is selected, so the receiver must expect an empty selection.
    emit DeleteRequested();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

} // namespace brimfold::ui
