/*
 * Implements the picture lists as a family of tree widgets with flat rows. JBasicList handles
 * sorting, keys and its own mouse-driven dragging; JBaseList adds a FileRecord for each row, with
 * icons and photos from JIconCache; the classes derived from it vary what is listed, which columns
 * show and whether the user can sort. Row i and m_records[i] must describe the same file, so
 * adding, deleting, sorting and swapping change both. Photos arrive later through OnPhoto, which
 * finds its row by path. Drops on a page list are passed on as signals rather than carried out
 * here.
 */
#include "ImageLists.h"

#include "IconCache.h"
#include "images/ImageManager.h"
#include "images/ImageRecord.h"
#include "images/PictureProblem.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brimfold::ui {

namespace {

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The whole number of a size text, its "," separators ignored.
long long SizeValue(const QString& text) {
  // Reading stops at the first character that is not part of the number, so "1,234 KB" gives 1234
  // and "640 x 480" gives 640; a text without a leading number gives 0.
  QString digits;
  for (QChar c : text) {
    if (c == QLatin1Char(','))
      continue;
    if (!c.isDigit() && !(digits.isEmpty() && c == QLatin1Char('-')))
      break;
    digits += c;
  }
  return digits.toLongLong();
}

// A date text MM/DD/YY as year, month, day.
std::tuple<int, int, int> DateValue(const QString& text) {
  // "03/05/24" becomes (24, 3, 5), which tuples compare year first; a missing or unreadable part
  // counts as 0.
  QStringList parts = text.split(QLatin1Char('/'));
  auto at = [&](qsizetype i) { return i < parts.size() ? parts[i].toInt() : 0; };
  return {at(2), at(0), at(1)};
}

int Compare3(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

// Counts 1000 bytes to the KB, rounded down. 1234567 bytes give the digits "1234"; a comma goes
// where a multiple of three digits is left, so the text is "1,234 KB". Fewer than 1000 bytes show
// "0 KB".
std::string FileSizeText(std::uintmax_t bytes) {
  std::string digits = std::to_string(bytes / 1000);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      text += ',';
    text += digits[i];
  }
  return text + " KB";
}

// DateValue reads the parts back in this order when sorting, so the two must change together.
std::string FileDateText(const QDateTime& modified) {
  return modified.toLocalTime().toString(QStringLiteral("MM/dd/yy")).toStdString();
}

// ---------------------------------------------------------------- JBasicList

JBasicList::JBasicList(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Scrolling by item makes one scroll bar step one row, which OnScrollTimer relies on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setDragEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this, &JBasicList::OnHeaderClicked);
  connect(&m_scrollTimer, &QTimer::timeout, this, &JBasicList::OnScrollTimer);
}

JBasicList::~JBasicList() = default;

void JBasicList::SetDragMode(bool canDrag, bool acceptFromOthers, bool acceptFromSelf) {
  m_canDrag = canDrag;
  m_acceptFromOthers = acceptFromOthers;
  m_acceptFromSelf = acceptFromSelf;
  setDragEnabled(canDrag);
}

void JBasicList::OnHeaderClicked(int column) {
  if (m_noSort)
    return;
  bool ascending = column == m_sortColumn ? !m_ascending : true;
  Sort(column, ascending);
}

// Works on copies of the texts and a list of row numbers: order[i] is the old row that moves to
// place i, and ApplyOrder carries it out.
void JBasicList::Sort(int column, bool ascending) {
  m_sortColumn = column;
  m_ascending = ascending;
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  int rows = topLevelItemCount();
  std::vector<QString> texts;
  texts.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row)
    texts.push_back(GetSortText(row, column));
  std::vector<int> order(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row)
    order[static_cast<std::size_t>(row)] = row;
  // A stable sort: rows that compare equal keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QString& ta = texts[static_cast<std::size_t>(a)];
    const QString& tb = texts[static_cast<std::size_t>(b)];
    // Descending swaps the operands instead of reversing the result, so equal rows still keep
    // their order.
    return (ascending ? CompareSortTexts(column, ta, tb) : CompareSortTexts(column, tb, ta)) < 0;
  });
  ApplyOrder(order);
}

QString JBasicList::GetSortText(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

int JBasicList::CompareSortTexts(int column, const QString& a, const QString& b) const {
  switch (column) {
  case 0:
  case 2: {
    // Bytes are compared, so case counts: "Z.jpg" comes before "a.jpg".
    QByteArray ba = a.toUtf8(), bb = b.toUtf8();
    return ba < bb ? -1 : (bb < ba ? 1 : 0);
  }
  case 1:
    return Compare3(SizeValue(a), SizeValue(b));
  case 3: {
    auto da = DateValue(a), db = DateValue(b);
    return da < db ? -1 : (db < da ? 1 : 0);
  }
  default:
    return 0;
  }
}

// The pointers are collected before any row is taken, because taking one shifts the row numbers.
// takeTopLevelItem does not delete, so the same items, with their icons, go back in.
void JBasicList::ApplyOrder(const std::vector<int>& order) {
  std::vector<QTreeWidgetItem*> items;
  for (int row : order)
    items.push_back(topLevelItem(row));
  while (topLevelItemCount() > 0)
    takeTopLevelItem(0);
  for (QTreeWidgetItem* item : items)
    addTopLevelItem(item);
}

// AfterInput runs after each key handled here, so a selection moved with the arrow keys is
// reported like one made with the mouse. Escape is taken only while a drag runs; otherwise Qt gets
// it.
void JBasicList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
    selectAll();
  } else if (event->key() == Qt::Key_Delete) {
    emit DeletePressed(this);
  } else if (event->key() == Qt::Key_Escape && m_dragging) {
    EndDrag();
  } else {
    QTreeWidget::keyPressEvent(event);
  }
  AfterInput();
}

void JBasicList::mousePressEvent(QMouseEvent* event) {
  // Qt changes the selection first; the result is remembered so that the release can tell whether
  // it changed again.
  QTreeWidget::mousePressEvent(event);
  m_pressSelection = selectedItems();
  if (event->button() == Qt::LeftButton) {
    m_pressed = true;
    m_pressPos = event->position().toPoint();
  }
  AfterInput();
}

void JBasicList::mouseMoveEvent(QMouseEvent* event) {
  QPoint global = event->globalPosition().toPoint();
  if (m_dragging) {
    DragMoveTo(global);
    return;
  }
  if (m_pressed && m_canDrag && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance() &&
      !selectedItems().isEmpty()) {
    BeginDrag();
    DragMoveTo(global);
    return;
  }
  QTreeWidget::mouseMoveEvent(event);
}

void JBasicList::mouseReleaseEvent(QMouseEvent* event) {
  m_pressed = false;
  if (m_dragging && event->button() == Qt::LeftButton) {
    DropAt(event->globalPosition().toPoint());
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
  // A press on a row of a selection leaves the choosing of that row alone to the release.
  if (event->button() == Qt::LeftButton && selectedItems() != m_pressSelection)
    AfterInput();
}

// Stacks pictures of the selected rows now in view, each over the full viewport width. The size is
// at least 1 by 1, since QPainter cannot paint on a null pixmap.
QPixmap JBasicList::DragPixmap() const {
  std::vector<QRect> rects;
  int height = 0;
  for (QTreeWidgetItem* item : selectedItems()) {
    QRect rect = visualItemRect(item);
    if (!rect.isValid() || !viewport()->rect().intersects(rect))
      continue;
    rect.setLeft(0);
    rect.setWidth(viewport()->width());
    rects.push_back(rect);
    height += rect.height();
  }
  QPixmap pixmap(std::max(1, viewport()->width()), std::max(1, height));
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setOpacity(0.7);
  int y = 0;
  for (const QRect& rect : rects) {
    painter.drawPixmap(0, y, viewport()->grab(rect));
    y += rect.height();
  }
  return pixmap;
}

void JBasicList::BeginDrag() {
  if (!m_canDrag)
    return;
  // The label lets input through and follows the cursor at a distance, so that ListAt finds the
  // list below and not the label.
  m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  m_dragImage->setAttribute(Qt::WA_TranslucentBackground);
  m_dragImage->setPixmap(DragPixmap());
  m_dragImage->adjustSize();
  // The grab brings the moves and the release here even when the pointer is over another list;
  // EndDrag gives it back.
  viewport()->grabMouse();
  m_dragging = true;
  m_dropIndex = -1;
  m_lastTarget = nullptr;
}

// widgetAt returns the innermost widget, such as a list's viewport, so the search climbs through
// the parents.
JBasicList* JBasicList::ListAt(const QPoint& globalPos) {
  for (QWidget* widget = QApplication::widgetAt(globalPos); widget; widget = widget->parentWidget())
    if (auto* list = qobject_cast<JBasicList*>(widget))
      return list;
  return nullptr;
}

int JBasicList::RowAt(const QPoint& viewportPos) const {
  QTreeWidgetItem* item = itemAt(viewportPos);
  return item ? indexOfTopLevelItem(item) : -1;
}

// Takes -1 to clear the mark. A row number that no longer exists paints nothing, because
// topLevelItem then returns null. An empty QBrush brings back the normal background.
void JBasicList::SetDropHighlight(int row) {
  auto paint = [this](int index, bool on) {
    QTreeWidgetItem* item = topLevelItem(index);
    if (!item)
      return;
    for (int c = 0; c < columnCount(); ++c)
      item->setBackground(c, on ? palette().brush(QPalette::Highlight) : QBrush());
  };
  if (m_highlightRow >= 0)
    paint(m_highlightRow, false);
  m_highlightRow = row;
  if (row >= 0)
    paint(row, true);
}

void JBasicList::DragMoveTo(const QPoint& globalPos) {
  if (!m_dragging)
    return;
  // Each move restarts the wait, so scrolling begins only after the pointer has rested in an edge
  // zone for kEnterZoneDelay.
  m_scrollTimer.stop();
  m_lastCursor = globalPos;
  if (m_dragImage) {
    m_dragImage->move(globalPos + QPoint(8, 8));
    m_dragImage->show();
  }
  JBasicList* target = ListAt(globalPos);
  // The list being left must lose its mark here, since the mouse grab keeps the moves from
  // reaching it.
  if (m_lastTarget && m_lastTarget != target)
    m_lastTarget->SetDropHighlight(-1);
  m_lastTarget = target;
  if (target && target->AcceptsDrops()) {
    viewport()->setCursor(Qt::ArrowCursor);
    QPoint local = target->viewport()->mapFromGlobal(globalPos);
    m_dropIndex = target->RowAt(local);
    target->SetDropHighlight(m_dropIndex);
    if (local.y() < kScrollZone || local.y() > target->viewport()->height() - kScrollZone)
      m_scrollTimer.start(kEnterZoneDelay);
  } else {
    m_dropIndex = -1;
    viewport()->setCursor(Qt::ForbiddenCursor);
  }
}

// Runs on the dragging list but scrolls the target. The first tick comes after the entry delay,
// later ones at kScrollInterval; each moves one row, until the pointer is outside the edge zones
// or the bar has reached its end.
void JBasicList::OnScrollTimer() {
  m_scrollTimer.start(kScrollInterval);
  JBasicList* target = m_lastTarget;
  if (!target || !m_dragging) {
    m_scrollTimer.stop();
    return;
  }
  QPoint local = target->viewport()->mapFromGlobal(m_lastCursor);
  QScrollBar* bar = target->verticalScrollBar();
  if (local.y() < kScrollZone) {
    if (bar->value() <= bar->minimum()) {
      m_scrollTimer.stop();
      return;
    }
    bar->setValue(bar->value() - 1);
  } else if (local.y() > target->viewport()->height() - kScrollZone) {
    if (bar->value() >= bar->maximum()) {
      m_scrollTimer.stop();
      return;
    }
    bar->setValue(bar->value() + 1);
  } else {
    m_scrollTimer.stop();
    return;
  }
  // The pointer has not moved but the rows beneath it have, so the drop row is worked out again.
  m_dropIndex = target->RowAt(local);
  target->SetDropHighlight(m_dropIndex);
}

void JBasicList::DropAt(const QPoint& globalPos) {
  if (!m_dragging)
    return;
  int dropIndex = m_dropIndex;
  // The drag ends before a handler runs, so a handler that opened a dialog would not do so under
  // the mouse grab. The saved row is -1 for a drop below the last row.
  EndDrag();
  JBasicList* target = ListAt(globalPos);
  if (!target)
    return;
  if (target == this) {
    m_dropIndex = dropIndex;
    if (m_acceptFromSelf)
      OnReorderDrop();
  } else if (target->m_acceptFromOthers) {
    target->OnDropFrom(this, dropIndex);
  }
}

// Ends a drag with or without a drop: Escape calls it alone, DropAt calls it first. It leaves
// m_dropIndex as it is.
void JBasicList::EndDrag() {
  m_scrollTimer.stop();
  if (m_lastTarget)
    m_lastTarget->SetDropHighlight(-1);
  SetDropHighlight(-1);
  m_dragImage.reset();
  if (QWidget::mouseGrabber() == viewport())
    viewport()->releaseMouse();
  viewport()->unsetCursor();
  m_dragging = false;
}

// ---------------------------------------------------------------- JBaseList

JBaseList::JBaseList(JIconCache* icons, QWidget* parent) : JBasicList(parent), m_icons(icons) {
  setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Last modified")});
  setTextElideMode(Qt::ElideMiddle);
  RefillIconTable();
}

// Holds one icon index for each known extension. An extension the cache lacks takes the icon of
// the first one; if the first is missing too, the value stays -1, which gives a null icon.
void JBaseList::RefillIconTable() {
  m_iconTable.assign(ImageExtensions().size(), -1);
  if (!m_icons)
    return;
  for (std::size_t i = 0; i < m_iconTable.size(); ++i) {
    int index = -1;
    std::string type;
    if (!m_icons->Lookup("x" + ImageExtensions()[i], index, type))
      index = m_iconTable[0];
    m_iconTable[i] = index;
  }
}

// The icon table is filled again because the cache's worker may have added types since
// construction. A width of 600 gives columns of 210, 110, 130 and 130, 20 less than the whole.
void JBaseList::Create(int width) {
  RefillIconTable();
  int q = width / 4;
  setColumnWidth(0, q + 60);
  setColumnWidth(1, q - 40);
  setColumnWidth(2, q - 20);
  setColumnWidth(3, q - 20);
}

QStringList JBaseList::RowTexts(const FileRecord& record) const {
  return {Q(record.name), Q(record.sizeText), Q(record.typeText), Q(record.dateText)};
}

// The record must already be the last in m_records, as the item goes to the end. An extIndex past
// the table means no known image type, and such a row gets no icon.
void JBaseList::InsertRow(const FileRecord& record) {
  auto* item = new QTreeWidgetItem(RowTexts(record));
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  if (record.extIndex < m_iconTable.size() && m_icons)
    item->setIcon(0, m_icons->Icon(m_iconTable[record.extIndex]));
  addTopLevelItem(item);
  RequestPhoto(record);
}

// Call this before filling the list: a row asks for its photo when it is added or replaced, so
// rows already there would keep their type icons.
void JBaseList::ShowPhotos(QSize size) {
  m_photoSize = size;
  setIconSize(size);
}

void JBaseList::RequestPhoto(const FileRecord& record) {
  if (!m_icons || !m_photoSize.isValid() || record.extIndex >= ImageExtensions().size())
    return;
  // The queued answer may arrive after the list is destroyed; the QPointer is null by then.
  QPointer<JBaseList> self(this);
  m_icons->RequestThumbnails({record.path}, m_photoSize, m_photoTicket,
                             [self](const std::string& path, const PhotoThumbnail& thumbnail) {
                               if (self)
                                 self->OnPhoto(path, thumbnail);
                             });
}

// Searches by path because rows may have been sorted, swapped or deleted since the request; a path
// no longer listed is ignored. For a photo that cannot be read, the reason goes into the record
// too, so that later refreshes keep it.
void JBaseList::OnPhoto(const std::string& path, const PhotoThumbnail& thumbnail) {
  for (int row = 0; row < RecordCount(); ++row) {
    FileRecord& record = m_records[static_cast<std::size_t>(row)];
    if (record.path != path)
      continue;
    QTreeWidgetItem* item = topLevelItem(row);
    if (thumbnail.problem) {
      record.typeText = "Cannot be placed: " + ProblemText(*thumbnail.problem);
      RefreshTexts(row);
      for (int column = 0; column < columnCount(); ++column) {
        item->setForeground(column, palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(column, Q(record.typeText));
      }
      resizeColumnToContents(2);
    } else {
      // Centred in the full icon size, so every name starts at the same place.
      QPixmap framed(m_photoSize);
      framed.fill(Qt::transparent);
      QPainter painter(&framed);
      // A 54 x 72 photo in a 96 x 72 icon is drawn at x = 21, y = 0.
      painter.drawImage((m_photoSize.width() - thumbnail.picture.width()) / 2,
                        (m_photoSize.height() - thumbnail.picture.height()) / 2, thumbnail.picture);
      painter.end();
      item->setIcon(0, QIcon(framed));
    }
    emit PhotoShown(Q(path));
    return;
  }
}

void JBaseList::FitColumns() {
  for (int column = 0; column < columnCount(); ++column)
    resizeColumnToContents(column);
  // The photos arrive later than the names and are wider than the type icons they replace.
  if (m_photoSize.isValid()) {
    int widest = 0;
    for (const FileRecord& record : m_records)
      widest = std::max(widest, fontMetrics().horizontalAdvance(Q(record.name)));
    setColumnWidth(0, std::max(columnWidth(0), widest + m_photoSize.width() + 24));
  }
  // The full width is remembered, so a list made narrow and then wide again gets its whole names
  // back.
  m_namesWidth = columnWidth(0);
  FitNamesToWidth();
}

// With names wanting 260 pixels and the other columns taking 320, a viewport of 500 leaves the
// names 180, and one of 600 gives them the full 260.
void JBaseList::FitNamesToWidth() {
  if (m_namesWidth <= 0)
    return;
  int others = 0;
  for (int column = 1; column < columnCount(); ++column)
    others += columnWidth(column);
  // Enough of each name to tell it apart stays.
  const int minimum = (m_photoSize.isValid() ? m_photoSize.width() : 16) + fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM"));
  setColumnWidth(0, std::max(minimum, std::min(m_namesWidth, viewport()->width() - others)));
}

bool JBaseList::viewportEvent(QEvent* event) {
  const bool handled = JBasicList::viewportEvent(event);
  if (event->type() == QEvent::Resize)
    FitNamesToWidth();
  return handled;
}

void JBaseList::RefreshTexts(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item)
    return;
  QStringList texts = RowTexts(m_records[static_cast<std::size_t>(row)]);
  for (int c = 0; c < texts.size(); ++c)
    item->setText(c, texts[c]);
}

void JBaseList::AddRecord(FileRecord record) {
  m_records.push_back(std::move(record));
  InsertRow(m_records.back());
}

// Tries the cache, then Describe, which also stores its answer for next time, and last builds a
// text from the extension: "plan.xyz" gives "XYZ File".
std::string JBaseList::TypeTextFor(const std::string& name) {
  int index = -1;
  std::string type;
  if (m_icons && m_icons->Lookup(name, index, type) && !type.empty())
    return type;
  if (m_icons) {
    IconCacheEntry entry = m_icons->Describe(name);
    if (!entry.typeName.empty())
      return entry.typeName;
  }
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return "File";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension + " File";
}

void JBaseList::AddFile(const std::string& path, const QFileInfo& info, int extIndex) {
  FileRecord record;
  record.name = info.fileName().toStdString();
  record.sizeText = FileSizeText(static_cast<std::uintmax_t>(info.size()));
  record.typeText = TypeTextFor(record.name);
  record.dateText = FileDateText(info.lastModified());
  record.path = path;
  // A negative index becomes the table's size, one past its last place, which InsertRow and
  // RequestPhoto take as no known type.
  record.extIndex = extIndex < 0 ? static_cast<unsigned>(ImageExtensions().size()) : static_cast<unsigned>(extIndex);
  AddRecord(std::move(record));
}

void JBaseList::ClearAll() {
  m_records.clear();
  // Replacing the ticket lets the old one expire, so the worker skips photos still queued for the
  // former rows.
  m_photoTicket = std::make_shared<int>();
  clear();
}

void JBaseList::DeleteRow(int index) {
  if (index < 0 || index >= RecordCount())
    return;
  // takeTopLevelItem hands the item over, hence the delete. The record must go too, or the later
  // rows would stand for the wrong files.
  delete takeTopLevelItem(index);
  m_records.erase(m_records.begin() + index);
}

const FileRecord* JBaseList::RecordAt(int index) const {
  return index >= 0 && index < RecordCount() ? &m_records[static_cast<std::size_t>(index)] : nullptr;
}

void JBaseList::ReplaceRecord(int index, const FileRecord& record) {
  if (index < 0 || index >= RecordCount())
    return;
  m_records[static_cast<std::size_t>(index)] = record;
  RefreshTexts(index);
  RequestPhoto(record);
}

// Normalises the name looked for but not the records' names; gives -1 when no row matches.
int JBaseList::FindByName(const std::string& name) const {
  std::string normalised = NormalizeImageName(name);
  for (int row = 0; row < RecordCount(); ++row)
    if (EqualNoCase(m_records[static_cast<std::size_t>(row)].name, normalised))
      return row;
  return -1;
}

void JBaseList::SelectByName(const std::string& name) {
  for (int row = 0; row < RecordCount(); ++row) {
    if (!EqualNoCase(m_records[static_cast<std::size_t>(row)].name, name))
      continue;
    QTreeWidgetItem* item = topLevelItem(row);
    scrollToItem(item);
    setCurrentItem(item);
    item->setSelected(true);
    // Emitted here because AfterInput follows only keys and the mouse, not a selection made by
    // code.
    emit RowSelected(Q(m_records[static_cast<std::size_t>(row)].path));
    return;
  }
}

void JBaseList::SelectAllRows() { selectAll(); }
void JBaseList::DeselectAll() { clearSelection(); }

void JBaseList::GetAllPaths(std::vector<std::string>& paths) const {
  for (const FileRecord& record : m_records)
    paths.push_back(record.path);
}

std::vector<int> JBaseList::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected())
      rows.push_back(row);
  return rows;
}

void JBaseList::SelectRows(const std::vector<int>& rows) {
  clearSelection();
  for (int row : rows)
    if (QTreeWidgetItem* item = topLevelItem(row))
      item->setSelected(true);
}

// Moves each selected row one place by swapping it with its neighbour. If a selected row is
// already at that edge nothing moves, so the selection keeps its shape.
void JBaseList::MoveSelection(int direction) {
  int rows = topLevelItemCount();
  if (direction < 0) {
    if (rows == 0 || topLevelItem(0)->isSelected())
      return;
    // Going from the top keeps a block together: in A B C D with B and C selected, B passes A,
    // then C passes A, giving B C A D. Downward, the loop runs from the bottom for the same
    // reason.
    for (int row = 1; row < rows; ++row)
      if (topLevelItem(row)->isSelected()) {
        SwapRows(row, row - 1);
        scrollToItem(topLevelItem(row - 1));
      }
  } else if (direction > 0) {
    if (rows == 0 || topLevelItem(rows - 1)->isSelected())
      return;
    for (int row = rows - 2; row >= 0; --row)
      if (topLevelItem(row)->isSelected()) {
        SwapRows(row, row + 1);
        scrollToItem(topLevelItem(row + 1));
      }
  }
}

void JBaseList::SwapRows(int i, int j) {
  if (i < 0 || j < 0 || i >= RecordCount() || j >= RecordCount() || i == j)
    return;
  std::swap(m_records[static_cast<std::size_t>(i)], m_records[static_cast<std::size_t>(j)]);
  RefreshTexts(i);
  RefreshTexts(j);
  QTreeWidgetItem* a = topLevelItem(i);
  QTreeWidgetItem* b = topLevelItem(j);
  QIcon iconA = a->icon(0);
  a->setIcon(0, b->icon(0));
  b->setIcon(0, iconA);
  bool selectedA = a->isSelected();
  a->setSelected(b->isSelected());
  b->setSelected(selectedA);
  // The swap reports the name that was at the first position first.
  emit RowsSwapped(this, Q(m_records[static_cast<std::size_t>(j)].name), Q(m_records[static_cast<std::size_t>(i)].name));
}

QString JBaseList::GetSortText(int row, int column) const {
  const FileRecord* record = RecordAt(row);
  if (!record)
    return {};
  QStringList texts = RowTexts(*record);
  return column < texts.size() ? texts[column] : QString();
}

int JBaseList::CompareSortTexts(int column, const QString& a, const QString& b) const {
  return JBasicList::CompareSortTexts(column, a, b);
}

// `order` must name each row exactly once, as the records are moved out of the old vector. The
// items then follow in the same order.
void JBaseList::ApplyOrder(const std::vector<int>& order) {
  std::vector<FileRecord> sorted;
  sorted.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(m_records[static_cast<std::size_t>(order[i])]));
    sorted.back().listIndex = static_cast<unsigned>(i);
  }
  m_records = std::move(sorted);
  JBasicList::ApplyOrder(order);
}

// Reports the topmost selected row. With no row selected it emits nothing, so listeners do not
// hear of a cleared selection.
void JBaseList::AfterInput() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty())
    return;
  emit RowSelected(Q(m_records[static_cast<std::size_t>(rows.front())].path));
  if (m_notifySelection)
    emit SelectionNotified();
}

// ---------------------------------------------------------------- JBrowseListControl

JBrowseListControl::JBrowseListControl(JIconCache* icons, QWidget* parent) : JBaseList(icons, parent) {
  m_notifySelection = false;
}

void JBrowseListControl::FillFromFolder(const std::filesystem::path& folder) {
  ClearAll();
  QDir dir(QString::fromStdString(folder.string()));
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
  setUpdatesEnabled(false);
  for (const QFileInfo& info : entries) {
    // Files without a known image extension are left out here, while JImageListControl::Fill lists
    // them without an icon.
    int extIndex = ImageExtensionIndex(info.fileName().toStdString());
    if (extIndex >= 0)
      AddFile((folder / info.fileName().toStdString()).string(), info, extIndex);
  }
  FitColumns();
  setUpdatesEnabled(true);
}

void JBrowseListControl::mouseDoubleClickEvent(QMouseEvent* event) {
  JBaseList::mouseDoubleClickEvent(event);
  emit AddRequested();
}

void JBrowseListControl::keyPressEvent(QKeyEvent* event) {
  // Enter adds the chosen photos, as a double click does; it does not close the dialog.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    event->accept();
    emit AddRequested();
    return;
  }
  JBaseList::keyPressEvent(event);
}

// ---------------------------------------------------------------- JImageListControl

JImageListControl::JImageListControl(JIconCache* icons, QWidget* parent) : JBaseList(icons, parent) {
  SetNoSort(true); // page order must stay
}

// Adds to the rows already there. Missing files and names without a dot are passed over, so there
// can be fewer rows than paths, and a row number need not be a place in `paths`.
void JImageListControl::Fill(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.fileName().contains(QLatin1Char('.')))
      continue;
    AddFile(path, info, ImageExtensionIndex(info.fileName().toStdString()));
  }
  FitColumns();
}

// The list does not reorder itself; it passes on the row, possibly -1, to whoever handles the
// signal.
void JImageListControl::OnReorderDrop() { emit ReorderDropRequested(DropIndex()); }

void JImageListControl::OnDropFrom(JBasicList* source, int dropIndex) { emit DropFromRequested(source, dropIndex); }

// ---------------------------------------------------------------- JManipListControl

JManipListControl::JManipListControl(JIconCache* icons, QWidget* parent) : JImageListControl(icons, parent) {
  SetNoSort(false);
  setColumnCount(3);
  setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Pixel width x height")});
}

void JManipListControl::Create(int width) {
  // The base call is needed for the icon table; the widths it sets are then replaced. A width of
  // 600 gives 260, 150 and 190.
  JBaseList::Create(width);
  int q = width / 3;
  setColumnWidth(0, q + 60);
  setColumnWidth(1, q - 50);
  setColumnWidth(2, q - 10);
}

QStringList JManipListControl::RowTexts(const FileRecord& record) const {
  return {Q(record.name), Q(record.sizeText), Q(record.pixelText)};
}

void JManipListControl::Fill(const std::vector<std::string>& paths) {
  // The base adds rows without a pixel text, so each is refreshed afterwards and the columns are
  // fitted again to the longer texts.
  JImageListControl::Fill(paths);
  for (int row = 0; row < RecordCount(); ++row)
    RefreshRow(row);
  FitColumns();
}

// Reads the file's size from disk again and rewrites the row. If the size cannot be read it shows
// "0 KB"; without an image manager the pixels show "0 x 0".
void JManipListControl::RefreshRow(int index) {
  if (index < 0 || index >= RecordCount())
    return;
  FileRecord& record = m_records[static_cast<std::size_t>(index)];
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(record.path, error);
  record.sizeText = FileSizeText(error ? 0 : size);
  std::uint32_t width = 0, height = 0;
  if (m_images)
    m_images->GetImageSize(record.path, width, height);
  record.pixelText = std::to_string(width) + " x " + std::to_string(height);
  RefreshTexts(index);
}

// Column 2 holds pixel sizes here; the base class would compare them as text and put "1024 x 768"
// before "640 x 480".
int JManipListControl::CompareSortTexts(int column, const QString& a, const QString& b) const {
  switch (column) {
  case 0: {
    QByteArray ba = a.toUtf8(), bb = b.toUtf8();
    return ba < bb ? -1 : (bb < ba ? 1 : 0);
  }
  case 1:
  case 2:
    // The size in KB; the pixel width, the leading number of the text.
    return Compare3(SizeValue(a), SizeValue(b));
  default:
    return 0;
  }
}

} // namespace brimfold::ui
