/*
 * Keeps the engine on the page it was given and passes its console messages to the log, errors as
 * warnings and the rest as debug output.
 */
#include "page/JEnginePage.h"

namespace brimfold::ui {

Q_LOGGING_CATEGORY(lcPageEngine, "brimfold.page.engine")

JEnginePage::JEnginePage(QObject* parent) : QWebEnginePage(parent) {}

bool JEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) {
    qCDebug(lcPageEngine) << "blocked navigation to" << url;
    return false;
  }
  // Loads started by the program are neither clicks nor form submissions, so they reach the base
  // class.
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void JEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                           const QString& source) {
  if (level == ErrorMessageLevel)
    qCWarning(lcPageEngine).noquote() << source << line << message;
  else
    qCDebug(lcPageEngine).noquote() << source << line << message;
}

// A null page makes the engine drop the request for a new window.
QWebEnginePage* JEnginePage::createWindow(WebWindowType) { return nullptr; }

} // namespace brimfold::ui
