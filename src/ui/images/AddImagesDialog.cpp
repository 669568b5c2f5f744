#include "AddImagesDialog.h"

#include "DuplicateMessage.h"
#include "ImageWindow.h"
#include "WaitCursor.h"
#include "WindowPlacement.h"
#include "document/PageHost.h"
#include "base/Paths.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "document/ShowloomDoc.h"
#include "base/UserFolders.h"
#include "images/ImageManager.h"
#include "images/ImageRecord.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"

#include <QFileSystemModel>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <set>

namespace brimfold::ui {

namespace fs = std::filesystem;

namespace {

const char* const kCaption = "Add, remove, re-order, or replace images";

// A copy of a folder row under its normalised name; its other columns and path stay.
FileRecord PageRowFrom(const FileRecord& folderRow) {
  FileRecord row = folderRow;
  row.name = NormalizeImageName(folderRow.name);
  return row;
}

// One change of the page's pictures, decided before the page is touched.
struct PageChange {
  bool replace = false;
  std::string path;
  std::string oldPageName;
  std::string name;
};

// Applies the changes in order: a replacement in its slot, an addition into the next slot; once an addition used
// the page's marker, the remaining additions go in together at the marker. The page is prepared for images before
// the first change (`prepareFirst`) or else before the first addition. A picture no decoder reads is not placed;
// a message names it and the reason.
void ApplyPageChanges(page::JHtmlPage& page, const std::vector<PageChange>& changes, bool thumbnails,
                      const fs::path& folder, Progress& progress, Prompter& prompter, int total,
                      const std::string& text, bool prepareFirst) {
  bool prepared = false;
  if (prepareFirst) {
    page.PrepareForImages();
    prepared = true;
  }
  bool usedMarker = false;
  std::vector<std::string> collected;
  for (const PageChange& change : changes) {
    if (change.replace) {
      progress.StepItem(total, text, change.name);
      page.ReplaceImageByName(change.oldPageName, change.path, thumbnails, folder, false);
      continue;
    }
    if (!prepared) {
      page.PrepareForImages();
      prepared = true;
    }
    if (usedMarker) {
      collected.push_back(change.path);
      continue;
    }
    progress.StepItem(total, text, change.name);
    std::string path = change.path;
    page.InsertImage(path, thumbnails, folder, usedMarker);
  }
  if (!collected.empty())
    page.InsertImagesAtMarker(collected, thumbnails, folder);
  for (const RefusedPicture& refused : page.TakeRefusedPictures())
    prompter.Message(RefusalMessage(refused), MessageIcon::Error);
}

} // namespace

JAddImagesDialog::JAddImagesDialog(ImageDialogServices services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)) {
  setWindowTitle(QString::fromLatin1(kCaption));
  setSizeGripEnabled(true);
  m_askDuplicate = [this](const std::string& caption, const std::string& description, const std::string& question) {
    JDuplicateMessage message(this);
    message.SetTexts(caption, description, question);
    return message.exec();
  };
  BuildControls();
}

JAddImagesDialog::~JAddImagesDialog() = default;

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
    widget->setAutoDefault(false);
    return widget;
  };

  QLabel* computer = label("Your computer :", true);
  m_model = new QFileSystemModel(this);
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
    if (source == m_folderList)
      DropFromFolder(d);
  });

  // Placement in the design size, with the anchors (in percent of the growth) of each control.
  auto anchor = [this](QWidget* widget, QRect rect, QPointF topLeft, std::optional<QPointF> bottomRight) {
    widget->setGeometry(rect);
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
  setMinimumSize(m_designSize);
  resize(m_designSize);
  m_folderList->Create(344);
  m_pageList->Create(344);
}

void JAddImagesDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  QSizeF growth(width() - m_designSize.width(), height() - m_designSize.height());
  for (const Anchor& a : m_anchors) {
    QPoint topLeft = a.design.topLeft() + QPoint(qRound(growth.width() * a.topLeft.x()), qRound(growth.height() * a.topLeft.y()));
    if (a.bottomRight) {
      QPoint bottomRight = a.design.bottomRight() + QPoint(qRound(growth.width() * a.bottomRight->x()),
                                                           qRound(growth.height() * a.bottomRight->y()));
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
  m_initialImage = selected ? WithoutThumbPrefix(FileNameOf(PageAddressToPath(*selected))) : std::string();
  std::vector<std::string> files = PageImagePaths(*host);
  for (std::string& file : files)
    file = WithoutThumbPrefix(file);
  m_pageList->ClearAll();
  m_pageList->Fill(files);
  if (!m_services.doc.BeginImageEdit(false))
    return false;
  m_services.images.BeginEdit();
  m_pageFolder = m_services.doc.WorkImages();
  m_inSession = true;
  m_batch = false;
  if (m_services.profile)
    RestorePlacement(*this, *m_services.profile, "AddImages");

  std::optional<std::string> last = m_services.settings.GetLastImageDirectory();
  fs::path start = last && !last->empty() && fs::is_directory(*last) ? fs::path(*last) : PicturesFolder();
  if (!fs::is_directory(start))
    start = DocumentsFolder();
  ChooseFolder(start);
  if (!m_initialImage.empty())
    m_pageList->SelectByName(m_initialImage);
  return true;
}

int JAddImagesDialog::RunModal() {
  if (!BeginSession())
    return QDialog::Rejected;
  return exec();
}

void JAddImagesDialog::done(int result) {
  if (m_inSession) {
    m_inSession = false;
    bool ok = result == QDialog::Accepted;
    m_services.settings.SetLastImageDirectory(m_folder.string());
    if (m_services.profile)
      SavePlacement(*this, *m_services.profile, "AddImages");
    m_services.images.EndEdit(ok);
    m_services.doc.EndImageEdit(ok);
    if (ok)
      m_services.doc.RecomputeEstimate();
    m_folderList->ClearAll();
    m_pageList->ClearAll();
    m_preview->SetImage({});
    m_initialImage.clear();
    emit SessionEnded(ok);
  }
  QDialog::done(result);
}

void JAddImagesDialog::SelectFolderInTree(const fs::path& folder) {
  QModelIndex index = m_model->index(QString::fromStdString(folder.string()));
  if (!index.isValid())
    return;
  QSignalBlocker block(m_tree->selectionModel());
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index);
}

void JAddImagesDialog::OnTreeActivated(const QModelIndex& index) {
  if (!index.isValid())
    return;
  fs::path folder = m_model->filePath(index).toStdString();
  if (folder != m_folder)
    ChooseFolder(folder);
}

void JAddImagesDialog::ChooseFolder(const fs::path& folder) {
  m_folder = folder;
  setWindowTitle(QStringLiteral("Add, remove, or re-order images   ") + QString::fromStdString(folder.string()));
  SelectFolderInTree(folder);
  m_folderList->FillFromFolder(folder);
  m_preview->SetImage({});
}

std::string JAddImagesDialog::PageName(const std::string& rowName) const {
  std::string name = NormalizeImageName(rowName);
  return m_thumbnails ? "bfth_" + name : name;
}

bool JAddImagesDialog::RunOnPage(const std::function<void(page::JHtmlPage&, const fs::path&)>& step) {
  PageHost* host = m_services.doc.GetPageHost();
  return host && host->RunPageStep(m_pageFolder, step);
}

void JAddImagesDialog::OnPageSelection() {
  if (m_batch)
    return;
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty())
    return;
  std::string name = PageName(m_pageList->RecordAt(rows.front())->name);
  bool select = rows.size() == 1;
  RunOnPage([&](page::JHtmlPage& page, const fs::path&) { page.ScrollToImage(name, select); });
}

void JAddImagesDialog::OnPageSwap(const QString& first, const QString& second) {
  std::string a = PageName(first.toStdString());
  std::string b = PageName(second.toStdString());
  bool batch = m_batch;
  RunOnPage([&](page::JHtmlPage& page, const fs::path&) {
    page.SwapImages(a, b, !batch);
    if (!batch) {
      page.ApplyImageSizes();
      page.LayoutPass(0);
    }
  });
}

int JAddImagesDialog::Add() {
  std::vector<int> chosen = m_folderList->SelectedRows();
  if (chosen.empty()) {
    m_services.prompter.Message("No selected image files. Please select files.", MessageIcon::Warning);
    return 0;
  }
  WaitCursor wait;
  // The questions come first; the page then takes every change in one step.
  std::vector<PageChange> changes;
  int appended = 0;
  int remembered = 0; // JDuplicateMessage::YesToAll or NoToAll once answered
  for (int row : chosen) {
    const FileRecord folderRow = *m_folderList->RecordAt(row);
    int existing = m_pageList->FindByName(folderRow.name);
    if (existing < 0) {
      m_pageList->AddRecord(PageRowFrom(folderRow));
      changes.push_back({false, folderRow.path, {}, folderRow.name});
      ++appended;
      continue;
    }
    bool replace = remembered == JDuplicateMessage::YesToAll;
    if (remembered == 0) {
      const FileRecord& old = *m_pageList->RecordAt(existing);
      int answer = m_askDuplicate("Duplicate file names encountered",
                                  old.path + "   " + old.sizeText + "   " + old.dateText,
                                  "WITH " + folderRow.path + "   " + folderRow.sizeText + "   " + folderRow.dateText + "?");
      replace = answer == JDuplicateMessage::Yes || answer == JDuplicateMessage::YesToAll;
      if (answer == JDuplicateMessage::YesToAll || answer == JDuplicateMessage::NoToAll)
        remembered = answer;
    }
    if (!replace)
      continue;
    changes.push_back({true, folderRow.path, PageName(m_pageList->RecordAt(existing)->name), folderRow.name});
    m_pageList->ReplaceRecord(existing, PageRowFrom(folderRow));
  }

  std::vector<std::string> newPaths;
  for (const PageChange& change : changes)
    if (!change.replace)
      newPaths.push_back(change.path);
  m_services.images.PrepareImages(newPaths, m_pageFolder, m_thumbnails);
  int total = static_cast<int>(chosen.size());
  bool batch = m_batch;
  RunOnPage([&](page::JHtmlPage& page, const fs::path& folder) {
    ApplyPageChanges(page, changes, m_thumbnails, folder, m_services.progress, m_services.prompter, total, "Adding",
                     true);
    if (!batch) {
      page.ApplyImageSizes();
      page.LayoutPass(0);
    }
  });
  m_services.progress.End();
  return appended;
}

void JAddImagesDialog::Remove() {
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty()) {
    m_services.prompter.Message("No files selected. Brimfold is unable to remove files from page.", MessageIcon::Warning);
    return;
  }
  m_services.progress.Start(2 * static_cast<int>(rows.size()), "Removing");
  std::set<std::string> names;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    names.insert(PageName(m_pageList->RecordAt(*it)->name));
    m_pageList->DeleteRow(*it);
  }
  RunOnPage([&](page::JHtmlPage& page, const fs::path&) {
    page.RemoveImages(nullptr, names);
    page.ApplyImageSizes();
    page.LayoutPass(0);
  });
  m_services.progress.End();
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
  WaitCursor wait;
  std::vector<PageChange> changes;
  for (std::size_t i = 0; i < folderRows.size(); ++i) {
    const FileRecord chosen = *m_folderList->RecordAt(folderRows[i]);
    std::string newName = NormalizeImageName(chosen.name);
    bool hasA = i < pageRows.size();
    if (m_pageList->FindByName(chosen.name) >= 0 &&
        !(hasA && NormalizeImageName(m_pageList->RecordAt(pageRows[i])->name) == newName)) {
      m_services.prompter.Message("Error: A file of name \"" + chosen.name +
                                      "\" already exists in this page.\nTwo images of the same name are not allowed.",
                                  MessageIcon::Error);
      continue;
    }
    if (hasA) {
      changes.push_back({true, chosen.path, PageName(m_pageList->RecordAt(pageRows[i])->name), chosen.name});
      m_pageList->ReplaceRecord(pageRows[i], PageRowFrom(chosen));
    } else {
      changes.push_back({false, chosen.path, {}, chosen.name});
      m_pageList->AddRecord(PageRowFrom(chosen));
    }
  }
  int total = static_cast<int>(pageRows.size());
  RunOnPage([&](page::JHtmlPage& page, const fs::path& folder) {
    ApplyPageChanges(page, changes, m_thumbnails, folder, m_services.progress, m_services.prompter, total, "Processing",
                     false);
    page.ApplyImageSizes();
    page.LayoutPass(0);
  });
  m_services.progress.End();
}

void JAddImagesDialog::MoveSelection(int direction) { m_pageList->MoveSelection(direction); }

void JAddImagesDialog::FinishLayout() {
  RunOnPage([](page::JHtmlPage& page, const fs::path&) {
    page.ApplyImageSizes();
    page.LayoutPass(0);
  });
}

void JAddImagesDialog::ScrollBackTo(int topRow) {
  if (QTreeWidgetItem* item = m_pageList->topLevelItem(topRow))
    m_pageList->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void JAddImagesDialog::ReorderDrop(int dropIndex) {
  std::vector<int> rows = m_pageList->SelectedRows();
  if (rows.empty())
    return;
  int d = dropIndex < 0 ? m_pageList->RecordCount() : dropIndex;
  int f = rows.front();
  if (f == d)
    return;
  int topRow = m_pageList->indexOfTopLevelItem(m_pageList->itemAt(0, 0));
  m_batch = true;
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
  int topRow = m_pageList->indexOfTopLevelItem(m_pageList->itemAt(0, 0));
  int before = m_pageList->RecordCount();
  m_batch = true;
  int appended = Add();
  if (appended > 0) {
    std::vector<int> rows;
    for (int row = m_pageList->RecordCount() - appended; row < m_pageList->RecordCount(); ++row)
      rows.push_back(row);
    m_pageList->SelectRows(rows);
    if (dropIndex >= 0) {
      int moves = before - dropIndex;
      m_services.progress.Start(moves, "Processing");
      for (int i = 0; i < moves; ++i) {
        m_pageList->MoveSelection(-1);
        m_services.progress.Step();
      }
      m_services.progress.End();
    }
  }
  FinishLayout();
  m_batch = false;
  ScrollBackTo(std::max(0, topRow));
}

} // namespace brimfold::ui
