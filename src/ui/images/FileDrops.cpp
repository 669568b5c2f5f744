/*
 * Recognises drags of local files among a widget's events, so that the widget can offer each event
 * here first and handle what comes back false.
 */
#include "FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace brimfold::ui {

namespace {

std::vector<std::string> LocalFilesOf(const QMimeData* data) {
  // A mixed drag keeps just its local files; one with web links alone gives an empty list.
  std::vector<std::string> files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile())
        files.push_back(url.toLocalFile().toStdString());
  return files;
}

} // namespace

bool TakeFileDrag(QEvent* event, const std::function<void(std::vector<std::string> files, QPoint at)>& dropped) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return false;
  // The event classes of all three types derive from QDropEvent, which makes the cast valid.
  auto* drop = static_cast<QDropEvent*>(event);
  std::vector<std::string> files = LocalFilesOf(drop->mimeData());
  if (files.empty())
    return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop)
    dropped(std::move(files), drop->position().toPoint());
  return true;
}

} // namespace brimfold::ui
