#include "page/PageScheme.h"

#include "base/Paths.h"
#include "base/Settings.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <filesystem>

namespace brimfold::ui {

namespace {

// The engine learns its schemes before any of its objects exist.
void RegisterScheme() {
  QWebEngineUrlScheme scheme(PageScheme::kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local like a file address: the page may show pictures given by file addresses.
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(RegisterScheme)

} // namespace

namespace {

// What a shown page may load besides itself: the files of its own folder (its
// picture folder lies there, working copies' too, under the temp folder) and the
// install's content (templates, clip art, backgrounds, placeholders). A page
// comes from anywhere, so naming a file is no reason to show it. Found once a
// load, as the settings say then.
QStringList ServedFolders(const QString& pagePath) {
  const JSettings settings;
  const std::filesystem::path folders[] = {
      QFileInfo(pagePath).absolutePath().toStdString(),
      settings.GetTempDir(),
      settings.GetContentDir(),
      settings.GetTemplateDirectory(),
      settings.GetClipArt(),
      settings.GetBackgroundsDirectory(),
      settings.GetPlaceHolderDirectory(),
      std::filesystem::path(settings.GetImagePlaceHolder()).parent_path(),
      std::filesystem::path(settings.GetAdditionalImages()).parent_path(),
  };
  QStringList real;
  for (const std::filesystem::path& folder : folders)
    if (QString canonical = QFileInfo(QString::fromStdString(folder.string())).canonicalFilePath();
        !canonical.isEmpty())
      real << canonical;
  return real;
}

bool MayServe(const QString& path, const QStringList& folders) {
  const QString file = QFileInfo(path).canonicalFilePath();
  if (file.isEmpty())
    return false;
  for (const QString& folder : folders)
    if (IsWithinFolder(file.toStdString(), folder.toStdString()))
      return true;
  return false;
}

} // namespace

PageScheme::PageScheme(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

PageScheme& PageScheme::For(QWebEngineProfile& profile) {
  if (auto* handler = qobject_cast<PageScheme*>(
          const_cast<QWebEngineUrlSchemeHandler*>(profile.urlSchemeHandler(QByteArray(kScheme)))))
    return *handler;
  auto* handler = new PageScheme(&profile);
  profile.installUrlSchemeHandler(QByteArray(kScheme), handler);
  return *handler;
}

QUrl PageScheme::Publish(const QString& host, const QString& pagePath, QByteArray html) {
  m_pages.insert(host, Shown{pagePath, std::move(html), ServedFolders(pagePath)});
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setHost(host);
  url.setPath(pagePath);
  return url;
}

void PageScheme::Forget(const QString& host) { m_pages.remove(host); }

void PageScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString path = url.path(QUrl::FullyDecoded);
  const auto shown = m_pages.constFind(url.host());
  if (shown == m_pages.constEnd()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (path == shown->path) {
    // The byte order mark makes the engine read the text as UTF-8, whatever it declares.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray("\xEF\xBB\xBF") + shown->html);
    job->reply(QByteArrayLiteral("text/html"), buffer);
    return;
  }
  if (!MayServe(path, shown->folders)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* file = new QFile(path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  job->reply(QMimeDatabase().mimeTypeForFile(path).name().toUtf8(), file);
}

} // namespace brimfold::ui
