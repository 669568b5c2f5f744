#pragma once

#include "page/JHtmlView.h"

#include <QDebug>
#include <QTest>
#include <QVariant>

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

} // namespace brimfold::test
