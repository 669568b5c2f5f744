#pragma once

#include "document/FileDialogHost.h"
#include "base/Settings.h"

#include <QPointer>
#include <QWidget>

namespace brimfold::ui {

// The page file dialog: the five shortcut folders in its side bar, a preview of
// the selected picture that follows the "UseFilePreview" setting, and the page
// filters. The document manager decides the folder and the name rule.
class JFileDialog : public FileDialogHost {
public:
  explicit JFileDialog(const JSettings& settings) : m_settings(settings) {}
  void SetParent(QWidget* parent) { m_parent = parent; }

  std::optional<std::string> PromptFileName(FileDialogMode mode, const std::string& title,
                                            const std::string& initialFolder, const std::string& fileName) override;

private:
  const JSettings& m_settings;
  QPointer<QWidget> m_parent;
};

} // namespace brimfold::ui
