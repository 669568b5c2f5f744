// The document's page loads: what the page view shows, and the work that waits
// for the load in flight.
#include "document/ShowloomDoc.h"

#include "base/Paths.h"

namespace brimfold {

// ---- Page loading ---------------------------------------------------------

void CShowloomDoc::WaitForLoad(AfterLoad work) {
  if (work)
    m_afterLoad.push_back(std::move(work));
}

AfterLoad CShowloomDoc::RestoreViewState() {
  int scrollTop = m_pPageView->GetScrollTop();
  std::string selected;
  if (std::optional<std::string> image = m_pPageView->GetSelectedImage())
    selected = FileNameOf(*image);
  return [this, scrollTop, selected] {
    if (!m_pPageView)
      return;
    m_pPageView->SetScrollTop(scrollTop);
    if (!selected.empty())
      m_pPageView->SelectImageByName(selected);
  };
}

void CShowloomDoc::LoadPage(const std::string& path, bool keepViewState, AfterLoad then) {
  Show(path, keepViewState, std::move(then), PageSource::File);
}

void CShowloomDoc::ShowWorkingCopy(AfterLoad then) {
  Show(m_strWorkPage, true, std::move(then), PageSource::CopyOfShown);
}

void CShowloomDoc::Show(const std::string& path, bool keepViewState, AfterLoad then, PageSource source) {
  if (!m_pPageView) {
    // Without a page view nothing loads now; the work waits for the next load, as all waiting work does.
    WaitForLoad(std::move(then));
    return;
  }
  if (keepViewState)
    WaitForLoad(RestoreViewState());
  WaitForLoad(std::move(then));
  m_progress.Start(1, "Loading page");
  m_progress.Step();
  if (m_pTaskPane && !m_pPageView->IsPreview())
    m_pTaskPane->EnableControls(false);
  if (source == PageSource::CopyOfShown)
    m_pPageView->ShowCopy(path);
  else
    m_pPageView->LoadPage(path);
}

void CShowloomDoc::ReloadWorkingPage() { LoadPage(m_strWorkPage, HasWorkingCopy()); }

void CShowloomDoc::OnPageLoaded() {
  if (m_pTaskPane) {
    if (!m_pPageView || !m_pPageView->IsPreview())
      m_pTaskPane->EnableControls(true);
    m_pTaskPane->RecomputeEstimate();
  }
  // Work may start another load: what it attaches waits for that one.
  std::vector<AfterLoad> work = std::exchange(m_afterLoad, {});
  for (AfterLoad& step : work)
    step();
  m_progress.End();
}

void CShowloomDoc::PushReleaseHandlers() {
  if (!m_pPageView)
    return;
  AfterLoad restore = RestoreViewState();
  WaitForLoad([this, restore] {
    if (m_hooks.releaseElementHandlers)
      m_hooks.releaseElementHandlers();
    restore();
  });
}

} // namespace brimfold
