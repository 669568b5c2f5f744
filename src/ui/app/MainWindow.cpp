/*
 * Shows one local page file in a web view that fills the window, and finds the page to start with.
 * ShowPage only starts the load; its end is reported by PageLoaded, which passes on the view's
 * loadFinished result.
 */
#include "app/MainWindow.h"

#include "app/Settings.h"

#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace brimfold::ui {

QString DefaultPagePath() {
  JSettings settings;
  QString path = QString::fromStdString(settings.GetDefaultTemplate());
  if (!QFileInfo::exists(path))
    path = QString::fromStdString(settings.GetInternalDefaultTemplate());
  return path;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_view(new QWebEngineView(this)) {
  setWindowTitle(QStringLiteral("Brimfold"));
  resize(1100, 800);
  // Pages are the user's documents, not web applications.
  m_view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  setCentralWidget(m_view);
  connect(m_view, &QWebEngineView::loadFinished, this, &MainWindow::PageLoaded);
}

bool MainWindow::ShowPage(const QString& path) {
  QFileInfo info(path);
  if (!info.isFile())
    return false;
  // The path is made absolute because a relative one has no fixed base as a file URL.
  m_view->load(QUrl::fromLocalFile(info.absoluteFilePath()));
  setWindowTitle(QStringLiteral("%1 - Brimfold").arg(info.fileName()));
  return true;
}

} // namespace brimfold::ui
