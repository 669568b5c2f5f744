#pragma once

#include <QString>

#include <optional>

namespace brimfold::ui {

class JHtmlView;

// How one editing command reaches the engine: an engine editing command, a
// standard action of the engine page, or a dialog of ours in front of an engine
// command that needs a value.
struct EditCommand {
  enum class Kind { Engine, PageAction, Dialog };
  int id = 0;
  Kind kind = Kind::Engine;
  QString engineCommand; // execCommand name; the state is read under this name
  bool prompt = false;
};

// The editing command table, searched in order (the first match wins). Ids of
// the editing range without a record do nothing.
const EditCommand* FindEditCommand(int id);

// Runs a command on the page view (nothing without a view or record), then gives
// the view the focus.
void ExecEditCommand(int id, JHtmlView* view);

// The state of an editing command: nothing when the id has no record (the item
// is left alone); disabled without a page view.
struct EditCommandState {
  bool enabled = false;
  bool checked = false;
};
std::optional<EditCommandState> UpdateEditCommand(int id, const JHtmlView* view);

} // namespace brimfold::ui
