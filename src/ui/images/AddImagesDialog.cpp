/*
 * Runs one editing session on the page's pictures: a folder tree feeds a list of local photos, and
 * buttons and drags carry them into a second list that mirrors the page. BeginSession opens the
 * EditSession that the edits work through, and done commits or abandons it. Additions and
 * replacements take two steps, a plan that asks the questions and an apply step that AfterRenders
 * runs once the copies are ready. While m_batch is set, swaps and additions put off the page
 * layout, and FinishLayout then does it once for the whole run.
 */
#include "AddImagesDialog.h"

#include "DuplicateMessage.h"
#include "RenderWait.h"
#include "FileDrops.h"
#include "ImageWindow.h"
#include "WaitCursor.h"
#include "WindowPlacement.h"
#include "document/PageHost.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "document/DroppedPictures.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "base/UserFolders.h"
#include "images/ImageManager.h"
#include "images/ImageRecord.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <set>

namespace brimfold::ui {

namespace fs = std::filesystem;

namespace {

const char* const kCaption = "Add, remove, re-order, or replace images";
// The photo beside each file name: big enough to tell one shot from the next.
constexpr QSize kPhotoSize(48, 36);

// A copy of a folder row under its normalised name; its other columns and path stay.
FileRecord PageRowFrom(const FileRecord& folderRow) {
  FileRecord row = folderRow;
  row.name = NormalizeImageName(folderRow.name);
  return row;
}

// The dialog's duplicate question answers as the page operation counts them.
DuplicateAnswer AnswerOf(int button) {
  switch (button) {
  case JDuplicateMessage::Yes:
    return DuplicateAnswer::Yes;
  case JDuplicateMessage::YesToAll:
    return DuplicateAnswer::YesToAll;
  case JDuplicateMessage::NoToAll:
    return DuplicateAnswer::NoToAll;
  // Any other code, also one from an asker set through SetDuplicateAsker, counts as No for this
  // photo alone.
  default:
    return DuplicateAnswer::No;
  }
}

} // namespace

JAddImagesDialog::JAddImagesDialog(ImageDialogServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)),
      m_renderWait(new RenderWait(m_services.images, m_services.progress, this)) {
  setWindowTitle(QString::fromLatin1(kCaption));
  setSizeGripEnabled(true);
  m_askDuplicate = [this](const std::string& caption, const std::string& description, const std::string& question) {
    JDuplicateMessage message(this);
    message.SetTexts(caption, description, question);
    return message.exec();
  };
  // Creates both lists, so it has to run before the event filters are installed on their
  // viewports.
  BuildControls();
  // Files from a file manager may land on the dialog or on either list.
  setAcceptDrops(true);
  // A list's viewport receives the drag events of an item view, so a filter on the dialog alone
  // would miss drops onto the lists.
  installEventFilter(this);
  for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(m_folderList), static_cast<QAbstractItemView*>(m_pageList)})
    list->viewport()->installEventFilter(this);
}

JAddImagesDialog::~JAddImagesDialog() = default;

// Creates the controls, connects them, and records a design rectangle and anchors for each one,
// from which resizeEvent later works out the geometry. The connections go through the dialog's own
// methods, so a button and the matching key or drag run the same code.
void JAddImagesDialog::BuildControls() {
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(10);
  auto label = [&](const char* text, bool isBold) {
    auto* widget = new QLabel(QString::fromLatin1(text), this);
    if (isBold)
      widget->setFont(bold);
    return widget;
  };
  auto button = [&](const char* text, const char* name) {
    auto* widget = new QPushButton(QString::fromLatin1(text), this);
    widget->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so Enter would press whichever one has the
    // focus. With that off, Enter goes to OK, the default button set below.
    widget->setAutoDefault(false);
    return widget;
  };

  QLabel* computer = label("Your computer :", true);
  m_model = new QFileSystemModel(this);
  // Folders and drives only; the picture files of the chosen folder appear in m_folderList.
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath(QDir::rootPath());
  m_tree = new QTreeView(this);
  m_tree->setModel(m_model);
  for (int column = 1; column < m_model->columnCount(); ++column)
    m_tree->hideColumn(column);
  m_tree->setHeaderHidden(true);
  // The model lists folders in the background: keep the chosen one in view as they arrive.
  connect(m_model, &QFileSystemModel::directoryLoaded, this, [this] {
    if (m_tree->currentIndex().isValid())
      m_tree->scrollTo(m_tree->currentIndex());
  });
  // The current row also changes with the arrow keys, so walking the tree by keyboard fills the
  // photo list just as a click does.
  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { OnTreeActivated(index); });

  QLabel* folderLabel = label("Images in current folder. To select all images use Ctrl+A.", false);
  m_folderList = new JBrowseListControl(m_services.icons, this);
  m_folderList->SetDragMode(true, false, false);
  m_pageList = new JImageListControl(m_services.icons, this);
  m_pageList->SetDragMode(true, true, true);
  m_preview = new JImageWindow(m_services.prompter, this);
  QLabel* previewLabel = label("Image preview :", true);
  QLabel* reorderLabel = label("Re-order\nselected images", true);
  auto* up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  up->setObjectName(QStringLiteral("ReorderUp"));
  auto* down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  down->setObjectName(QStringLiteral("ReorderDown"));

  QPushButton* add = button("Add images", "AddImages");
  QPushButton* remove = button("Remove images", "RemoveImages");
  QPushButton* replace = button("Replace images", "ReplaceImages");
  QPushButton* ok = button("OK", "OK");
  QPushButton* cancel = button("Cancel", "Cancel");
  QPushButton* help = button("Help", "Help");
  ok->setDefault(true);

  connect(add, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
  connect(replace, &QPushButton::clicked, this, [this] { Replace(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { OpenImageHelp(m_services); });
  connect(up, &QToolButton::clicked, this, [this] { MoveSelection(-1); });
  connect(down, &QToolButton::clicked, this, [this] { MoveSelection(1); });

  auto preview = [this](const QString& path) { m_preview->SetImage(path.toStdString()); };
  connect(m_folderList, &JBaseList::RowSelected, this, preview);
  connect(m_pageList, &JBaseList::RowSelected, this, preview);
  connect(m_pageList, &JBaseList::SelectionNotified, this, [this] { OnPageSelection(); });
  connect(m_pageList, &JBaseList::RowsSwapped, this,
          [this](JBasicList*, const QString& first, const QString& second) { OnPageSwap(first, second); });
  connect(m_pageList, &JBaseList::DeletePressed, this, [this] { Remove(); });
  connect(m_folderList, &JBrowseListControl::AddRequested, this, [this] { Add(); });
  connect(m_pageList, &JImageListControl::ReorderDropRequested, this, [this](int d) { ReorderDrop(d); });
  connect(m_pageList, &JImageListControl::DropFromRequested, this, [this](JBasicList* source, int d) {
    // A drop that comes from any other list is ignored here.
    if (source == m_folderList)
      DropFromFolder(d);
  });

  // Placement in the design size, with the anchors (in percent of the growth) of each control.
  auto anchor = [this](QWidget* widget, QRect rect, QPointF topLeft, std::optional<QPointF> bottomRight) {
    widget->setGeometry(rect);
    // Percentages become fractions, so an anchor of 50 is stored as 0.5 and resizeEvent can
    // multiply the growth by it directly.
    m_anchors.push_back({widget, rect, topLeft / 100.0, bottomRight ? std::optional(*bottomRight / 100.0) : std::nullopt});
  };
  anchor(computer, {8, 6, 200, 18}, {0, 0}, {});
  anchor(m_tree, {8, 26, 344, 226}, {0, 0}, QPointF(50, 50));
  anchor(folderLabel, {368, 6, 344, 18}, {50, 0}, QPointF(100, 0));
  anchor(m_folderList, {368, 26, 344, 226}, {50, 0}, QPointF(100, 50));
  anchor(add, {8, 260, 110, 26}, {0, 50}, {});
  anchor(remove, {124, 260, 110, 26}, {0, 50}, {});
  anchor(replace, {240, 260, 110, 26}, {0, 50}, {});
  anchor(previewLabel, {8, 294, 200, 18}, {0, 50}, {});
  anchor(m_preview, {8, 314, 262, 154}, {0, 50}, QPointF(40, 90));
  anchor(reorderLabel, {272, 380, 94, 34}, {50, 80}, {});
  anchor(up, {306, 418, 24, 22}, {50, 80}, {});
  anchor(down, {306, 442, 24, 22}, {50, 80}, {});
  anchor(m_pageList, {368, 260, 344, 208}, {50, 50}, QPointF(100, 100));
  anchor(ok, {452, 484, 80, 28}, {50, 100}, {});
  anchor(cancel, {540, 484, 80, 28}, {50, 100}, {});
  anchor(help, {628, 484, 80, 28}, {50, 100}, {});
  // The check box is made once while sessions come and go, so it asks for the current session each
  // time and gets null when there is none.
  QCheckBox* hiDpi = MakeHiDpiCheckBox(m_services, this, [this] { return m_session ? &*m_session : nullptr; });
  anchor(hiDpi, {8, 488, 400, 22}, {0, 100}, {});
  // Tab goes the way of the work: a folder, its photos, the buttons that move them,
  // the page's pictures, then the dialog's own buttons.
  QWidget* order[] = {m_tree, m_folderList, add, remove, replace, m_pageList, up, down, hiDpi, ok, cancel, help};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
  // Keeps the window from shrinking below the design size, so the growth shared out in resizeEvent
  // does not become negative.
  setMinimumSize(m_designSize);
  resize(m_designSize);
  m_folderList->Create(344);
  m_pageList->Create(344);
  for (JBaseList* list : {static_cast<JBaseList*>(m_folderList), static_cast<JBaseList*>(m_pageList)})
    list->ShowPhotos(kPhotoSize);
}

// Moves each anchored corner by its share of the growth beyond the design size. If the window is
// 100 wider and 40 higher, the page list, anchored at 0.5 and 1.0, has its top left moved by (50,
// 20) and its bottom right by (100, 40), so it gains 50 by 20. Working from the design rectangle,
// not the current one, keeps rounding errors from adding up.
void JAddImagesDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  QSizeF growth(width() - m_designSize.width(), height() - m_designSize.height());
  for (const Anchor& a : m_anchors) {
    QPoint topLeft = a.design.topLeft() + QPoint(qRound(growth.width() * a.topLeft.x()), qRound(growth.height() * a.topLeft.y()));
    if (a.bottomRight) {
      QPoint bottomRight = a.design.bottomRight() + QPoint(qRound(growth.width() * a.bottomRight->x()),
                                                           qRound(growth.height() * a.bottomRight->y()));
      // QRect::bottomRight lies one pixel inside the true edge, and this constructor expects the
      // same convention, so no growth gives back exactly the design rectangle.
      a.widget->setGeometry(QRect(topLeft, bottomRight));
    } else {
      a.widget->setGeometry(QRect(topLeft, a.design.size()));
    }
  }
}

bool JAddImagesDialog::BeginSession() {
  PageHost* host = m_services.doc.GetPageHost();
  if (!host)
    return false;
  m_thumbnails = host->IsThumbnailMode();
  std::optional<std::string> selected = host->GetSelectedImage();
  // Reduced to the same bare form as the names in the page list, so that SelectByName below can
  // match it in thumbnail mode too.
  m_initialImage = selected ? WithoutThumbnailPrefix(FileNameOf(PageAddressToPath(*selected))) : std::string();
  std::vector<std::string> files = PageImagePaths(*host);
  // Rows carry the names of the full pictures even when the page shows thumbnails; PageName goes
  // the other way when the page is addressed.
  for (std::string& file : files)
    file = WithoutThumbnailPrefix(file);
  m_pageList->ClearAll();
  m_pageList->Fill(files);
  m_session.emplace(m_services.doc);
  // An inactive session is removed at once, because the other methods take a filled m_session to
  // mean that edits can be made.
  if (!m_session->Active()) {
    m_session.reset();
    return false;
  }
  // Set only after the last failure exit, so done has nothing to close for a session that did not
  // start.
  m_inSession = true;
  // If done drops a waiting addition, the callback in DropFromFolder that clears this flag does
  // not run, so each session starts by clearing it.
  m_batch = false;
  SyncHiDpiCheckBox(*this, m_services.settings);
  if (m_services.profile)
    RestorePlacement(*this, *m_services.profile, "AddImages");

  std::optional<std::string> last = m_services.settings.GetLastImageDirectory();
  // Without a folder used before: the pictures folder, else the documents folder.
  fs::path start = last && !last->empty() && fs::is_directory(*last) ? fs::path(*last) : PicturesFolder();
  if (!fs::is_directory(start) || start == HomeFolder())
    start = DocumentsFolder();
  ChooseFolder(start);
  // Comes after ChooseFolder, which empties the preview and would wipe whatever this selection
  // puts there.
  if (!m_initialImage.empty())
    m_pageList->SelectByName(m_initialImage);
  // The photos of the folder are where the work starts.
  m_folderList->setFocus();
  return true;
}

int JAddImagesDialog::RunModal() {
  if (!BeginSession())
    return QDialog::Rejected;
  return exec();
}

// OK, Cancel and Escape all end here, since accept and reject both call done. Only an accepted
// session is committed; after Cancel the session is reset without a commit, which gives the page
// back.
void JAddImagesDialog::done(int result) {
  if (m_renderWait->Waiting()) {
    // A change still waiting for its copies ends with the session, unapplied.
    m_renderWait->Drop();
    // AfterRenders disabled the dialog, and the callback that would have enabled it again has just
    // been dropped.
    setEnabled(true);
  }
  if (m_inSession) {
    // Cleared first, so that a second call of done during the closing work skips this block.
    m_inSession = false;
    m_services.settings.SetLastImageDirectory(m_folder.string());
    if (m_services.profile)
      SavePlacement(*this, *m_services.profile, "AddImages");
    // An edit the working copy cannot take is given back; the user has been told why.
    const bool ok = result == QDialog::Accepted && m_session->Commit();
    m_session.reset();
    // Recomputed only after the session is closed, and only if the edit was kept.
    if (ok)
      m_services.doc.RecomputeEstimate();
    m_folderList->ClearAll();
    m_pageList->ClearAll();
    m_preview->SetImage({});
    m_initialImage.clear();
    // Tells whether the edit was really kept: false after a failed commit, whereas the result
    // passed on below stays as the user chose it.
    emit SessionEnded(ok);
  }
  QDialog::done(result);
}

void JAddImagesDialog::SelectFolderInTree(const fs::path& folder) {
  QModelIndex index = m_model->index(QString::fromStdString(folder.string()));
  if (!index.isValid())
    return;
  // Without the blocker this change would come back through OnTreeActivated, and a path spelled
  // differently from m_folder would start ChooseFolder again.
  QSignalBlocker block(m_tree->selectionModel());
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index);
}

void JAddImagesDialog::OnTreeActivated(const QModelIndex& index) {
  if (!index.isValid())
    return;
  fs::path folder = m_model->filePath(index).toStdString();
  // The folder already shown is not read again, which keeps its selected rows.
  if (folder != m_folder)
    ChooseFolder(folder);
}

// The one place that changes m_folder, so title, tree, photo list and preview stay in step. The
// folder is stored before the tree is touched, because OnTreeActivated compares against it.
void JAddImagesDialog::ChooseFolder(const fs::path& folder) {
  m_folder = folder;
  setWindowTitle(QStringLiteral("Add, remove, or re-order images   ") + QString::fromStdString(folder.string()));
  SelectFolderInTree(folder);
  m_folderList->FillFromFolder(folder);
  m_preview->SetImage({});
}

// Normalises first and then derives the thumbnail name, because the rows hold names without the
// thumbnail prefix while the page of thumbnails is searched by the prefixed ones.
std::string JAddImagesDialog::PageName(const std::string& rowName) const {
  std::string name = NormalizeImageName(rowName);
  return m_thumbnails ? ThumbnailName(name) : name;
}

// False without a session, else the answer of the session's Run.
bool JAddImagesDialog::RunOnPage(const std::function<void(page::JHtmlPage&, const fs::path&)>& step) {
  return m_session && m_session->Run(step);
}

void JAddImagesDialog::OnPageSelection() {
  // The moves of a batch can change the selection many times, and the page should not scroll along
  // with each step.
  if (m_batch)
    return;
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty())
    return;
  std::string name = PageName(m_pageList->RecordAt(rows.front())->name);
  // With several rows selected, the page goes to the first of them and is told not to select it.
  bool select = rows.size() == 1;
  RunOnPage([&](page::JHtmlPage& page, const fs::path&) { page.ScrollToImage(name, select); });
}

// Repeats on the page each swap that the page list reports, so the code that moves rows needs no
// page work of its own. In a batch the layout is left for FinishLayout.
void JAddImagesDialog::OnPageSwap(const QString& first, const QString& second) {
  if (m_session)
    TellFailure(SwapPictures(*m_session, first.toStdString(), second.toStdString(), !m_batch,
                             m_batch ? Layout::Later : Layout::Now),
                m_services.prompter);
}

bool JAddImagesDialog::Busy() const { return m_renderWait->Waiting(); }

// The caller may have returned long before `apply` runs, so `apply` must own what it uses or reach
// it through the dialog, and must not hold references to the caller's locals.
void JAddImagesDialog::AfterRenders(int total, std::function<void()> apply) {
  // The dialog waits for the workers, and takes no other change meanwhile.
  setEnabled(false);
  m_renderWait->Then(total, "Adding", [this, apply = std::move(apply)] {
    setEnabled(true);
    apply();
  });
}

// Collects the selected folder rows, plans the addition while asking about duplicates, waits for
// the copies, then changes the page and its list. The early exits call `then` with 0, because a
// caller such as DropFromFolder has state to put back.
void JAddImagesDialog::Add(std::function<void(int appended)> then) {
  auto finish = [then](int appended) {
    if (then)
      then(appended);
  };
  std::vector<int> chosen = m_folderList->SelectedRows();
  if (chosen.empty()) {
    m_services.prompter.Message("No selected image files. Please select files.", MessageIcon::Warning);
    finish(0);
    return;
  }
  if (!m_session || Busy()) {
    finish(0);
    return;
  }
  std::vector<std::string> photos;
  // Keyed by path, since the questions and the outcomes name a photo by its path. The records are
  // copied so that the later step does not depend on what the folder list shows by then.
  std::map<std::string, FileRecord> rows;
  for (int row : chosen) {
    const FileRecord& folderRow = *m_folderList->RecordAt(row);
    photos.push_back(folderRow.path);
    rows.emplace(folderRow.path, folderRow);
  }
  // Holds references to locals, so it may be used only while PlanAddPictures runs and must not be
  // handed to the delayed step.
  auto ask = [&](const DuplicateQuestion& question) {
    const FileRecord& incoming = rows.at(question.incoming);
    int existing = m_pageList->FindByName(incoming.name);
    std::string description = question.onPage;
    // A matching row can describe the old picture by path, size and date; without one, the text
    // that came with the question is used.
    if (existing >= 0) {
      const FileRecord& old = *m_pageList->RecordAt(existing);
      description = old.path + "   " + old.sizeText + "   " + old.dateText;
    }
    return AnswerOf(m_askDuplicate("Duplicate file names encountered", description,
                                   "WITH " + incoming.path + "   " + incoming.sizeText + "   " + incoming.dateText + "?"));
  };
  PicturePlan plan = PlanAddPictures(*m_session, photos, ask);
  // Read before the plan is moved: C++ does not fix the order in which arguments are evaluated, so
  // plan.total inside the call might be read from an emptied plan.
  const int total = plan.total;
  AfterRenders(total, [this, plan = std::move(plan), rows = std::move(rows), finish]() mutable {
    if (!m_session) {
      finish(0);
      return;
    }
    WaitCursor wait;
    Outcome outcome = ApplyAddPictures(*m_session, std::move(plan), m_services.prompter, m_services.progress,
                                       m_batch ? Layout::Later : Layout::Now);
    // Counts new rows only, not replaced ones. They go to the end of the list, and DropFromFolder
    // relies on that to find them again.
    int appended = 0;
    for (const FileOutcome& file : outcome.files) {
      if (file.result == FileOutcome::Result::Placed) {
        m_pageList->AddRecord(PageRowFrom(rows.at(file.path)));
        ++appended;
      } else if (file.result == FileOutcome::Result::Replaced) {
        int existing = m_pageList->FindByName(file.pageName);
        if (existing >= 0)
          m_pageList->ReplaceRecord(existing, PageRowFrom(rows.at(file.path)));
      }
    }
    m_pageList->FitColumns();
    finish(appended);
  });
}

bool JAddImagesDialog::eventFilter(QObject* watched, QEvent* event) {
  // The drop point is not used, so where files from outside land does not decide their position on
  // the page.
  if (TakeFileDrag(event, [this](std::vector<std::string> files, QPoint) { AddDropped(files); }))
    return true;
  return QDialog::eventFilter(watched, event);
}

void JAddImagesDialog::AddDropped(const std::vector<std::string>& paths) {
  std::vector<std::string> photos = PhotosOfDrop(paths);
  if (photos.empty()) {
    m_services.prompter.Message(kNoPictureToPlace, MessageIcon::Error);
    return;
  }
  AddPhotosOfFolders(std::move(photos));
}

// Works through one folder per round. For a/1.jpg, b/2.jpg and a/3.jpg, the first round shows
// folder a and adds 1 and 3, and the next does the same for b with 2. An empty remainder ends the
// chain.
void JAddImagesDialog::AddPhotosOfFolders(std::vector<std::string> photos) {
  if (photos.empty() || !m_session || Busy())
    return;
  const fs::path folder = fs::path(photos.front()).parent_path();
  std::vector<std::string> later;
  std::set<std::string> here;
  for (std::string& photo : photos)
    if (fs::path(photo).parent_path() == folder)
      here.insert(std::move(photo));
    else
      later.push_back(std::move(photo));
  ChooseFolder(folder);
  std::vector<int> rows;
  // The selection is made from the rows, so within a folder the photos go in by list order, not by
  // the order of the drop.
  for (int row = 0; row < m_folderList->RecordCount(); ++row)
    if (here.contains(m_folderList->RecordAt(row)->path))
      rows.push_back(row);
  m_folderList->SelectRows(rows);
  // The next folder starts from the callback, because Add returns while copies are still being
  // made and a plain loop would find the dialog busy. The count is ignored, so a folder that added
  // nothing does not stop the rest.
  Add([this, later = std::move(later)](int) mutable { AddPhotosOfFolders(std::move(later)); });
}

void JAddImagesDialog::Remove() {
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty()) {
    m_services.prompter.Message("No files selected. Brimfold is unable to remove files from page.", MessageIcon::Warning);
    return;
  }
  std::vector<std::string> names;
  // Deletes from the bottom up so that the remaining indexes stay valid: with rows 1 and 3
  // selected, deleting 1 first would turn row 3 into row 2. The name has to be read before its row
  // goes.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    names.push_back(m_pageList->RecordAt(*it)->name);
    m_pageList->DeleteRow(*it);
  }
  if (m_session)
    TellFailure(RemovePictures(*m_session, names, m_services.progress), m_services.prompter);
}

void JAddImagesDialog::Replace() {
  std::vector<int> pageRows = m_pageList->SelectedRows();
  std::vector<int> folderRows = m_folderList->SelectedRows();
  if (pageRows.empty()) {
    m_services.prompter.Message("Error: There are no images on the current page selected.", MessageIcon::Error);
    return;
  }
  if (folderRows.empty()) {
    m_services.prompter.Message("Error: There are no local files selected.", MessageIcon::Error);
    return;
  }
  if (folderRows.size() < pageRows.size() &&
      m_services.prompter.Ask("Warning: There are more images on the HTML page selected than local images.\n"
                              "Continue with replace operation?",
                              AskButtons::YesNo) != Answer::Yes)
    return;
  if (folderRows.size() > pageRows.size() &&
      m_services.prompter.Ask("Warning: There are more local images selected than images on your HTML page.\n"
                              "Additional images will be appended to this page.\nContinue with replace and append?",
                              AskButtons::YesNo) != Answer::Yes)
    return;
  if (!m_session || Busy())
    return;
  std::vector<Replacement> replacements;
  std::map<std::string, FileRecord> rows;
  // Pairs the two selections by position. With two page rows and three photos, the first two
  // photos get a target and the third has none, so it is appended; with three page rows and two
  // photos, the third page picture is left alone.
  for (std::size_t i = 0; i < folderRows.size(); ++i) {
    const FileRecord& chosen = *m_folderList->RecordAt(folderRows[i]);
    rows.emplace(chosen.path, chosen);
    std::optional<std::string> target;
    if (i < pageRows.size())
      target = m_pageList->RecordAt(pageRows[i])->name;
    replacements.push_back({target, chosen.path});
  }
  PicturePlan plan = PlanReplacePictures(*m_session, replacements, m_services.prompter);
  const int total = plan.total;
  AfterRenders(total, [this, plan = std::move(plan), rows = std::move(rows)]() mutable {
    // The session is checked again, because this runs after the wait and not within the call that
    // planned it.
    if (!m_session)
      return;
    WaitCursor wait;
    Outcome outcome = ApplyReplacePictures(*m_session, std::move(plan), m_services.prompter, m_services.progress);
    for (const FileOutcome& file : outcome.files) {
      if (file.result == FileOutcome::Result::Placed) {
        m_pageList->AddRecord(PageRowFrom(rows.at(file.path)));
      } else if (file.result == FileOutcome::Result::Replaced) {
        int existing = m_pageList->FindByName(file.pageName);
        if (existing >= 0)
          m_pageList->ReplaceRecord(existing, PageRowFrom(rows.at(file.path)));
      }
    }
  });
}

// Moves only the rows, up for -1 and down for 1; the page follows through RowsSwapped and
// OnPageSwap.
void JAddImagesDialog::MoveSelection(int direction) { m_pageList->MoveSelection(direction); }

void JAddImagesDialog::FinishLayout() {
  // The qualifier picks the free function; the bare name would find this method instead.
  if (m_session)
    TellFailure(brimfold::FinishLayout(*m_session), m_services.prompter);
}

void JAddImagesDialog::ScrollBackTo(int topRow) {
  // The item is null for an empty list or a row past the end, and the list then stays where it is.
  if (QTreeWidgetItem* item = m_pageList->topLevelItem(topRow))
    m_pageList->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void JAddImagesDialog::ReorderDrop(int dropIndex) {
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty())
    return;
  // A negative index means a drop below the last row, so the target becomes the end of the list.
  int d = dropIndex < 0 ? m_pageList->RecordCount() : dropIndex;
  int f = rows.front();
  if (f == d)
    return;
  // Remembered because the moves may scroll the list. An empty list gives -1, which is raised to 0
  // before scrolling back.
  int topRow = m_pageList->indexOfTopLevelItem(m_pageList->itemAt(0, 0));
  m_batch = true;
  // The drop index names the row to land in front of. A single row 4 dropped at 1 goes up 4 - 1 =
  // 3 steps. Row 1 dropped at 4 goes down 4 - 1 - 1 = 2 steps to index 3, because its own
  // departure shifts the rows between up by one.
  int moves = d < f ? f - d : d - f - 1;
  int direction = d < f ? -1 : 1;
  m_services.progress.Start(moves, "Re-ordering");
  for (int i = 0; i < moves; ++i) {
    m_pageList->MoveSelection(direction);
    m_services.progress.Step();
  }
  m_services.progress.End();
  FinishLayout();
  m_batch = false;
  ScrollBackTo(std::max(0, topRow));
}

void JAddImagesDialog::DropFromFolder(int dropIndex) {
  // Must come before m_batch is set: Add would refuse at once, and the callback would clear the
  // flag that a waiting drop still needs.
  if (Busy())
    return;
  int topRow = m_pageList->indexOfTopLevelItem(m_pageList->itemAt(0, 0));
  int before = m_pageList->RecordCount();
  m_batch = true;
  Add([this, dropIndex, topRow, before](int appended) {
    if (appended > 0) {
      std::vector<int> rows;
      for (int row = m_pageList->RecordCount() - appended; row < m_pageList->RecordCount(); ++row)
        rows.push_back(row);
      m_pageList->SelectRows(rows);
      if (dropIndex >= 0) {
        // The new rows start at index `before`, so with 5 old rows and a drop at 2 the block moves
        // up 5 - 2 = 3 steps and starts at row 2. A negative index leaves it at the end.
        int moves = before - dropIndex;
        m_services.progress.Start(moves, "Processing");
        for (int i = 0; i < moves; ++i) {
          m_pageList->MoveSelection(-1);
          m_services.progress.Step();
        }
        m_services.progress.End();
      }
    }
    // Needed even when no row was appended, since pictures replaced during the batch had their
    // layout put off as well.
    FinishLayout();
    m_batch = false;
    ScrollBackTo(std::max(0, topRow));
  });
}

} // namespace brimfold::ui
