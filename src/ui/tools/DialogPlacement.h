#pragma once

#include "tools/SpellOptions.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace brimfold::ui {

// What a dialog acts on as the page view shows it, in screen coordinates: the
// picture or word (`target`) and the part of the screen the page takes (`pageArea`).
struct TargetOnScreen {
  QRect target;
  QRect pageArea;
};

// Which places beside a target come first: right or left of a picture; below or above a
// word, so that the rest of its line stays in sight.
enum class Beside { Sides, AboveOrBelow };

// Where a window whose frame (with the window manager's borders) has size `frame`
// goes so that it hides as little of `target` as it can while it lies whole in
// `screen` (the free area of a screen): beside the target, else at the side or corner
// of `pageArea` where it covers the target least. Gives the frame's top left corner.
QPoint PlaceClearOf(QSize frame, const QRect& target, const QRect& pageArea, const QRect& screen,
                    Beside first = Beside::Sides);

// The place of one dialog for the run of the program. The dialog opens beside what it
// acts on, unless the user has moved it: then it opens where the user left it for the
// rest of the run. The place saved in the profile (under `section`) is taken when it
// lies on a screen and leaves the target free.
class DialogPlacer {
public:
  DialogPlacer(std::string section, Beside first) : m_section(std::move(section)), m_first(first) {}

  // Places the hidden `dialog` before it shows. Without a target the dialog goes to
  // the user's place, else to the saved one, else stays where it is.
  void Place(QWidget& dialog, const std::optional<TargetOnScreen>& target, const tools::ProfileStore* profile);
  // The shown dialog has a new target: it moves off it unless the user placed it.
  // True when it moved.
  bool Follow(QWidget& dialog, const TargetOnScreen& target);
  // Takes note of a move of the dialog by the user since it was placed (call before
  // the dialog closes).
  void NoteUserMove(const QWidget& dialog);
  bool UserPlaced() const { return m_user.has_value(); }
  std::string_view Section() const { return m_section; }

private:
  void MoveTo(QWidget& dialog, QPoint frameTopLeft);

  std::string m_section;
  Beside m_first;
  // Where this placer last put the dialog: its frame's corner, or its own area's when it
  // set a saved place back (the frame's size may not be known before the dialog shows).
  struct Placed {
    QPoint at;
    bool frame = true;
  };
  std::optional<Placed> m_placed;
  // Where the user left the dialog's frame.
  std::optional<QPoint> m_user;
};

} // namespace brimfold::ui
