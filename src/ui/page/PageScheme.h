#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace brimfold::ui {

// Shows a page view's model without the size limit of setHtml: the view publishes
// the model's text under its own host, and the engine loads it by address
// ("brimfold-page://<host>/<the page's path>"). The page's relative addresses
// resolve below the same path, so its pictures are served from the files beside
// it, as a file address would. One handler serves every view of a profile.
class PageScheme : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  static constexpr const char* kScheme = "brimfold-page";

  // The handler of `profile`, installed on first use.
  static PageScheme& For(QWebEngineProfile& profile);

  // Publishes `html` as the page at `pagePath` for the view `host`; the address to
  // load (the view numbers each load in its query, so no showing is a cached one).
  QUrl Publish(const QString& host, const QString& pagePath, QByteArray html);
  void Forget(const QString& host);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
  explicit PageScheme(QObject* parent);

  struct Shown {
    QString path;
    QByteArray html;
    QStringList folders; // the only ones its files are served from
  };
  QHash<QString, Shown> m_pages;
};

} // namespace brimfold::ui
