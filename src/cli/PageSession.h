#pragma once

#include "Cli.h"

#include "document/CorePageHost.h"
#include "document/Outcome.h"
#include "document/DocManager.h"
#include "document/FileDialogHost.h"
#include "document/ShowloomDoc.h"
#include "base/TempFolder.h"
#include "images/ImageManager.h"

#include <filesystem>
#include <optional>
#include <string>

namespace brimfold::cli {

// The document with its page shown by the core page host: what every page
// command works on. Changes go into a working copy and reach the user's file
// only through Save, as in the desktop application.
class PageSession : private FileDialogHost {
public:
  explicit PageSession(CliContext& context);
  ~PageSession() override;
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Opens a page file (its image sidecar gives the picture records). False, with
  // the program's message, when it cannot be read.
  bool Open(const std::filesystem::path& page);
  // Shows a template (or, with nothing, the "DefaultTemplate" one) for a new page.
  bool OpenTemplate(const std::optional<std::filesystem::path>& templatePath);

  page::JHtmlPage& Page();
  CShowloomDoc& Doc() { return m_doc; }
  CorePageHost& Host() { return m_host; }
  JImageManager& Images() { return m_images; }
  // The page's file, or for a template the template's (the upload list's key).
  std::string PagePath() const;

  // Takes the page's one-writer lock, waiting a few seconds for another holder; false,
  // with the program's message, when it stays taken.
  bool LockPage(const std::filesystem::path& page);
  // Save (to the page's file) and Save As (to a name the Save As rule adjusts).
  Outcome Save();
  Outcome SaveTo(const std::filesystem::path& path);
  Outcome SaveAs(const std::string& name);

private:
  std::optional<std::string> PromptFileName(FileDialogMode mode, const std::string& title,
                                            const std::string& initialFolder, const std::string& fileName) override;

  // Held while the working copy exists: an application starting meanwhile then
  // leaves the temp folder alone.
  CliContext& m_context;
  InstanceLock m_instance;
  JImageManager m_images;
  CDocManagerEx m_docManager;
  CorePageHost m_host;
  CShowloomDoc m_doc;
  // The name the next Save As dialog answers with, once.
  std::optional<std::string> m_saveAsName;
};

// A path as the tool keys pages by: absolute and without "." or "..".
std::string PlainAbsolute(const std::filesystem::path& path);

} // namespace brimfold::cli
