/*
 * Builds a row of three buttons: two run callbacks given by the owner, and the third switches the
 * page's thumbnail mode. The switch runs inside the host's TakeEditsThen, changes the mode in an
 * EditSession, recomputes the estimate and then sets the button from the page again.
 */
#include "ImageBar.h"

#include "WaitCursor.h"
#include "document/PageHost.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"
#include "document/ShowloomDoc.h"
#include "page/HtmlPage.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace brimfold::ui {

JImageBar::JImageBar(CShowloomDoc& doc, std::function<void()> addImages, std::function<void()> modifyImages,
                     QWidget* parent)
    : QWidget(parent), m_doc(doc) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  // The caption doubles as the object name, so changing one changes what findChild has to look
  // for.
  auto button = [&](const char* text, const char* tip) {
    auto* widget = new QPushButton(QString::fromLatin1(text), this);
    widget->setObjectName(QString::fromLatin1(text));
    widget->setToolTip(QString::fromLatin1(tip));
    widget->setMinimumWidth(110);
    layout->addWidget(widget);
    return widget;
  };
  m_add = button("Add/remove image", "Add, remove, or re-order images");
  m_modify = button("Modify image", "Edit images (brightness, compress, rotate, size)");
  m_thumbnails = button("Use thumbnails", "Use smaller version of images as links to larger");
  m_thumbnails->setCheckable(true);
  layout->addStretch(1);
  connect(m_add, &QPushButton::clicked, this, [addImages = std::move(addImages)] {
    if (addImages)
      addImages();
  });
  connect(m_modify, &QPushButton::clicked, this, [modifyImages = std::move(modifyImages)] {
    if (modifyImages)
      modifyImages();
  });
  connect(m_thumbnails, &QPushButton::clicked, this, [this] { ToggleThumbnails(); });
}

void JImageBar::EnableControls(bool enable) {
  m_add->setEnabled(enable);
  m_modify->setEnabled(enable);
  m_thumbnails->setEnabled(enable);
}

void JImageBar::UpdateFromPage() {
  PageHost* host = m_doc.GetPageHost();
  m_thumbnails->setChecked(host && host->IsThumbnailMode());
}

void JImageBar::ToggleThumbnails() {
  PageHost* host = m_doc.GetPageHost();
  if (!host)
    return;
  host->TakeEditsThen([this] {
    WaitCursor wait;
    // Fetched again, as the page host may have changed by the time this runs.
    PageHost* shown = m_doc.GetPageHost();
    if (!shown)
      return;
    {
      // The block ends the session before the estimate is recomputed.
      EditSession edit(m_doc);
      // A change the working copy cannot take is given back; the user has been told why.
      if (SetThumbnails(edit, !shown->IsThumbnailMode()).ok())
        static_cast<void>(edit.Commit());
    }
    m_doc.RecomputeEstimate();
    // The click has already flipped the button; this sets it to the page's real mode, also when
    // the change failed. setChecked does not emit clicked, so no second switch follows.
    UpdateFromPage();
  });
}

} // namespace brimfold::ui
