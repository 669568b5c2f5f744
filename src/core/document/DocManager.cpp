/*
 * Runs one file prompt: picks the start folder, asks the dialog host and stores the folder of the
 * chosen path. A cancelled dialog stores nothing.
 */
#include "document/DocManager.h"

#include "document/SaveAsName.h"
#include "base/UserFolders.h"

#include <filesystem>

namespace brimfold {

std::optional<std::string> CDocManagerEx::DoPromptFileName(const std::string& fileName, const std::string& title,
                                                           FileDialogMode mode) {
  bool fromSettings = m_initialFolder.empty();
  std::string folder = m_initialFolder;
  // Cleared before the dialog runs, so a cancelled prompt uses up the one-shot folder too.
  m_initialFolder.clear();
  if (fromSettings)
    folder = mode == FileDialogMode::Open ? m_settings.GetLastOpenDir() : m_settings.GetLastSaveDir();
  if (folder.empty())
    folder = DocumentsFolder().string();
  std::optional<std::string> chosen = m_dialog.PromptFileName(mode, title, folder, fileName);
  if (!chosen)
    return std::nullopt;
  if (mode == FileDialogMode::Save) {
    *chosen = MakeSaveAsName(*chosen);
    m_settings.SetLastSaveDir(std::filesystem::path(*chosen).parent_path().string());
  } else if (fromSettings) {
    // An open that started in the one-shot folder leaves the remembered folder alone; a confirmed
    // save updates it either way.
    m_settings.SetLastOpenDir(std::filesystem::path(*chosen).parent_path().string());
  }
  return chosen;
}

} // namespace brimfold
