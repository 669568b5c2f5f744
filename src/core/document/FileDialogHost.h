#pragma once

#include <optional>
#include <string>

namespace brimfold {

enum class FileDialogMode { Open, Save };

// The file dialog itself: the desktop application shows one, the command-line
// tool takes the name from its arguments, tests script it.
class FileDialogHost {
public:
  virtual ~FileDialogHost() = default;
  // Asks for a page file in `mode`, starting in `initialFolder` with `fileName`
  // proposed; the chosen path as the user confirmed it (before the save-name
  // rule), or nothing when cancelled.
  virtual std::optional<std::string> PromptFileName(FileDialogMode mode, const std::string& title,
                                                    const std::string& initialFolder,
                                                    const std::string& fileName) = 0;
};

} // namespace brimfold
