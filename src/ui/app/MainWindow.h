#pragma once

#include <QMainWindow>
#include <QUrl>

class QWebEngineView;

namespace brimfold::ui {

// The main window: for now the page view alone, showing one page read-only.
class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);

  // Shows the page file; returns false (showing nothing new) when it does not exist.
  bool ShowPage(const QString& path);
  QWebEngineView* PageView() const { return m_view; }

signals:
  void PageLoaded(bool ok);

private:
  QWebEngineView* m_view;
};

// The page a new window shows: the default template, else the internal one.
QString DefaultPagePath();

} // namespace brimfold::ui
