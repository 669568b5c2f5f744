#pragma once

#include "document/Outcome.h"

namespace brimfold {

class CShowloomDoc;

// Save and Save As of the document's page. Neither changes the page, so neither
// needs an edit session. Done when the page was written; refused when the user
// cancelled (no message) or the program refused the place and the user then
// cancelled Save As (the message shown); failed with the reason otherwise.

// Save: to the page's own file, or through Save As when it has none or the file is read-only.
Outcome SaveDocument(CShowloomDoc& doc);
// Save As: asks for a name through the document's file dialog; the page takes that name.
Outcome SaveDocumentAs(CShowloomDoc& doc);
// Saves to `path` without asking for a name; the page takes that name.
Outcome SaveDocumentTo(CShowloomDoc& doc, const std::string& path);

} // namespace brimfold
