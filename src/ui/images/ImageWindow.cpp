/*
 * Loads a picture file for preview and paints it once it is decoded. SetImage takes a new
 * generation number and starts the decode on the global thread pool; the result returns to the UI
 * thread through a queued call on qApp, which stores it and asks for a repaint. The number is
 * checked once after decoding and again on the UI thread, so a result overtaken by a later
 * SetImage or by destruction is dropped at either point.
 */
#include "ImageWindow.h"

#include "base/FileIo.h"
#include "base/Prompter.h"
#include "images/ImageDecoder.h"

#include <QFile>
#include <algorithm>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

namespace brimfold::ui {
namespace {

// Pictures Qt has no reader for (HEIC, AVIF, WebP, TIFF without its plugin) are decoded as their page
// copies are, at no less than twice the target size.
QImage DecodeWithCore(const QString& fileName, QSize target) {
  auto data = ReadWholeFile(fileName.toStdString());
  if (!data)
    return {};
  auto decoded = DecodeImage(*data, static_cast<std::uint32_t>(std::max(target.width(), 1)),
                             static_cast<std::uint32_t>(std::max(target.height(), 1)));
  if (!decoded)
    return {};
  const Orientation& turn = decoded->info.orientation;
  const RgbImage upright = turn.IsIdentity() ? std::move(decoded->pixels) : turn.Apply(decoded->pixels);
  // This QImage only wraps the buffer of the local upright, which dies on return, so copy() gives
  // the result pixels of its own.
  return QImage(upright.pixels.data(), static_cast<int>(upright.width), static_cast<int>(upright.height),
                static_cast<qsizetype>(upright.Stride()), QImage::Format_RGB888)
      .copy();
}

} // namespace

JImageWindow::JImageWindow(Prompter& prompter, QWidget* parent) : QWidget(parent), m_prompter(prompter) {
  setObjectName(QStringLiteral("ImageWindow"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Makes a decode still running find its number out of date, even if it holds the counter alive at
// that moment.
JImageWindow::~JImageWindow() { ++*m_generation; }

void JImageWindow::SetImage(const std::string& path) {
  int generation = ++*m_generation;
  m_picture = QImage();
  m_path.clear();
  if (!path.empty()) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
      m_prompter.Message(file.errorString().toStdString(), MessageIcon::Error);
    } else {
      file.close();
      m_path = path;
      QPointer<JImageWindow> self(this);
      std::weak_ptr<std::atomic<int>> alive = m_generation;
      QSize target = size();
      QString file_name = QString::fromStdString(path);
      QThreadPool::globalInstance()->start([self, alive, generation, target, file_name] {
        QImageReader reader(file_name);
        reader.setAutoTransform(true);
        // A window of 200x100 sets a limit of 400x200: a 4000x3000 photo exceeds it and is read at
        // 400x300, the smallest size of its shape that covers the limit. If the reader reports no
        // valid size, no scaling is requested.
        QSize full = reader.size();
        // Decode no larger than twice the window: the reader scales JPEGs in the DCT.
        if (full.isValid() && target.width() > 0 && target.height() > 0 &&
            (full.width() > 2 * target.width() || full.height() > 2 * target.height()))
          reader.setScaledSize(full.scaled(2 * target, Qt::KeepAspectRatioByExpanding));
        QImage image = reader.canRead() ? reader.read() : DecodeWithCore(file_name, target);
        auto token = alive.lock();
        if (!token || *token != generation)
          return;
        QMetaObject::invokeMethod(
            qApp,
            [self, alive, generation, image] {
              auto current = alive.lock();
              // The window may have gone or moved on to another picture while this call waited in
              // the queue. self is tested here, on the UI thread, where the widget lives.
              if (!self || !current || *current != generation)
                return;
              self->m_picture = image;
              self->update();
              emit self->PictureReady();
            },
            Qt::QueuedConnection);
      });
    }
  }
  update();
}

void JImageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_path.empty() && !m_picture.isNull())
    painter.drawImage(rect(), m_picture);
  else
    painter.fillRect(rect(), palette().button());
}

} // namespace brimfold::ui
