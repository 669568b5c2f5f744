#pragma once

#include <QEvent>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

namespace brimfold::ui {

// A drag of files from a file manager over a widget: DragEnter and DragMove that
// carry local files are accepted as a copy, and a Drop of them hands the files
// and the drop point to `dropped`. True when the event was such a drag's and is
// taken; false for any other event, which goes on as it would.
bool TakeFileDrag(QEvent* event, const std::function<void(std::vector<std::string> files, QPoint at)>& dropped);

} // namespace brimfold::ui
