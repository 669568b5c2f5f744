#include "PageSession.h"

#include "document/SaveOperations.h"

#include <stdexcept>

namespace brimfold::cli {
namespace fs = std::filesystem;

std::string PlainAbsolute(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

PageSession::PageSession(CliContext& context)
    : m_context(context), m_instance(StartInstance(context.settings.GetTempDir())), m_docManager(context.settings, *this),
      m_host(context.settings, m_images, context.prompter, context.progress),
      m_doc(context.settings, m_images, context.prompter, context.progress, m_docManager) {
  m_images.FollowSettings(context.settings);
  // Working copies of runs that were killed go, as at the application's start.
  if (m_instance.OthersRunning())
    RemoveAbandonedFolders(context.settings.GetTempDir());
  // Only the commands that change a page lock it; reading one never waits.
  m_doc.SetPageLocking(CShowloomDoc::PageLocking::OnRequest);
  // Each run is one operation: there is nothing to undo afterwards.
  m_doc.SetKeepsUndo(false);
  m_host.SetLoadedHandler([this] { m_doc.OnPageLoaded(); });
  m_doc.SetPageHost(&m_host);
}

PageSession::~PageSession() { m_doc.OnCloseDocument(); }

bool PageSession::LockPage(const fs::path& page) { return m_doc.HoldPageLock(PlainAbsolute(page)); }

bool PageSession::Open(const fs::path& page) {
  std::string path = PlainAbsolute(page);
  m_doc.OnOpenDocument(path);
  if (!m_host.Page())
    return false;
  m_doc.SetPathName(path);
  return true;
}

bool PageSession::OpenTemplate(const std::optional<fs::path>& templatePath) {
  if (templatePath) {
    std::string path = PlainAbsolute(*templatePath);
    m_doc.OnOpenDocument(path);
    if (m_host.Page())
      m_doc.SetPathName(path);
  } else {
    m_doc.OnNewDocument();
  }
  return m_host.Page() != nullptr;
}

page::JHtmlPage& PageSession::Page() {
  if (!m_host.Page())
    throw std::logic_error("no page is shown");
  return *m_host.Page();
}

std::string PageSession::PagePath() const { return m_doc.GetPagePath(); }

Outcome PageSession::Save() { return SaveDocument(m_doc); }

Outcome PageSession::SaveTo(const fs::path& path) { return SaveDocumentTo(m_doc, PlainAbsolute(path)); }

Outcome PageSession::SaveAs(const std::string& name) {
  m_saveAsName = name;
  Outcome saved = SaveDocumentAs(m_doc);
  m_saveAsName.reset();
  return saved;
}

std::optional<std::string> PageSession::PromptFileName(FileDialogMode mode, const std::string&,
                                                       const std::string&, const std::string&) {
  // The name given on the command line answers the first dialog only: a save the
  // program refuses offers the dialog again, which then counts as cancelled.
  if (mode != FileDialogMode::Save || !m_saveAsName)
    return std::nullopt;
  std::string name = PlainAbsolute(*m_saveAsName);
  m_saveAsName.reset();
  return name;
}

} // namespace brimfold::cli
