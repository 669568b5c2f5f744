#include "document/EditSession.h"

#include "document/ShowloomDoc.h"

#include <stdexcept>

namespace brimfold {

EditSession::EditSession(CShowloomDoc& doc) : m_doc(doc) {
  // A page still loading has no file to copy: such an edit would wait for the
  // load, which is the dialogs' business, not a command's.
  PageHost* host = doc.GetPageHost();
  if (!host || host->Location().empty() || host->Location() == "about:blank")
    return;
  if (doc.KeepsUndo())
    doc.KeepOpenedPageForUndo();
  if (!doc.BeginImageEdit(false) || !doc.HasWorkingCopy())
    return;
  m_imageFolder = doc.WorkImages();
  // The fresh working copy still holds the page as it was, the engine's edits included.
  if (doc.KeepsUndo())
    m_before = doc.SnapshotWorkingCopy();
  m_active = true;
}

EditSession::~EditSession() { Rollback(); }

bool EditSession::Commit() { return m_active && End(true); }

void EditSession::Rollback() {
  // Giving back always ends the edit.
  if (m_active)
    static_cast<void>(End(false));
}

bool EditSession::End(bool keep) {
  m_active = false;
  const bool ended = m_doc.EndImageEdit(keep);
  if (keep && ended && m_before)
    m_doc.RecordUndoStep(std::move(*m_before));
  m_before.reset();
  return ended;
}

PageHost& EditSession::Host() const {
  PageHost* host = m_doc.GetPageHost();
  if (!host)
    throw std::logic_error("the page view went away during an edit");
  return *host;
}

bool EditSession::Run(const PageStep& step) const {
  PageHost* host = m_doc.GetPageHost();
  // A step writes many copies, each of which must not be a photo's source.
  JImageManager::SourceBatch sources(m_doc.Images());
  return m_active && host && host->RunPageStep(m_imageFolder, step);
}

} // namespace brimfold
