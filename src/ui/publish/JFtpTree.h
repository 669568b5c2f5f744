#pragma once

#include <QTreeWidget>

#include <string>
#include <vector>

namespace brimfold::ui {

// The server's folders below the bookmark's server folder. Paths use "\".
// Selecting or expanding a folder asks for it to be listed; changes the program
// makes itself are silenced.
class JFtpTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit JFtpTree(QWidget* parent = nullptr);

  // Starts the tree over with the root item "<bookmark>  <folder>".
  void SetRoot(const std::string& bookmark, const std::string& folder);
  const std::string& RootFolder() const { return m_rootFolder; }
  QTreeWidgetItem* RootItem() const { return m_root; }

  std::string GetItemPath(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* FindItem(const std::string& path) const;
  // The selected item's path; nothing selected gives an empty text.
  std::string SelectedPath() const;
  void SelectFolder(const std::string& path);
  // The children of the folder become exactly `names`, sorted.
  void MergeSubfolders(const std::vector<std::string>& names, const std::string& path);
  void Reset();

signals:
  // The user chose a folder (or double-clicked the chosen one again).
  void ChangeFolderRequested(const std::string& path);
  // The user opened a folder: its sub-folders are wanted.
  void PreviewRequested(const std::string& path);
  void DeleteRequested();
  // A mouse press: the server list's selection no longer applies.
  void Pressed();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QTreeWidgetItem* AddFolder(QTreeWidgetItem& parent, const QString& name);

  std::string m_rootFolder;
  QTreeWidgetItem* m_root = nullptr;
  std::string m_pressedPath;
  bool m_silenced = false;
};

} // namespace brimfold::ui
