#include "app/ImageCommands.h"

#include "AddImagesDialog.h"
#include "ImageBar.h"
#include "ManipImagesDlg.h"
#include "app/CommandIds.h"
#include "app/JPropertyView.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"

#include <QEvent>

namespace brimfold::ui {

ImageCommands::ImageCommands(Parts parts)
    : m_parts(std::move(parts)),
      m_bar(new JImageBar(
          m_parts.doc, [this] { OnCommand(cmd::AddImages); }, [this] { OnCommand(cmd::ModifyImages); })),
      m_handlers(m_parts.doc, m_parts.images, m_parts.progress,
                 ElementHandlerHooks{
                     [this] { OnCommand(cmd::AddImages); },
                     [this] { OnCommand(cmd::ModifyImages); },
                     [this] { m_parts.doc.RecomputeEstimate(); },
                     {},
                     [this](const page::ElementPath&) { return m_parts.view.IsSelectionFree(); },
                     // The view measures its layout only asynchronously: a table resize uses declared sizes.
                     {},
                 }) {
  m_parts.pane.SetBar(TaskBar::Image, m_bar);
  m_bar->installEventFilter(this);
  JHtmlView* view = &m_parts.view;
  connect(view, &JHtmlView::ElementDoubleClicked, this,
          [this](const page::ElementPath& path) { m_handlers.OnDoubleClick(path); });
  connect(view, &JHtmlView::ElementDragStarted, this,
          [this](const page::ElementPath& path) { m_handlers.OnDragStart(path); });
  // The Delete key's removal is an operation of the document, so it can be undone; the
  // engine's latest edits go in first.
  view->SetImageRemover([this](const page::ElementPath& element) {
    m_parts.view.Flush([this, element] {
      EditSession edit(m_parts.doc);
      if (RemovePicturesUnder(edit, element).ok())
        edit.Commit();
      m_parts.doc.RecomputeEstimate();
      m_bar->UpdateFromPage();
    });
  });
  connect(view, &JHtmlView::ElementResizeEnded, this,
          [this](const page::ElementPath& path, int width, int height) {
            // Rewriting the picture changes the page: the engine's latest edits go in first.
            m_parts.view.Flush([this, path, width, height] { m_handlers.OnResizeEnd(path, width, height); });
          });
}

ImageCommands::~ImageCommands() { delete m_dialog; }

ImageDialogServices ImageCommands::Services() {
  return ImageDialogServices{m_parts.doc,     m_parts.images, m_parts.settings, m_parts.prompter,
                             m_parts.progress, &m_parts.icons, m_parts.openHelp, &m_profile};
}

bool ImageCommands::OnCommand(int id) {
  if (id != cmd::AddImages && id != cmd::ModifyImages)
    return false;
  if (m_dialog || m_parts.doc.GetPageHost() != &m_parts.view)
    return true;
  // The dialogs read the page model: the engine's latest edits go in first.
  m_parts.view.Flush([this, id] {
    if (id == cmd::AddImages)
      StartSession<JAddImagesDialog>();
    else
      StartSession<JManipImagesDlg>();
  });
  return true;
}

template <class Dialog>
void ImageCommands::StartSession() {
  if (m_dialog)
    return;
  auto* dialog = new Dialog(Services(), m_parts.pane.window());
  if (!dialog->BeginSession()) {
    delete dialog;
    return;
  }
  m_dialog = dialog;
  connect(dialog, &Dialog::SessionEnded, this, [this, dialog] {
    dialog->deleteLater();
    m_bar->UpdateFromPage();
  });
  dialog->open();
}

void ImageCommands::OnPageLoaded() {
  m_bar->EnableControls(!m_parts.view.IsPreview());
  m_bar->UpdateFromPage();
}

bool ImageCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_bar && event->type() == QEvent::Show)
    m_bar->UpdateFromPage();
  return QObject::eventFilter(watched, event);
}

} // namespace brimfold::ui
