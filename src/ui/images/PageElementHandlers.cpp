/*
 * Turns double-click, drag-start and resize-end on a page element into commands, a yes/no answer
 * or a page change. The handlers find the element by its path inside a page callback and tell its
 * kind by its tag and by marks in its BFID attribute. A picture resize runs in two halves:
 * OnResizeEnd queues the resample and returns, and ApplyPictureResize later puts the result on the
 * page. The busy flag and the progress display stay open between the halves, so each way through
 * the second half has to reach its end.
 */
#include "PageElementHandlers.h"

#include "RenderWait.h"

#include "document/PageHost.h"
#include "base/Paths.h"
#include "document/ShowloomDoc.h"
#include "images/ImageManager.h"
#include "page/HtmlPage.h"
#include "page/PageStyle.h"
#include "base/Progress.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace brimfold::ui {

namespace fs = std::filesystem;

namespace {

// The mark may stand anywhere in the value and case counts; an element without the attribute has
// no mark.
bool BfidHas(const page::Node& element, const char* mark) {
  std::optional<std::string> bfid = element.GetAttribute("BFID");
  return bfid && bfid->find(mark) != std::string::npos;
}

// Tests the node itself first, then its subtree depth first, stopping at the first hit.
bool HoldsLayout(const page::Node& node) {
  if (node.IsComment() && node.Data().find("BFLD_") != std::string::npos)
    return true;
  if (node.IsElement() && (BfidHas(node, "FX") || BfidHas(node, "LT") || BfidHas(node, "TL")))
    return true;
  for (std::size_t i = 0; i < node.ChildCount(); ++i)
    if (HoldsLayout(*node.Child(i)))
      return true;
  return false;
}

} // namespace

JPageElementHandlers::JPageElementHandlers(CShowloomDoc& doc, JImageManager& images, Progress& progress,
                                           ElementHandlerHooks hooks)
    : m_doc(doc), m_images(images), m_progress(progress), m_hooks(std::move(hooks)),
      m_renderWait(std::make_unique<RenderWait>(images, progress, nullptr)) {}

// Defined here because the header only forward-declares RenderWait, and unique_ptr needs the
// complete type to delete it.
JPageElementHandlers::~JPageElementHandlers() = default;

bool JPageElementHandlers::Rendering() const { return m_renderWait->Waiting(); }

bool JPageElementHandlers::OnDoubleClick(const page::ElementPath& element) {
  PageHost* host = m_doc.GetPageHost();
  if (!host)
    return true;
  bool designMode = m_hooks.ensureDesignMode ? m_hooks.ensureDesignMode() : !host->IsPreview();
  if (!designMode)
    return true;
  // The callback only records the choice; the command runs after InspectPage has returned, so it
  // doesn't start in the middle of the inspection. If both marks are present, UI wins over PH.
  enum class Action { None, Modify, Add } action = Action::None;
  std::string picture;
  host->InspectPage([&](const page::JHtmlPage& page) {
    const page::Node* node = page::ElementAtPath(page.Doc(), element);
    if (!node || !node->IsTag("img"))
      return;
    picture = DecodeAddress(FileNameOf(node->GetAttribute("src").value_or("")));
    if (BfidHas(*node, "UI"))
      action = Action::Modify;
    else if (BfidHas(*node, "PH"))
      action = Action::Add;
  });
  if (action == Action::Modify && m_hooks.modifyImages)
    m_hooks.modifyImages(picture);
  else if (action == Action::Add && m_hooks.addImages)
    m_hooks.addImages();
  return true;
}

bool JPageElementHandlers::OnDragStart(const page::ElementPath& element) {
  PageHost* host = m_doc.GetPageHost();
  if (!host || host->IsPreview())
    return false;
  // When the hook is set its answer is final and the subtree is not searched.
  if (m_hooks.isSelectionFree)
    return m_hooks.isSelectionFree(element);
  bool free = true;
  host->InspectPage([&](const page::JHtmlPage& page) {
    const page::Node* node = page::ElementAtPath(page.Doc(), element);
    // A path that leads to no node counts as free, so the drag is allowed.
    free = !node || !HoldsLayout(*node);
  });
  return free;
}

bool JPageElementHandlers::OnResizeEnd(const page::ElementPath& element, int width, int height) {
  if (m_busy)
    return true;
  m_busy = true;
  PageHost* host = m_doc.GetPageHost();
  enum class Kind { Other, Image, Table } kind = Kind::Other;
  std::string name;
  if (host)
    host->InspectPage([&](const page::JHtmlPage& page) {
      const page::Node* node = page::ElementAtPath(page.Doc(), element);
      if (node && node->IsTag("img") && (BfidHas(*node, "UI") || BfidHas(*node, "PH"))) {
        kind = Kind::Image;
        name = FileNameOf(PageAddressToPath(node->GetAttribute("src").value_or(std::string())));
      } else if (node && node->IsTag("table")) {
        kind = Kind::Table;
      }
    });
  if (kind == Kind::Image) {
    m_progress.Start(3, "Optimizing");
    std::string folder = m_doc.WorkImages();
    bool reload = false;
    // Without a working folder one is made first, and the folder must be read again afterwards
    // because the earlier value was empty.
    if (folder.empty()) {
      m_doc.TakeWorkingCopy();
      reload = true;
      folder = m_doc.WorkImages();
    }
    // Clamps before the cast: a height of 0 or -5 becomes 1, where a negative number cast directly
    // would wrap to a huge unsigned one.
    const auto side = [](int pixels) { return static_cast<std::uint32_t>(std::max(pixels, 1)); };
    // The copy renders on the workers; the page takes it when it is ready.
    m_images.PrepareResample(name, folder, side(width), side(height));
    // Everything is captured by value, since the callback can run after this call's arguments and
    // locals are gone.
    m_renderWait->Then(0, "Optimizing", [this, element, name, folder, reload, width = side(width),
                                         height = side(height)] {
      ApplyPictureResize(element, name, folder, reload, width, height);
    });
    // Returns with m_busy still set, so further resize events are ignored until the copy has been
    // applied.
    return true;
  }
  if (kind == Kind::Table) {
    page::LayoutProbe* probe = m_hooks.layoutProbe ? m_hooks.layoutProbe() : nullptr;
    host->RunPageStep(m_doc.WorkImages(), [&](page::JHtmlPage& page, const fs::path&) { page.LayoutPass(page::LayoutPassMode::KeepSizes, probe); });
  }
  m_busy = false;
  return true;
}

void JPageElementHandlers::ApplyPictureResize(const page::ElementPath& element, const std::string& name,
                                              const std::string& folder, bool reload, std::uint32_t width,
                                              std::uint32_t height) {
  if (PageHost* host = m_doc.GetPageHost())
    host->RunPageStep(folder, [&](page::JHtmlPage& page, const fs::path&) {
      // The path is resolved afresh because nodes may have moved since the resize; the file name
      // confirms it is still the same picture.
      page::Node* node = page::ElementAtPath(page.Doc(), element);
      // The page changed meanwhile and the picture is no longer there: nothing to resize.
      if (!node || !node->IsTag("img") ||
          FileNameOf(PageAddressToPath(node->GetAttribute("src").value_or(std::string()))) != name) {
        m_images.DropPrepared({NormalizeImageName(name)}, folder);
        // Leaves only the lambda: the reload, the end of the progress and the busy flag below are
        // still handled.
        return;
      }
      m_progress.StepItem(3, "Optimizing", name);
      // The page's own copy under its name: the record gives the source it is rewritten from.
      int shownWidth = static_cast<int>(width), shownHeight = static_cast<int>(height);
      // If the resample fails or has no record, the requested size stays. If 200 by 151 was asked
      // for and the record says 200 by 150, the element gets 200 by 150.
      if (m_images.ResampleTo(name, folder, width, height))
        if (const ImageRecord* record = m_images.Find(NormalizeImageName(name))) {
          // The size the copy was written at, which the later copies keep.
          shownWidth = static_cast<int>(record->outWidth);
          shownHeight = static_cast<int>(record->outHeight);
        }
      node->SetAttribute("src", PathToPageAddress((fs::path(folder) / name).string()));
      if (m_hooks.updateEstimate)
        m_hooks.updateEstimate();
      m_progress.Step();
      page::SetPixelSize(*node, shownWidth, shownHeight);
      // Runs after the new size is on the element, so that the pass works with it.
      page.LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
      page.SetDirty(true);
    });
  if (reload) {
    m_doc.PushReleaseHandlers();
    m_doc.SaveAndReload(false);
  }
  m_progress.End();
  // With a reload pending the flag is left for ReleaseBusy to clear.
  if (!reload)
    m_busy = false;
}

} // namespace brimfold::ui
