#pragma once

#include "document/FileDialogHost.h"
#include "base/Settings.h"

#include <optional>
#include <string>

namespace brimfold {

// The document manager's part of the file dialog: the folder it opens in (a
// one-shot folder, else the remembered open or save folder), the save-name rule,
// and remembering the chosen folder. The dialog itself is the host's.
class CDocManagerEx {
public:
  CDocManagerEx(const JSettings& settings, FileDialogHost& dialog) : m_settings(settings), m_dialog(dialog) {}

  // The folder the next dialog opens in, once.
  void SetInitialFolderOnce(std::string folder) { m_initialFolder = std::move(folder); }
  const std::string& InitialFolderOnce() const { return m_initialFolder; }

  // Runs the dialog; the chosen path (in save mode after the save-name rule), or
  // nothing when cancelled.
  std::optional<std::string> DoPromptFileName(const std::string& fileName, const std::string& title,
                                              FileDialogMode mode);

private:
  const JSettings& m_settings;
  FileDialogHost& m_dialog;
  std::string m_initialFolder;
};

} // namespace brimfold
