#pragma once

#include "ImageDialogServices.h"
#include "ImageLists.h"
#include "document/EditSession.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeView;

namespace brimfold::page {
class JHtmlPage;
}

namespace brimfold::ui {

class JImageWindow;
class RenderWait;

// Puts photos onto the page: the computer's folders with a preview on the left,
// the picture files of the chosen folder and the page's pictures on the right.
// Add, remove, re-order and replace reach the page at once; the document's edit
// transaction makes Cancel give back the page, its image folder and settings.
class JAddImagesDialog : public QDialog {
  Q_OBJECT
public:
  // Answers the duplicate question: caption, description, question -> 1..4 (else a skip).
  using DuplicateAsker = std::function<int(const std::string&, const std::string&, const std::string&)>;

  JAddImagesDialog(ImageDialogServices services, QWidget* parent = nullptr);
  ~JAddImagesDialog() override;

  // The add-images command: reads the page view, fills the page list, opens the
  // edit transaction and prepares the dialog. False without a page view.
  bool BeginSession();
  // BeginSession, then the modal run; the result is the dialog's.
  int RunModal();

  void ChooseFolder(const std::filesystem::path& folder);
  std::filesystem::path CurrentFolder() const { return m_folder; }
  // The actions of the buttons. An addition or a replacement asks its questions at
  // once, then waits for the copies it renders ahead without stopping the window (the
  // progress window counts the photos on a long wait, the dialog takes no input
  // meanwhile) and puts them on the page; `then` hears how many rows were appended.
  void Add(std::function<void(int appended)> then = {});
  void Remove();
  void Replace();
  // Whether an addition or a replacement waits for its copies.
  bool Busy() const;
  void MoveSelection(int direction);
  void ReorderDrop(int dropIndex);
  void DropFromFolder(int dropIndex);
  void SetDuplicateAsker(DuplicateAsker asker) { m_askDuplicate = std::move(asker); }
  // Photo files and folders dragged from a file manager onto the dialog: added as
  // the Add button adds them, a folder's photos in name order.
  void AddDropped(const std::vector<std::string>& paths);

  JBrowseListControl& FolderList() { return *m_folderList; }
  JImageListControl& PageList() { return *m_pageList; }
  JImageWindow& Preview() { return *m_preview; }
  QTreeView& FolderTree() { return *m_tree; }

signals:
  // The session ended (OK or Cancel) and the transaction is closed.
  void SessionEnded(bool ok);

protected:
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;
  // A drag of files onto the dialog or one of its lists.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Anchor {
    QWidget* widget;
    QRect design;
    QPointF topLeft;                     // percent / 100
    std::optional<QPointF> bottomRight;  // none: keeps its size
  };
  void BuildControls();
  void OnTreeActivated(const QModelIndex& index);
  void OnPageSelection();
  void OnPageSwap(const QString& first, const QString& second);
  std::string PageName(const std::string& rowName) const;
  bool RunOnPage(const std::function<void(page::JHtmlPage&, const std::filesystem::path&)>& step);
  void FinishLayout();
  void ScrollBackTo(int topRow);
  void SelectFolderInTree(const std::filesystem::path& folder);
  // Runs `apply` once the image manager's renders ahead are done.
  void AfterRenders(int total, std::function<void()> apply);
  // Adds `photos` a folder at a time, through that folder's rows.
  void AddPhotosOfFolders(std::vector<std::string> photos);

  ImageDialogServices m_services;
  bool m_thumbnails = false;
  bool m_batch = false;
  bool m_inSession = false;
  // The edit of the page's pictures that OK keeps and Cancel gives back.
  std::optional<EditSession> m_session;
  std::string m_initialImage;
  std::filesystem::path m_folder;
  DuplicateAsker m_askDuplicate;

  QFileSystemModel* m_model;
  QTreeView* m_tree;
  JBrowseListControl* m_folderList;
  JImageListControl* m_pageList;
  JImageWindow* m_preview;
  std::vector<Anchor> m_anchors;
  // The change waiting for its renders, and the wait's timer and progress.
  RenderWait* m_renderWait;
  QSize m_designSize{720, 520};
};

} // namespace brimfold::ui
