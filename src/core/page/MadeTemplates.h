#pragma once

#include "base/Settings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

// The templates the user made from their own pages: the template maker saves each
// beside its page and lists it here (the "MadeTemplateList" file, one path a line),
// so the template chooser shows them under a heading of their own and opening one
// starts a new page from it, as an installed template does.
class MadeTemplates {
public:
  explicit MadeTemplates(const JSettings& settings) : m_settings(settings) {}

  // The listed templates that still exist, in the order they were first made.
  std::vector<std::filesystem::path> List() const;
  // Lists `file` (made absolute) unless it is listed; false when the list could not be written.
  bool Add(const std::filesystem::path& file) const;
  bool Contains(const std::filesystem::path& file) const;

private:
  std::vector<std::filesystem::path> Read() const;

  const JSettings& m_settings;
};

// Whether the file at `path` is a template, so that opening it starts an untitled
// page: one in the "TemplateDirectory" folder or one the user made.
bool IsTemplatePath(const JSettings& settings, const std::string& path);

// The template gallery page to show: the installed one ("TemplateTOC") as it is when
// the user made no template, else a copy of it in the user's cache with a "Your
// templates" section of links to the made ones (the installed entries keep working:
// the copy's base is the installed page's folder). Falls back to the installed page
// when the copy cannot be written.
std::filesystem::path TemplateGalleryPage(const JSettings& settings);

// The installed gallery's text with the section of made templates at the end of its
// body and a base element pointing at `galleryFolder`.
std::string GalleryWithMadeTemplates(std::string_view galleryText, const std::filesystem::path& galleryFolder,
                                     const std::vector<std::filesystem::path>& made);

} // namespace brimfold::page
