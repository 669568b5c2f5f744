/*
 * Sets one text in one or two formats and reads it back to learn whether the clipboard took it,
 * since setting it reports no failure.
 */
#include "ClipboardText.h"

#include "QtText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace brimfold::ui {

bool PutTextOnClipboard(const std::string& text, bool asHtml) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard)
    return false;
  const QString value = ToQ(text);
  auto data = std::make_unique<QMimeData>();
  data->setText(value);
  if (asHtml)
    data->setHtml(value);
  clipboard->setMimeData(data.release());
  return clipboard->text() == value;
}

} // namespace brimfold::ui
