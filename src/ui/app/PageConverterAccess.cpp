/*
 * Runs converter jobs on the measured page, and sends an edited page through the working copy and
 * back to the view.
 */
#include "app/PageConverterAccess.h"

#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"

namespace brimfold::ui {

void PageConverterAccess::WithPage(std::function<void(const Context&)> job) {
  JHtmlView* view = m_pageView();
  if (!view) {
    // The job still runs, with an empty Context, so a job has to check for a page.
    job(Context{});
    return;
  }
  view->WithMeasuredPage([job = std::move(job)](page::JHtmlPage* page, const page::PageSelection& selection,
                                                page::LayoutProbe& probe) {
    job(Context{page, selection, &probe});
  });
}

void PageConverterAccess::PageEdited() {
  JHtmlView* view = m_pageView();
  if (!view)
    return;
  view->SetDirty();
  if (!m_doc.HasWorkingCopy() && !m_doc.TakeWorkingCopy()) {
    // With no working copy to save to, the changed model is shown directly.
    view->ShowModel();
    return;
  }
  m_doc.SaveAndReload(true);
}

} // namespace brimfold::ui
