/*
 * Carries out the picture work of the main window: the add and modify dialogs, and pictures
 * dropped, pasted, resized or deleted on the page. Changes first flush the view, so that they
 * start from a document holding the engine's latest edits, and do their work in the flush's
 * callback. A dialog session is marked by m_dialog, a placement of arrived photos by m_placing,
 * and a new request is turned away while either is set. During a placement or a modify session an
 * application-wide event filter keeps other input from the main window.
 */
#include "app/ImageCommands.h"

#include "AddImagesDialog.h"
#include "ImageBar.h"
#include "ManipImagesDlg.h"
#include "RenderWait.h"
#include "app/CommandIds.h"
#include "app/JPropertyView.h"
#include "document/DroppedPictures.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "page/HtmlPage.h"
#include "page/JHtmlView.h"
#include "page/PageFormat.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QEvent>

#include <type_traits>

namespace brimfold::ui {

// The parameter is moved from at once, so the later initialisers read m_parts, which has to stay
// the first member declared.
ImageCommands::ImageCommands(Parts parts)
    : m_parts(std::move(parts)),
      m_bar(new JImageBar(
          m_parts.doc, [this] { OnCommand(cmd::AddImages); }, [this] { OnCommand(cmd::ModifyImages); })),
      m_handlers(m_parts.doc, m_parts.images, m_parts.progress,
                 ElementHandlerHooks{
                     [this] { OnCommand(cmd::AddImages); },
                     [this](const std::string& picture) { Open(cmd::ModifyImages, picture); },
                     [this] { m_parts.doc.RecomputeEstimate(); },
                     {},
                     [this](const page::ElementPath&) { return m_parts.view.IsSelectionFree(); },
                     // The view measures its layout only asynchronously: a table resize uses declared sizes.
                     {},
                 }),
      m_renderWait(new RenderWait(m_parts.images, m_parts.progress, this)) {
  m_parts.pane.SetBar(TaskBar::Image, m_bar);
  // Lets eventFilter see the bar being shown and bring it up to date then.
  m_bar->installEventFilter(this);
  JHtmlView* view = &m_parts.view;
  connect(view, &JHtmlView::ElementDoubleClicked, this,
          [this](const page::ElementPath& path) { m_handlers.OnDoubleClick(path); });
  connect(view, &JHtmlView::ElementDragStarted, this,
          [this](const page::ElementPath& path) { m_handlers.OnDragStart(path); });
  // The Delete key's removal is an operation of the document, so it can be undone; the
  // engine's latest edits go in first.
  view->SetImageRemover([this](const page::ElementPath& element) {
    // The placement check stands inside the callback so that it sees the state when the change is
    // made, not when the key was pressed.
    m_parts.view.Flush([this, element] {
      if (m_placing)
        return;
      EditSession edit(m_parts.doc);
      // A change the working copy cannot take is given back; the user has been told why.
      if (RemovePicturesUnder(edit, element).ok())
        static_cast<void>(edit.Commit());
      m_parts.doc.RecomputeEstimate();
      m_bar->UpdateFromPage();
    });
  });
  connect(view, &JHtmlView::FilesDropped, this, [this](const QStringList& files, const QString& onto) {
    std::vector<std::string> paths;
    for (const QString& file : files)
      paths.push_back(file.toStdString());
    PlaceArrived(PhotosOfDrop(paths), onto);
  });
  connect(view, &JHtmlView::PicturePasted, this, [this](const QString& onto) { PlaceArrived(PastedPhotos(), onto); });
  connect(view, &JHtmlView::ElementResizeEnded, this,
          [this](const page::ElementPath& path, int width, int height) {
            // Rewriting the picture changes the page: the engine's latest edits go in first.
            m_parts.view.Flush([this, path, width, height] {
              if (!m_placing)
                m_handlers.OnResizeEnd(path, width, height);
            });
          });
}

// The dialog holds a pointer to m_profile and must not outlive this object. If it is already gone,
// the pointer is null and the delete does nothing.
ImageCommands::~ImageCommands() { delete m_dialog; }

ImageDialogServices ImageCommands::Services() {
  return ImageDialogServices{m_parts.doc,     m_parts.images, m_parts.settings, m_parts.prompter,
                             m_parts.progress, &m_parts.icons, m_parts.openHelp, &m_profile};
}

bool ImageCommands::OnCommand(int id) {
  if (id != cmd::AddImages && id != cmd::ModifyImages)
    return false;
  Open(id, {});
  return true;
}

void ImageCommands::Open(int id, const std::string& picture) {
  // Dropped without a message while a dialog, a placement or a rendering is under way, or while
  // the document's page host is something other than this view.
  if (m_dialog || m_placing || m_handlers.Rendering() || m_parts.doc.GetPageHost() != &m_parts.view)
    return;
  // The dialogs read the page model: the engine's latest edits go in first.
  m_parts.view.Flush([this, id, picture] {
    if (id == cmd::AddImages && RefusesPlainPage())
      return;
    if (id == cmd::AddImages) {
      StartSession<JAddImagesDialog>([](JAddImagesDialog&) {});
      return;
    }
    // The initial picture is set before the session begins. The reference to it is good because
    // StartSession calls the function before returning.
    StartSession<JManipImagesDlg>([&picture](JManipImagesDlg& dialog) {
      if (!picture.empty())
        dialog.SetInitialImage(picture);
    });
  });
}

// Runs one dialog from creation to deletion. The dialog counts as the running session only after
// BeginSession succeeds; a refused one is deleted unseen. The modify dialog is shown non-modal
// with the event filter standing in for modality, the add dialog through open(), which makes it
// window-modal.
template <class Dialog>
void ImageCommands::StartSession(const std::function<void(Dialog&)>& prepare) {
  // Asked again here because two requests can both pass the check in Open before the first flush
  // has called back.
  if (m_dialog)
    return;
  auto* dialog = new Dialog(Services(), m_parts.pane.window());
  prepare(*dialog);
  if (!dialog->BeginSession()) {
    delete dialog;
    return;
  }
  m_dialog = dialog;
  // The signal comes from the dialog itself, so it is deleted later, not under its own feet.
  // m_dialog is cleared at once, which ends the input block and admits a new session. Removing the
  // filter does nothing after an add session, which installed none.
  connect(dialog, &Dialog::SessionEnded, this, [this, dialog] {
    if constexpr (std::is_same_v<Dialog, JManipImagesDlg>)
      m_modifyPlace.NoteUserMove(*dialog);
    qApp->removeEventFilter(this);
    dialog->deleteLater();
    m_dialog = nullptr;
    m_bar->UpdateFromPage();
  });
  if constexpr (std::is_same_v<Dialog, JManipImagesDlg>) {
    // The page stays in reach of the mouse wheel while its pictures change: the
    // dialog is modeless, and the main window takes no other input meanwhile.
    qApp->installEventFilter(this);
    dialog->setWindowModality(Qt::NonModal);
    ShowBesidePicture(*dialog);
  } else {
    dialog->open();
  }
}

// The picture's position arrives through a callback, and the dialog stays hidden until then so
// that it does not jump. Without a picture it is placed and shown straight away.
void ImageCommands::ShowBesidePicture(JManipImagesDlg& dialog) {
  QPointer<JManipImagesDlg> shown(&dialog);
  if (dialog.ShownPicture().empty()) {
    m_modifyPlace.Place(dialog, std::nullopt, &m_profile);
    dialog.show();
    return;
  }
  m_parts.view.LocateOnScreen(QString::fromStdString(dialog.ShownPicture()), std::nullopt,
                              [this, shown](const std::optional<TargetOnScreen>& picture) {
                                // The session may have ended, or another begun, before the answer
                                // came.
                                if (!shown || m_dialog != shown)
                                  return;
                                m_modifyPlace.Place(*shown, picture, &m_profile);
                                shown->show();
                              });
  // A picture selected later is scrolled out from under the dialog; the dialog stays put.
  connect(&dialog, &JManipImagesDlg::PictureShown, this, [this, shown] {
    if (shown && shown->isVisible())
      m_parts.view.LocateOnScreen(QString::fromStdString(shown->ShownPicture()), shown->frameGeometry(),
                                  [](const std::optional<TargetOnScreen>&) {});
  });
}

// True means the caller has to stop, whatever the user answered. A missing page is not refused,
// nor is one whose meta content can be read.
bool ImageCommands::RefusesPlainPage() {
  const page::JHtmlPage* page = m_parts.view.Page();
  if (!page || page::ReadMetaContent(page->Doc()))
    return false;
  const std::string question = std::string(page::kMsgNotValidPage) +
                               "\n\nThis page was not made with Brimfold. Tools > \"Make a template from this page\u2026\" "
                               "turns it into a template that takes your pictures.\nOpen the template converter now?";
  // Calling an empty std::function would throw, hence the test of openConverter.
  if (m_parts.prompter.Ask(question, AskButtons::YesNo) == Answer::Yes && m_parts.openConverter)
    m_parts.openConverter();
  return true;
}

// Local files win over picture data when the clipboard has both. With only a web address and a
// picture, as a browser may offer, the address is skipped and the picture is encoded as PNG and
// kept as a file, so both ways end in a list of paths.
std::vector<std::string> ImageCommands::PastedPhotos() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data)
    return {};
  std::vector<std::string> files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      files.push_back(url.toLocalFile().toStdString());
  if (!files.empty())
    return PhotosOfDrop(files);
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull())
    return {};
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return {};
  std::optional<std::string> kept = KeepPastedPicture(png.toStdString(), PastedPicturesFolder());
  if (!kept) {
    m_parts.prompter.Message("Error: Unable to keep the pasted picture in " + PastedPicturesFolder().string(),
                             MessageIcon::Error);
    return {};
  }
  return {*kept};
}

// The placement works on the edit, so edit has to stay declared before it: it is built first and
// destroyed last.
ImageCommands::Placing::Placing(CShowloomDoc& doc, std::vector<std::string> photos, std::optional<std::string> onto,
                                Prompter& prompter, Progress& progress)
    : edit(doc), placement(edit, std::move(photos), std::move(onto), AskDuplicateWith(prompter), prompter, progress) {}

void ImageCommands::PlaceArrived(std::vector<std::string> photos, const QString& onto) {
  if (m_dialog || m_placing || m_handlers.Rendering() || m_parts.doc.GetPageHost() != &m_parts.view)
    return;
  if (photos.empty()) {
    m_parts.prompter.Message(kNoPictureToPlace, MessageIcon::Error);
    return;
  }
  // Mutable, so that the photos can be moved on into the placement.
  m_parts.view.Flush([this, photos = std::move(photos), onto]() mutable {
    if (m_placing || RefusesPlainPage())
      return;
    std::optional<std::string> target;
    if (!onto.isEmpty())
      target = onto.toStdString();
    m_placing = std::make_unique<Placing>(m_parts.doc, std::move(photos), std::move(target), m_parts.prompter,
                                          m_parts.progress);
    qApp->installEventFilter(this);
    PlaceNextPart();
  });
}

// Calls itself through the render wait until nothing is left to plan. With two parts: plan,
// render, apply, plan, render, apply, then a plan that finds nothing and commits, so both parts
// land in one edit.
void ImageCommands::PlaceNextPart() {
  if (!m_placing->placement.PlanNext()) {
    // A change the working copy cannot take is given back; the user has been told why.
    if (m_placing->placement.Result().ok())
      static_cast<void>(m_placing->edit.Commit());
    // The commit has to come before this, as the edit goes with m_placing; input is let through
    // again from here on.
    m_placing.reset();
    qApp->removeEventFilter(this);
    m_parts.doc.RecomputeEstimate();
    m_bar->UpdateFromPage();
    return;
  }
  // The copies render on the workers; the window keeps running and takes no other change meanwhile.
  m_renderWait->Then(m_placing->placement.PlannedTotal(), "Adding", [this] {
    m_placing->placement.ApplyPlanned();
    PlaceNextPart();
  });
}

// Only widgets inside the main window are held back; a dialog is a window of its own, so its
// controls keep working. Close is held back too, so the window cannot be closed in mid-change.
// Painting, timers and other events pass, which keeps the page drawing.
bool ImageCommands::BlocksInput(QObject* watched, QEvent* event) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (!m_dialog && !m_placing) || widget->window() != m_parts.pane.window())
    return false;
  switch (event->type()) {
  case QEvent::Wheel:
    // The wheel may still scroll the view and its child widgets.
    return widget != &m_parts.view && !m_parts.view.isAncestorOf(widget);
  case QEvent::ShortcutOverride:
    event->accept(); // the key is not a shortcut, and the key press is dropped below
    return true;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ContextMenu:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
  case QEvent::Close:
    return true;
  default:
    return false;
  }
}

void ImageCommands::OnPageLoaded() {
  m_bar->EnableControls(!m_parts.view.IsPreview());
  m_bar->UpdateFromPage();
}

// Returning true swallows the event, so the watched object does not receive it.
bool ImageCommands::eventFilter(QObject* watched, QEvent* event) {
  if (BlocksInput(watched, event))
    return true;
  if (watched == m_bar && event->type() == QEvent::Show)
    m_bar->UpdateFromPage();
  return QObject::eventFilter(watched, event);
}

} // namespace brimfold::ui
