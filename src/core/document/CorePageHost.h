#pragma once

#include "base/FileIdentity.h"
#include "document/PageHost.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"

#include <functional>
#include <optional>
#include <string>

namespace brimfold {

// The page view without a window: the shown page is a core page model loaded
// from its file. Loads complete at once, so the document's pending work runs
// exactly as after a real view's load. Used by the command-line tool and tests.
class CorePageHost : public PageHost {
public:
  CorePageHost(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress);

  // Called after every completed load (the document's OnPageLoaded).
  void SetLoadedHandler(std::function<void()> handler) { m_onLoaded = std::move(handler); }
  // The shown page's model; null before a page is loaded or after a failed load.
  page::JHtmlPage* Page() { return m_page ? &*m_page : nullptr; }

  bool HasWindow() const override { return true; }
  bool IsDirty() const override;
  [[nodiscard]] bool SavePage(const std::string& path) override;
  void LoadPage(const std::string& path) override;
  std::string Location() const override { return m_location; }
  bool CollectImageFiles(page::ImageSelection which, std::vector<std::string>& files) const override;
  bool IsThumbnailMode() const override;
  int GetScrollTop() const override { return m_scrollTop; }
  void SetScrollTop(int position) override { m_scrollTop = position; }
  std::optional<std::string> GetSelectedImage() const override { return m_selectedImage; }
  void SelectImageByName(const std::string& name) override;
  void GetBodyColors(std::string& color, std::string& background) const override;
  void EnterPreview() override { m_preview = true; }
  void EnterEdit() override { m_preview = false; }
  bool IsPreview() const override { return m_preview; }
  std::vector<std::string> ImageList() const override;
  bool RunPageStep(const std::filesystem::path& imageFolder, const PageStep& step) override;
  bool InspectPage(const PageLook& look) const override;
  void TakeEditsThen(std::function<void()> then) override { then(); }

private:
  // Reads the page's image sidecar into the image manager; when a line names a copy
  // that is missing, or the sidecar is damaged (with a warning), the pictures are
  // processed again.
  void ReadSidecar(const std::filesystem::path& pagePath);
  // Gives the page's user pictures that have no record one made from their copies in `folder`.
  void ProcessUnrecorded(const std::filesystem::path& folder);
  // False, after telling the user, when the sidecar could not be written.
  [[nodiscard]] bool WriteSidecar(const std::filesystem::path& pagePath) const;

  const JSettings& m_settings;
  JImageManager& m_images;
  Prompter& m_prompter;
  Progress& m_progress;
  std::function<void()> m_onLoaded;
  std::optional<page::JHtmlPage> m_page;
  // The page file last written from the model, as it was right after, and the model
  // then (its tree and revision): loading that very file again takes the model as it is.
  struct Written {
    std::filesystem::path path;
    FileVersion file;
    std::uint64_t document = 0;
    std::uint64_t revision = 0;
  };
  std::optional<Written> m_written;
  // True when the model, unchanged since it was last written, was prepared then (its
  // pictures relinked, their 2x copies and alt texts looked up) as it would be for
  // `target`: a page of the same name beside the same picture folder.
  bool PreparedFor(const std::filesystem::path& target) const;
  // Keeps what was written to `target` as the model's last write; true.
  bool NoteWritten(const std::filesystem::path& target);
  std::string m_location;
  int m_scrollTop = 0;
  std::optional<std::string> m_selectedImage;
  bool m_preview = false;
};

} // namespace brimfold
