/*
 * Runs jobs and changes through the view's WithMeasuredPage, handing them the page, selection,
 * layout probe and document path in one Context. Without a view they get an empty Context at once,
 * so callers must check for a null page.
 */
#include "app/PageConverterAccess.h"

#include "document/AreaOperations.h"
#include "document/EditSession.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"

namespace brimfold::ui {

void PageConverterAccess::WithPage(std::function<void(const Context&)> job) {
  JHtmlView* view = m_pageView();
  if (!view) {
    job(Context{});
    return;
  }
  // The callback uses this object and its document, so both must still exist when it runs.
  view->WithMeasuredPage([this, job = std::move(job)](page::JHtmlPage* page, const page::PageSelection& selection,
                                                      page::LayoutProbe& probe) {
    job(Context{page, selection, &probe, m_doc.PathName()});
  });
}

void PageConverterAccess::Change(std::function<bool(const Context&)> change) {
  JHtmlView* view = m_pageView();
  if (!view) {
    change(Context{});
    return;
  }
  view->WithMeasuredPage([this, view, change = std::move(change)](page::JHtmlPage* shown,
                                                                  const page::PageSelection& selection,
                                                                  page::LayoutProbe& probe) {
    if (!shown) {
      change(Context{});
      return;
    }
    // The place is taken before the edit reads the page anew into its working copy;
    // the rendered sizes are found by the same element paths there.
    const PagePlace place = PlaceOf(selection);
    // The change works on the session's page, so the selection is found again there from the saved
    // place.
    EditSession edit(m_doc);
    bool changed = false;
    const bool ran = edit.Run([&](page::JHtmlPage& page, const std::filesystem::path&) {
      changed = change(Context{&page, SelectionAt(page.Doc(), place), &probe, m_doc.PathName()});
    });
    if (!ran)
      change(Context{});
    // Only a change that returns true is committed and marks the view dirty.
    if (changed) {
      static_cast<void>(edit.Commit());
      view->SetDirty();
    }
  });
}

} // namespace brimfold::ui
