#pragma once

namespace brimfold::page {

// What a fill or background change does to an element's "bgcolor" and "background".
enum class AreaAction {
  SetColor,
  RemoveColor,
  // The picture is copied into the page's picture folder first.
  SetBackground,
  RemoveBackground,
  Nothing,
  ReadBackground,
  ReadColor,
};

enum class ClipArtAction {
  // Inserts at the caret, or replaces the selected clip art.
  InsertOrReplace,
  Remove,
  // Questions about the selection, answered by the result.
  IsClipArtSelected,
  IsImageSlotSelected,
};

enum class LayoutPassMode {
  // Puts back the designed sizes before measuring (after pictures changed).
  ResetDesignedSizes,
  // Keeps the sizes the page has (after the user resized an element).
  KeepSizes,
};

} // namespace brimfold::page
