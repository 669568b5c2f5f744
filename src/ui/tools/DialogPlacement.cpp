#include "DialogPlacement.h"

#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>

namespace brimfold::ui {
namespace {

// Room between a dialog and what it stays clear of.
constexpr int kGap = 12;

// `start` moved so that a length `length` lies between `low` and `high` (from `low` when it cannot).
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

long long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The free area of the screen that shows most of `rect` (the primary screen's when none does).
QRect ScreenAreaFor(const QRect& rect) {
  QRect best;
  long long shown = -1;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const long long area = Overlap(screen->availableGeometry(), rect);
    if (area > shown) {
      shown = area;
      best = screen->availableGeometry();
    }
  }
  if (shown <= 0 && QGuiApplication::primaryScreen()) return QGuiApplication::primaryScreen()->availableGeometry();
  return best;
}

} // namespace

QPoint PlaceClearOf(QSize frame, const QRect& target, const QRect& pageArea, const QRect& screen, Beside first) {
  const int w = frame.width();
  const int h = frame.height();
  const int besideY = target.center().y() - h / 2;
  const int besideX = target.center().x() - w / 2;
  const QPoint right(target.right() + 1 + kGap, besideY);
  const QPoint left(target.left() - kGap - w, besideY);
  const QPoint below(besideX, target.bottom() + 1 + kGap);
  const QPoint above(besideX, target.top() - kGap - h);
  const bool sides = first == Beside::Sides;
  // In order of preference: beside the target, then along the page area's sides and corners.
  const std::array<QPoint, 12> candidates{{
      sides ? right : below,
      sides ? left : above,
      sides ? below : right,
      sides ? above : left,
      {pageArea.right() + 1 - w, besideY},
      {pageArea.left(), besideY},
      {besideX, pageArea.bottom() + 1 - h},
      {besideX, pageArea.top()},
      {pageArea.right() + 1 - w, pageArea.bottom() + 1 - h},
      {pageArea.left(), pageArea.bottom() + 1 - h},
      {pageArea.right() + 1 - w, pageArea.top()},
      {pageArea.left(), pageArea.top()},
  }};
  QPoint best;
  long long least = -1;
  for (const QPoint& candidate : candidates) {
    const QPoint onScreen(Clamp(candidate.x(), w, screen.left(), screen.right() + 1),
                          Clamp(candidate.y(), h, screen.top(), screen.bottom() + 1));
    const long long covered = Overlap(QRect(onScreen, frame), target);
    if (least < 0 || covered < least) {
      least = covered;
      best = onScreen;
    }
    if (least == 0) break;
  }
  return best;
}

void DialogPlacer::Place(QWidget& dialog, const std::optional<TargetOnScreen>& target,
                         const tools::ProfileStore* profile) {
  const QMargins margins = FrameMargins(dialog);
  // The user's place holds while it is on a screen (a screen may have gone since).
  if (m_user && FitsOnAScreen(QRect(*m_user, dialog.size().grownBy(margins)))) {
    MoveTo(dialog, *m_user);
    return;
  }
  m_user.reset();
  if (profile) {
    if (const std::optional<QRect> saved = SavedRect(*profile, m_section)) {
      const QRect own(saved->topLeft(), dialog.size());
      // The saved place is the window's own area: set back as such, it does not drift by the frame.
      const bool onTargetsScreen = !target || ScreenAreaFor(target->target).contains(own);
      if (FitsOnAScreen(own) && onTargetsScreen &&
          (!target || !own.marginsAdded(margins).intersects(target->target))) {
        dialog.setGeometry(own);
        m_placed = Placed{own.topLeft(), false};
        return;
      }
    }
  }
  if (!target || !Follow(dialog, *target)) m_placed = Placed{dialog.pos(), true};
}

bool DialogPlacer::Follow(QWidget& dialog, const TargetOnScreen& target) {
  if (m_user) return false;
  const QMargins margins = FrameMargins(dialog);
  const QSize frame = dialog.size().grownBy(margins);
  // A shown dialog is kept on its screen; a hidden one goes to the target's.
  const QRect screen = ScreenAreaFor(dialog.isVisible() ? dialog.frameGeometry() : target.target);
  const QPoint at = PlaceClearOf(frame, target.target, target.pageArea, screen, m_first);
  if (dialog.pos() == at) return false;
  MoveTo(dialog, at);
  return true;
}

void DialogPlacer::NoteUserMove(const QWidget& dialog) {
  if (!m_placed) return;
  const QPoint now = m_placed->frame ? dialog.pos() : dialog.geometry().topLeft();
  if (now != m_placed->at) m_user = dialog.pos();
}

void DialogPlacer::MoveTo(QWidget& dialog, QPoint frameTopLeft) {
  dialog.move(frameTopLeft);
  m_placed = Placed{frameTopLeft, true};
}

} // namespace brimfold::ui
