#pragma once

#include <QLoggingCategory>
#include <QWebEnginePage>

namespace brimfold::ui {

Q_DECLARE_LOGGING_CATEGORY(lcPageEngine)

// The engine page behind the page view: it only goes where the program sends
// it. Link clicks and form submissions stay on the page, and what the engine's
// console says goes to a logging category.
class JEnginePage : public QWebEnginePage {
  Q_OBJECT
public:
  explicit JEnginePage(QObject* parent = nullptr);

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

} // namespace brimfold::ui
