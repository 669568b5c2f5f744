#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace brimfold {
class CShowloomDoc;
}

namespace brimfold::ui {

// The bar of the "Add images" task: add or remove, modify, and the thumbnail switch.
class JImageBar : public QWidget {
  Q_OBJECT
public:
  // `addImages` and `modifyImages` run the task pane's commands 32947 and 32948.
  JImageBar(CShowloomDoc& doc, std::function<void()> addImages, std::function<void()> modifyImages,
            QWidget* parent = nullptr);

  void EnableControls(bool enable);
  // Shows the page's thumbnail mode; called when the bar is shown and after every page load.
  void UpdateFromPage();
  // The "Use thumbnails" switch: turns thumbnail mode off when on, else on, in a working copy.
  void ToggleThumbnails();

  QPushButton& AddButton() const { return *m_add; }
  QPushButton& ModifyButton() const { return *m_modify; }
  QPushButton& ThumbnailSwitch() const { return *m_thumbnails; }

private:
  CShowloomDoc& m_doc;
  QPushButton* m_add;
  QPushButton* m_modify;
  QPushButton* m_thumbnails;
};

} // namespace brimfold::ui
