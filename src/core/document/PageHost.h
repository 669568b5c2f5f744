#pragma once

#include "page/HtmlPage.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// A step run on the shown page's core model, given the image folder it works in
// (the working copy's image folder).
using PageStep = std::function<void(page::JHtmlPage& page, const std::filesystem::path& imageFolder)>;
// A look at the shown page's model that changes nothing.
using PageLook = std::function<void(const page::JHtmlPage& page)>;

// What the document needs of the page view. The desktop view implements it over
// its engine, the command-line tool and the tests over the core page model alone.
class PageHost {
public:
  virtual ~PageHost() = default;

  // False while the view has no window (the document then copies without it).
  virtual bool HasWindow() const = 0;
  virtual bool IsDirty() const = 0;
  // Saves the page to `path` (a plain path; empty: its current file): relinks the
  // page to the image folder named after `path`, sets the title, writes the page
  // and its image sidecar. True when saved.
  virtual bool SavePage(const std::string& path) = 0;
  // Shows the file at `path` (a plain path or "about:blank"); when the load has
  // completed the view calls CShowloomDoc::OnPageLoaded, possibly before returning.
  virtual void LoadPage(const std::string& path) = 0;
  // Shows `path`, where the shown page was just saved beside copies of its files (a
  // working copy of it). A view that shows that very text already need not load it again.
  virtual void ShowCopy(const std::string& path) { LoadPage(path); }
  // Whether what the view shows still reads files from `folder` (it was shown from
  // there, as ShowCopy allows), so the folder must not go without another load.
  virtual bool ShowsFrom(const std::string& /*folder*/) const { return false; }
  // The shown page's address as a file: URL; empty before the first page.
  virtual std::string Location() const = 0;
  virtual bool CollectImageFiles(page::ImageSelection which, std::vector<std::string>& files) const = 0;
  virtual bool IsThumbnailMode() const = 0;
  virtual int GetScrollTop() const = 0;
  virtual void SetScrollTop(int position) = 0;
  // The address of the selected user image; nothing when no such image is selected.
  virtual std::optional<std::string> GetSelectedImage() const = 0;
  // Makes the image whose address or file name is `name` the selection again.
  virtual void SelectImageByName(const std::string& name) = 0;
  // The body's "bgcolor" and "background" attribute values (empty when absent).
  virtual void GetBodyColors(std::string& color, std::string& background) const = 0;
  virtual void EnterPreview() = 0;
  virtual void EnterEdit() = 0;
  virtual bool IsPreview() const = 0;
  // The page's image list: the file names of its user and placeholder images, in page order.
  virtual std::vector<std::string> ImageList() const = 0;
  // Runs `step` on the shown page's model; the view shows the result. False without a page.
  virtual bool RunPageStep(const std::filesystem::path& imageFolder, const PageStep& step) = 0;
  // Takes the edits the user made in the view into the model, then runs `then`
  // (at once when the model is all there is). Every change of the page starts so.
  virtual void TakeEditsThen(std::function<void()> then) = 0;
  // Lets `look` read the shown page's model; the view is not shown again. False without a page.
  virtual bool InspectPage(const PageLook& look) const = 0;
};

} // namespace brimfold
