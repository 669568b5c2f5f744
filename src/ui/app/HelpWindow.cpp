#include "app/HelpWindow.h"

#include "tools/WindowPlacement.h"

#include <QAction>
#include <QDesktopServices>
#include <QStyle>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace brimfold::ui {

namespace {

bool IsHelpAddress(const QUrl& url) {
  // Besides files, "data" and "about" addresses pass, since they carry or name their content
  // without a network fetch; about:blank is one example.
  return url.isLocalFile() || url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("about");
}

// Help stays offline: nothing but the installed files is fetched.
class LocalOnly : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  // This also sees what a page loads for itself, such as images, scripts and style sheets, which
  // the navigation check below does not cover.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!IsHelpAddress(info.requestUrl()))
      info.block(true);
  }
};

class HelpPage : public QWebEnginePage {
public:
  explicit HelpPage(QObject* parent) : QWebEnginePage(parent), m_localOnly(this) {
    setUrlRequestInterceptor(&m_localOnly);
  }

protected:
  // Returning false cancels the navigation. Only a clicked link in the main frame is passed to the
  // desktop; an outside address reached by a script, a redirect or an inner frame is simply
  // dropped.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (IsHelpAddress(url))
      return true;
    if (type == NavigationTypeLinkClicked && isMainFrame)
      QDesktopServices::openUrl(url);
    return false;
  }
  // A link meant for a new window opens in this one (or, off the help, in the browser).
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
  LocalOnly m_localOnly;
};

} // namespace

HelpWindow::HelpWindow(QString contents, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_contentsPage(std::move(contents)), m_view(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Brimfold Help"));
  m_view->setPage(new HelpPage(m_view));
  setCentralWidget(m_view);
  QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* back = BackAction();
  back->setText(QStringLiteral("Back"));
  back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  back->setShortcut(QKeySequence::Back);
  QAction* forward = ForwardAction();
  forward->setText(QStringLiteral("Forward"));
  forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  forward->setShortcut(QKeySequence::Forward);
  bar->addAction(back);
  bar->addAction(forward);
  m_contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
  connect(m_contents, &QAction::triggered, this, [this] { ShowPage(m_contentsPage); });
  // Escape and Ctrl+W close the window, as they close a browser's help window or tab.
  m_close = new QAction(QStringLiteral("Close"), this);
  m_close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  m_close->setShortcutContext(Qt::WindowShortcut);
  connect(m_close, &QAction::triggered, this, &QWidget::close);
  addAction(m_close);
  connect(m_view, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Brimfold Help") : title);
  });
  // Placed by us, not left to the window manager, which may put part of it off a small screen.
  PlaceOnScreen(*this, QSize(780, 620));
}

QAction* HelpWindow::BackAction() const { return m_view->pageAction(QWebEnginePage::Back); }

QAction* HelpWindow::ForwardAction() const { return m_view->pageAction(QWebEnginePage::Forward); }

void HelpWindow::ShowPage(const QString& path) {
  // The path is turned into a file address, which passes the address test above; the calls that
  // follow also serve a window that is already open but behind others.
  m_view->setUrl(QUrl::fromLocalFile(path));
  show();
  raise();
  activateWindow();
}

} // namespace brimfold::ui
