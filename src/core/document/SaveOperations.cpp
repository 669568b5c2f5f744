/*
 * Runs the three save commands on the document and turns the document's record of its last save
 * into an Outcome for the caller.
 */
#include "document/SaveOperations.h"

#include "document/ShowloomDoc.h"

namespace brimfold {

namespace {

Outcome FromReport(bool saved, const CShowloomDoc::SaveReport& report) {
  using Result = CShowloomDoc::SaveReport::Result;
  if (saved)
    return Outcome::Done();
  // A cancelled or refused save counts as Refused, any other as Failed; `told` is carried over so
  // the caller can see whether the user has already heard the message.
  Outcome outcome = report.result == Result::Cancelled || report.result == Result::Refused
                        ? Outcome::Refused(report.message)
                        : Outcome::Failed(report.message.empty() ? "the page was not saved" : report.message);
  outcome.told = report.told;
  return outcome;
}

} // namespace

Outcome SaveDocument(CShowloomDoc& doc) {
  const bool saved = doc.DoFileSave();
  return FromReport(saved, doc.LastSave());
}

Outcome SaveDocumentAs(CShowloomDoc& doc) {
  const bool saved = doc.DoSave("", true);
  return FromReport(saved, doc.LastSave());
}

Outcome SaveDocumentTo(CShowloomDoc& doc, const std::string& path) {
  const bool saved = doc.DoSave(path, true);
  return FromReport(saved, doc.LastSave());
}

} // namespace brimfold
