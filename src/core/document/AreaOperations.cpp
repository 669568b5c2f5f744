/*
 * Changes fills, background pictures and clip art at a selection that has to survive a reload of
 * the page. PlaceOf turns the selection's node pointers into element paths, and SelectionAt looks
 * those paths up in the session's own document. The refusal functions hold the rules; the Apply
 * functions ask them again inside the session's step, on the selection found there, before they
 * touch the page. A change that went through marks the page dirty and, when it brought a picture,
 * reports that picture's copy.
 */
#include "document/AreaOperations.h"

#include <filesystem>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

bool IsArea(const page::Node& element) {
  return element.IsTag("body") || element.IsTag("td") || element.IsTag("tr") || element.IsTag("table");
}

bool IsChange(page::AreaAction action) {
  return action == page::AreaAction::SetColor || action == page::AreaAction::RemoveColor ||
         action == page::AreaAction::SetBackground || action == page::AreaAction::RemoveBackground;
}

// What became of the picture given to a fill or clip art: its copy in the page's picture folder.
FileOutcome PictureOutcome(const std::string& picture, const fs::path& folder) {
  // Judged by what lies in the folder after the change: a regular file under the copy's name means
  // placed. An error while looking counts as refused.
  const std::string copy = page::PictureCopyName(picture);
  std::error_code error;
  if (fs::is_regular_file(folder / copy, error))
    return {picture, FileOutcome::Result::Placed, copy, {}};
  return {picture, FileOutcome::Result::Refused, copy, "the picture could not be copied into the page's folder"};
}

} // namespace

PagePlace PlaceOf(const page::PageSelection& selection) {
  PagePlace place;
  place.kind = selection.kind;
  // A control without a path is dropped, so `controls` can be shorter than the selection's own
  // list.
  for (const page::Node* control : selection.controls)
    if (std::optional<page::ElementPath> path = page::ElementPathOf(*control))
      place.controls.push_back(std::move(*path));
  if (selection.parent)
    place.parent = page::ElementPathOf(*selection.parent).value_or(page::ElementPath{});
  place.index = selection.index;
  place.text = selection.text;
  return place;
}

page::PageSelection SelectionAt(const page::Document& doc, const PagePlace& place) {
  page::PageSelection selection;
  selection.kind = place.kind;
  for (const page::ElementPath& path : place.controls)
    if (page::Node* node = page::ElementAtPath(doc, path))
      selection.controls.push_back(node);
  // A control selection keeps no parent, and so gets no text place below either.
  if (place.kind != page::PageSelection::Kind::Control)
    selection.parent = page::ElementAtPath(doc, place.parent);
  selection.index = place.index;
  if (selection.parent)
    selection.text = place.text;
  return selection;
}

// A control selection counts only when a table is among the controls. A caret looks from its
// parent up through the ancestors, so a caret in bold text inside a cell finds that cell. Any
// other kind of selection has no area.
bool HasArea(const page::PageSelection& selection) {
  if (selection.kind == page::PageSelection::Kind::Control) {
    for (const page::Node* node : selection.controls)
      if (node->IsTag("table"))
        return true;
    return false;
  }
  if (selection.kind != page::PageSelection::Kind::Caret)
    return false;
  for (const page::Node* area = selection.parent; area; area = area->ParentElement())
    if (IsArea(*area))
      return true;
  return false;
}

std::optional<std::string> AreaRefusal(const page::PageSelection& selection, page::AreaAction action) {
  if (!IsChange(action))
    return "not a change of the page";
  if (!HasArea(selection))
    return "no table, row, cell or page body at the selection";
  return std::nullopt;
}

std::optional<std::string> ClipArtRefusal(page::JHtmlPage& page, const page::PageSelection& selection,
                                          page::ClipArtAction action) {
  if (action != page::ClipArtAction::InsertOrReplace && action != page::ClipArtAction::Remove)
    return "not a change of the page";
  // Asked before the clip art question, so a selected image slot is refused for both actions. The
  // two queries take no picture and no folder.
  if (page.ClipArt(selection, page::ClipArtAction::IsImageSlotSelected, {}, {}))
    return "an image slot is selected; its picture belongs to the image dialogs";
  const bool onClipArt = page.ClipArt(selection, page::ClipArtAction::IsClipArtSelected, {}, {});
  if (action == page::ClipArtAction::Remove && !onClipArt)
    return "no clip art is selected";
  // Selected clip art can be replaced where it stands; without it, an insertion needs a parent
  // element and a selection that is not of controls.
  if (action == page::ClipArtAction::InsertOrReplace && !onClipArt &&
      (selection.kind == page::PageSelection::Kind::Control || !selection.parent))
    return "no place for clip art at the selection";
  return std::nullopt;
}

Outcome ApplyArea(EditSession& session, const PagePlace& place, page::AreaAction action, const std::string& value) {
  if (!session.Active())
    return Outcome::Failed("no page to change");
  // The empty selection is never looked at: AreaRefusal tests the action first, and an action that
  // is no change always gives a reason to dereference.
  if (!IsChange(action))
    return Outcome::Refused(*AreaRefusal({}, action));
  // This starting value is what the caller gets if the session does not run the step.
  Outcome outcome = Outcome::Refused("no table, row, cell or page body at the selection");
  session.Run([&](page::JHtmlPage& page, const fs::path& folder) {
    const page::PageSelection selection = SelectionAt(page.Doc(), place);
    if (std::optional<std::string> refusal = AreaRefusal(selection, action)) {
      outcome = Outcome::Refused(*refusal);
      return;
    }
    // The page works on a copy, so the outcome below still names the picture as it was given.
    std::string text = value;
    page.ApplyAreaAttribute(selection, action, text, folder);
    page.SetDirty(true);
    outcome = Outcome::Done();
    if (action == page::AreaAction::SetBackground)
      outcome.files.push_back(PictureOutcome(value, folder));
  });
  return outcome;
}

Outcome ApplyClipArt(EditSession& session, const PagePlace& place, page::ClipArtAction action,
                     const std::string& picture) {
  if (!session.Active())
    return Outcome::Failed("no page to change");
  if (action != page::ClipArtAction::InsertOrReplace && action != page::ClipArtAction::Remove)
    return Outcome::Refused("not a change of the page");
  Outcome outcome = Outcome::Refused("no place for clip art at the selection");
  session.Run([&](page::JHtmlPage& page, const fs::path& folder) {
    const page::PageSelection selection = SelectionAt(page.Doc(), place);
    if (std::optional<std::string> refusal = ClipArtRefusal(page, selection, action)) {
      outcome = Outcome::Refused(*refusal);
      return;
    }
    // When the page turns the action down, the outcome stays at its starting refusal and the page
    // is not marked dirty.
    if (!page.ClipArt(selection, action, picture, folder))
      return;
    page.SetDirty(true);
    outcome = Outcome::Done();
    if (action == page::ClipArtAction::InsertOrReplace)
      outcome.files.push_back(PictureOutcome(picture, folder));
  });
  return outcome;
}

} // namespace brimfold
