#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

namespace brimfold::test {

// Whether the page of `view` has drawn what it shows now: two animation frames
// have run in it since the call (in the scripts' own world, which runs even where the
// page's scripts are off).
inline bool Painted(QWebEngineView& view) {
  bool done = false;
  view.page()->runJavaScript(
      QStringLiteral("new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)))"
                     ".then(() => { window.__shotPainted = true; }); window.__shotPainted = false; true"),
      QWebEngineScript::ApplicationWorld, [&](const QVariant&) { done = true; });
  if (!QTest::qWaitFor([&] { return done; }, 10000))
    return false;
  return QTest::qWaitFor(
      [&] {
        bool painted = false;
        bool answered = false;
        view.page()->runJavaScript(QStringLiteral("window.__shotPainted === true"), QWebEngineScript::ApplicationWorld,
                                   [&](const QVariant& value) {
                                     painted = value.toBool();
                                     answered = true;
                                   });
        return QTest::qWaitFor([&] { return answered; }, 10000) && painted;
      },
      10000);
}

// `widget` as it looks once its web views have drawn their pages and the picture has
// stopped changing (two grabs with the event loop run between them are the same).
// The last grab after ten seconds otherwise, with a warning.
inline QImage SettledGrab(QWidget& widget) {
  QList<QWebEngineView*> views = widget.findChildren<QWebEngineView*>();
  if (auto* self = qobject_cast<QWebEngineView*>(&widget))
    views.append(self);
  for (QWebEngineView* view : views)
    if (view->isVisible() && !Painted(*view))
      qWarning("a web view did not draw its page");
  QImage last = widget.grab().toImage();
  if (!QTest::qWaitFor(
          [&] {
            const QImage now = widget.grab().toImage();
            const bool settled = now == last;
            last = now;
            return settled;
          },
          10000))
    qWarning("the picture did not settle");
  return last;
}

// With BRIMFOLD_UI_SHOTS naming a folder, saves a picture of `widget` there as <name>.png, for a look at the layout.
inline void SaveShot(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("BRIMFOLD_UI_SHOTS");
  if (!folder.isEmpty())
    SettledGrab(widget).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace brimfold::test
