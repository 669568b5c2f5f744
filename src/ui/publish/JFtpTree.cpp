/*
 * Shows the server's folders as a tree and turns selecting, expanding and the Delete key into
 * signals. An item holds just its own folder name: GetItemPath rebuilds the full path from its
 * ancestors, and FindItem walks the other way, from a path down to its item. SetRoot has to come
 * first, since FindItem finds nothing without a root item. SelectFolder and MergeSubfolders then
 * bring the tree in line with the server under a Silence guard, so that showing an answer does not
 * raise a new request.
 */
#include "JFtpTree.h"

#include "publish/ServerPath.h"

#include "FtpListTexts.h"
#include "QtText.h"

#include <QKeyEvent>

#include <set>

namespace brimfold::ui {

namespace {

// Runs the program's own changes without the tree's reactions to the user.
class Silence {
public:
  explicit Silence(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
  ~Silence() { m_flag = m_old; }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

private:
  // Held by reference, and its old value is put back instead of false, so guards can nest: an
  // inner one leaves the tree silent until the outer one ends.
  bool& m_flag;
  bool m_old;
};

} // namespace

JFtpTree::JFtpTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("remoteTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_silenced)
      return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty())
      emit ChangeFolderRequested(GetItemPath(selected.first()));
  });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (!m_silenced)
      emit PreviewRequested(GetItemPath(item));
  });
}

void JFtpTree::Reset() {
  const Silence silence(m_silenced);
  clear();
  // clear() has deleted the root item, so the pointer must be dropped with it.
  m_root = nullptr;
  m_rootFolder.clear();
}

void JFtpTree::SetRoot(const std::string& bookmark, const std::string& folder) {
  Reset();
  const Silence silence(m_silenced);
  m_rootFolder = folder;
  m_root = new QTreeWidgetItem(this, {ToQ(bookmark) + QStringLiteral("  ") + ToQ(WithSlashes(folder))});
  m_root->setIcon(0, DrivesIcon());
  // The arrow shows before any child is known. Without it the user could not expand the folder and
  // so ask for its sub-folders.
  m_root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

QTreeWidgetItem* JFtpTree::AddFolder(QTreeWidgetItem& parent, const QString& name) {
  auto* item = new QTreeWidgetItem(&parent, {name});
  item->setIcon(0, FolderIcon());
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

std::string JFtpTree::GetItemPath(const QTreeWidgetItem* item) const {
  if (!item || item == m_root)
    return m_rootFolder;
  std::string below;
  // With the root folder "\web", the item "img" under "a" gives "\img", then "\a\img", and at the
  // end "\web\a\img". With the root "\" the part below is already the whole path.
  for (const QTreeWidgetItem* at = item; at && at != m_root; at = at->parent())
    below = "\\" + FromQ(at->text(0)) + below;
  return m_rootFolder == "\\" ? below : m_rootFolder + below;
}

QTreeWidgetItem* JFtpTree::FindItem(const std::string& path) const {
  if (!m_root)
    return nullptr;
  if (path == m_rootFolder)
    return m_root;
  std::string rest = path;
  if (!rest.empty() && rest.back() == '\\')
    rest.pop_back();
  if (m_rootFolder != "\\") {
    if (rest.compare(0, m_rootFolder.size(), m_rootFolder) != 0)
      return nullptr;
    rest.erase(0, m_rootFolder.size());
  }
  if (!rest.empty() && rest.front() == '\\')
    rest.erase(0, 1);
  // The closing separator lets the loop treat the last part like the others: "\web\a\img" below
  // "\web" becomes "a\img\" and yields "a" and "img".
  rest += '\\';
  QTreeWidgetItem* at = m_root;
  for (std::size_t start = 0, end; (end = rest.find('\\', start)) != std::string::npos; start = end + 1) {
    const QString part = ToQ(rest.substr(start, end - start));
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < at->childCount() && !next; ++i)
      if (at->child(i)->text(0) == part)
        next = at->child(i);
    if (!next)
      return nullptr;
    at = next;
  }
  return at;
}

std::string JFtpTree::SelectedPath() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? std::string() : GetItemPath(selected.first());
}

void JFtpTree::SelectFolder(const std::string& path) {
  QTreeWidgetItem* item = FindItem(path);
  if (!item)
    return;
  const Silence silence(m_silenced);
  setCurrentItem(item);
  item->setSelected(true);
  if (item->childCount() > 0)
    item->setExpanded(true);
  scrollToItem(item);
}

void JFtpTree::MergeSubfolders(const std::vector<std::string>& names, const std::string& path) {
  QTreeWidgetItem* item = FindItem(path);
  if (!item)
    return;
  const Silence silence(m_silenced);
  std::set<QString> wanted;
  for (const std::string& name : names)
    wanted.insert(ToQ(name));
  // Backwards, because deleting a child shifts the ones after it. Names already in the tree leave
  // `wanted`, so their items keep their own children and expansion: with a, b, c in the tree and
  // b, d in `names`, c and a are deleted, b stays and d is left to add.
  for (int i = item->childCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* child = item->child(i);
    if (wanted.erase(child->text(0)) == 0)
      delete child;
  }
  for (const QString& name : wanted)
    AddFolder(*item, name);
  if (!wanted.empty())
    item->setExpanded(true);
  item->setChildIndicatorPolicy(item->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                       : QTreeWidgetItem::DontShowIndicator);
  item->sortChildren(0, Qt::AscendingOrder);
}

void JFtpTree::mousePressEvent(QMouseEvent* event) {
  // Taken before the base class moves the selection. A double click on a new folder then differs
  // from this path and is not requested a second time; on the folder already selected it matches
  // and asks again.
  m_pressedPath = SelectedPath();
  emit Pressed();
  QTreeWidget::mousePressEvent(event);
}

void JFtpTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  const std::string selected = SelectedPath();
  if (!selected.empty() && selected == m_pressedPath)
    emit ChangeFolderRequested(selected);
}

void JFtpTree::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    emit DeleteRequested();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

} // namespace brimfold::ui
