#pragma once

#include "page/ElementPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brimfold {
class CShowloomDoc;
class JImageManager;
class Progress;
namespace page {
class LayoutProbe;
}
} // namespace brimfold

namespace brimfold::ui {

class RenderWait;

// What the handlers ask of the window around the page.
struct ElementHandlerHooks {
  std::function<void()> addImages;      // the task pane's add-images command
  // The task pane's modify-images command, for the picture (its file name on the page) double-clicked.
  std::function<void(const std::string& picture)> modifyImages;
  std::function<void()> updateEstimate; // the task pane's download estimate
  // Puts the page back into design mode when it left it (subject to preview);
  // false when it was not in design mode. Default: design mode is "not preview".
  std::function<bool()> ensureDesignMode;
  // True when the selection holds no layout elements. Default: the element's
  // subtree holds no layout block marker and no layout element.
  std::function<bool(const page::ElementPath&)> isSelectionFree;
  // The engine's rendered sizes for the cell sizing of a table resize; none: declared sizes only.
  std::function<page::LayoutProbe*()> layoutProbe;
};

// The page's double-click, drag-start and resize-end events on pictures and
// tables. Each handler takes the selected element by its path and returns the
// event's return value (false cancels a drag). A resize's own page changes fire
// further events, so a busy flag keeps it from re-entering; after a resize that
// had to make a working copy the flag stays set until the document's reload
// has run (ReleaseBusy, from the document's release hook).
class JPageElementHandlers {
public:
  JPageElementHandlers(CShowloomDoc& doc, JImageManager& images, Progress& progress, ElementHandlerHooks hooks);
  ~JPageElementHandlers();
  JPageElementHandlers(const JPageElementHandlers&) = delete;
  JPageElementHandlers& operator=(const JPageElementHandlers&) = delete;

  bool OnDoubleClick(const page::ElementPath& element);
  bool OnDragStart(const page::ElementPath& element);
  // A picture's copy is rewritten at the new size on the image manager's workers; the page
  // takes it once it is ready, and the handlers stay busy until then.
  bool OnResizeEnd(const page::ElementPath& element, int width, int height);

  bool Busy() const { return m_busy; }
  // A resized picture's copy is rendering.
  bool Rendering() const;
  void ReleaseBusy() { m_busy = false; }

private:
  void ApplyPictureResize(const page::ElementPath& element, const std::string& name, const std::string& folder,
                          bool reload, std::uint32_t width, std::uint32_t height);

  CShowloomDoc& m_doc;
  JImageManager& m_images;
  Progress& m_progress;
  ElementHandlerHooks m_hooks;
  bool m_busy = false;
  std::unique_ptr<RenderWait> m_renderWait;
};

} // namespace brimfold::ui
