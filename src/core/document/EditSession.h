#pragma once

#include "document/PageHost.h"
#include "document/UndoHistory.h"

#include <filesystem>

namespace brimfold {

class CShowloomDoc;

// One edit of the shown page's pictures: it works in a fresh working copy, keeps
// the page, its files and the picture records as they were, and gives them back
// unless it is committed. Begins and ends the image manager's edit exactly once.
// A committed edit is a step of the document's undo history.
class EditSession {
public:
  explicit EditSession(CShowloomDoc& doc);
  ~EditSession();
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // False when no page is shown or no working copy could be made: nothing is changed then.
  bool Active() const { return m_active; }
  // Keeps the changes (the working copy becomes the page's). False when the working
  // copy could not take them (the user has been told): the edit is then given back.
  [[nodiscard]] bool Commit();
  // Gives the page, its files and the records back as they were at the start.
  void Rollback();

  CShowloomDoc& Doc() const { return m_doc; }
  PageHost& Host() const;
  // The working copy's picture folder, where every copy of this edit is written.
  const std::filesystem::path& ImageFolder() const { return m_imageFolder; }
  // Runs `step` on the shown page's model; false without a page.
  bool Run(const PageStep& step) const;

private:
  bool End(bool keep);

  CShowloomDoc& m_doc;
  std::filesystem::path m_imageFolder;
  // The working copy before the edit, for the undo history.
  std::optional<PageSnapshot> m_before;
  bool m_active = false;
};

} // namespace brimfold
