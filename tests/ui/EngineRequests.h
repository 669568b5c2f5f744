#pragma once

#include "page/JHtmlView.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPointF>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace brimfold::test {

// Asks the editor script for `name` and waits for its reply (empty after ten seconds).
inline QVariant Ask(ui::JHtmlView& view, const QString& name, const QVariantMap& args = {}) {
  QVariant result;
  bool done = false;
  view.Request(name, args, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000))
    qWarning() << "no reply to" << name;
  return result;
}

// Runs `source` in the page (in `world`) and waits for its result (empty after ten seconds).
inline QVariant RunScript(ui::JHtmlView& view, const QString& source, quint32 world) {
  QVariant result;
  bool done = false;
  view.page()->runJavaScript(source, world, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000))
    qWarning() << "no result from" << source;
  return result;
}

// Real mouse clicks, two or three at the pace of a double click, at a point of the view.
inline void Clicks(QWidget* target, QPointF point, int count) {
  ulong time = 2000000;
  for (int click = 0; click < count; ++click)
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      event.setTimestamp(time += 20);
      QApplication::sendEvent(target, &event);
    }
}

// The middle of the first `word` in the element `selector` finds, in view coordinates.
inline QPointF WordPoint(ui::JHtmlView& view, const QString& selector, const QString& word) {
  const QVariantList point =
      RunScript(view,
                QStringLiteral("(() => { const e = document.querySelector('%1'); const w = document.createTreeWalker(e, "
                               "NodeFilter.SHOW_TEXT); for (let n = w.nextNode(); n; n = w.nextNode()) { const i = "
                               "n.data.indexOf('%2'); if (i < 0) continue; const r = document.createRange(); "
                               "r.setStart(n, i); r.setEnd(n, i + %3); const b = r.getBoundingClientRect(); "
                               "return [b.left + b.width / 2, b.top + b.height / 2]; } return []; })()")
                    .arg(selector, word)
                    .arg(word.size()),
                QWebEngineScript::ApplicationWorld)
          .toList();
  return point.size() == 2 ? QPointF(point[0].toDouble(), point[1].toDouble()) : QPointF();
}

inline QString SelectedText(ui::JHtmlView& view) {
  return RunScript(view, QStringLiteral("document.getSelection().toString()"), QWebEngineScript::ApplicationWorld)
      .toString();
}

} // namespace brimfold::test
