#pragma once

#include <QMainWindow>
#include <QString>

class QWebEngineView;

namespace brimfold::ui {

// The installed help pages in a window of the application's own, with back,
// forward and the contents page. It reads only local files; a link to any
// other address (the web site) opens in the desktop's browser instead.
class HelpWindow : public QMainWindow {
  Q_OBJECT
public:
  HelpWindow(QString contents, QWidget* parent);

  // Shows the help page at `path` and brings the window to the front.
  void ShowPage(const QString& path);
  QWebEngineView* View() const { return m_view; }
  QAction* BackAction() const;
  QAction* ForwardAction() const;
  QAction* ContentsAction() const { return m_contents; }
  QAction* CloseAction() const { return m_close; }

private:
  QString m_contentsPage;
  QWebEngineView* m_view;
  QAction* m_contents;
  QAction* m_close;
};

} // namespace brimfold::ui
