#pragma once

#include "document/EditSession.h"
#include "document/Outcome.h"
#include "page/ElementPath.h"
#include "page/HtmlPage.h"
#include "page/PageActions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

// The template bar's changes of the area around the caret: colour fill, background
// picture and clip art. Each works inside an edit session; the caller commits it.

// Where such a change acts: the page's selection by element paths, so that it is found
// again in the edit's working copy (the page is read anew when the edit begins).
struct PagePlace {
  page::PageSelection::Kind kind = page::PageSelection::Kind::Caret;
  std::vector<page::ElementPath> controls;
  // The caret's (or text selection's) parent element and the child index it stands before.
  page::ElementPath parent;
  std::size_t index = 0;
  // The caret's place inside a text of `parent`, when it stands in one.
  std::optional<page::TextPlace> text;
};
// The place of a selection on the page it was made on.
PagePlace PlaceOf(const page::PageSelection& selection);
// The selection at `place` on `doc`; elements no longer there are left out.
page::PageSelection SelectionAt(const page::Document& doc, const PagePlace& place);

// Whether a fill or background has an area to act on: a selected table, or an
// element around the caret that is the body, a table, a row or a cell.
bool HasArea(const page::PageSelection& selection);

// Why ApplyArea or ApplyClipArt would refuse `action` at `selection` of `page` (the
// page as shown): asked before an edit begins, so that a refusal makes no working
// copy and loads nothing. Nothing when the action would go ahead.
std::optional<std::string> AreaRefusal(const page::PageSelection& selection, page::AreaAction action);
std::optional<std::string> ClipArtRefusal(page::JHtmlPage& page, const page::PageSelection& selection,
                                          page::ClipArtAction action);

// SetColor (value: the colour as "#RRGGBB"), RemoveColor, SetBackground (value: the
// picture, copied into the page's picture folder) or RemoveBackground on the area.
// Refused, changing nothing, when there is no area or the action is not a change.
Outcome ApplyArea(EditSession& session, const PagePlace& place, page::AreaAction action,
                  const std::string& value = {});

// InsertOrReplace (the picture is copied into the page's picture folder and inserted
// at the caret, or replaces the selected clip art) or Remove (the selected clip art).
// Refused, changing nothing, when an image slot is selected (slots belong to the
// picture operations), when nothing is there to remove, or for a query action.
Outcome ApplyClipArt(EditSession& session, const PagePlace& place, page::ClipArtAction action,
                     const std::string& picture = {});

} // namespace brimfold
