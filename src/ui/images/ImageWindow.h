#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

namespace brimfold {
class Prompter;
}

namespace brimfold::ui {

// Previews one picture file stretched over its whole area (the aspect ratio is
// not kept). The file is decoded on a pool thread, so a large photo never holds
// up the dialog; a newer SetImage wins over a decode still under way.
class JImageWindow : public QWidget {
  Q_OBJECT
public:
  JImageWindow(Prompter& prompter, QWidget* parent = nullptr);
  ~JImageWindow() override;

  // Shows the file at `path`; an empty path clears the preview. A file that
  // cannot be opened is reported with its error and leaves the preview empty.
  void SetImage(const std::string& path);
  const std::string& Path() const { return m_path; }
  // The decoded picture (null while decoding or when empty).
  const QImage& Picture() const { return m_picture; }

signals:
  void PictureReady();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Prompter& m_prompter;
  std::string m_path;
  QImage m_picture;
  // Bumped on the UI thread, read by the decoding pool thread: a decode whose
  // number is no longer current is thrown away.
  std::shared_ptr<std::atomic<int>> m_generation = std::make_shared<std::atomic<int>>(0);
};

} // namespace brimfold::ui
