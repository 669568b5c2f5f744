#pragma once

#include "PageFixture.h"
#include "document/CorePageHost.h"
#include "document/DocManager.h"
#include "document/FileDialogHost.h"
#include "document/ShowloomDoc.h"
#include "images/ImageRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimfold::test {

// A file dialog that answers with the names in `answers`, one per dialog, and
// cancels once they are used up.
class ScriptedDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override;
  std::vector<std::string> answers;
  int asked = 0;
};

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);
std::map<std::string, ImageRecord> Records(const JImageManager& images);

// The document over a page in a shop folder, shown by the windowless host, on the
// small install of the page fixture (a template that grows by one-picture blocks).
class DocumentFixture : public ::testing::Test {
protected:
  DocumentFixture();

  // Opens a new page "page.htm" made from a template of `slots` blocks.
  void OpenNewPage(int slots, const std::string& bodyAttributes = "");
  std::vector<std::string> Photos(int count, const std::string& stem = "p");
  std::string Shown();

  PageFixture fix;
  ScriptedDialog dialog;
  CDocManagerEx manager{fix.settings, dialog};
  CShowloomDoc doc{fix.settings, fix.images, fix.prompter, fix.progress, manager};
  CorePageHost host{fix.settings, fix.images, fix.prompter, fix.progress};
  std::filesystem::path shop;
};

} // namespace brimfold::test
