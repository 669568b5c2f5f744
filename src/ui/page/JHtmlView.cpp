/*
 * Keeps two copies of one page in step: the one shown and edited in the web engine, and the parsed
 * model the program reads and changes. Edits arrive as numbered snapshots, are held as text, and
 * are parsed when a caller needs the model or typing pauses. Changes to the model go the other
 * way, as a new load of its text or a single request such as a new title. Each load has a number
 * that ties messages and results to it, and requests queue until the editor script reports the
 * page ready.
 */
#include "page/JHtmlView.h"

#include "document/PageOperations.h"
#include "page/DomWriter.h"
#include "page/JEngineBridge.h"
#include "page/JEnginePage.h"
#include "page/PageFonts.h"
#include "page/PageScheme.h"
#include "FileDrops.h"
#include "base/FileIo.h"
#include "base/Paths.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

// The resources live in a static library; the linker keeps them only when asked.
static void InitUiResources() { Q_INIT_RESOURCE(ui); }

namespace brimfold::ui {

namespace {

constexpr const char* kFixedElements =
    "Error: Unable to remove fixed elements.\n\n Hints: \n\n Individual images and their descriptions can be removed "
    "by\nclicking on the image and pressing the delete key. \n\nMultiple images are best removed via the Add-remove "
    "images dialog.";
constexpr const char* kDeleteImage = "Warning: This operation will delete an image, continue?";
constexpr const char* kDeleteTable =
    "Warning: Deleting the selected table will also delete the images within it, continue?";

QString ReadResource(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("missing resource " + name.toStdString());
  return QString::fromUtf8(file.readAll());
}

QWebEngineScript ApplicationScript(const QString& name, const QString& source,
                                   QWebEngineScript::InjectionPoint point) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(point);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

// Every load of every view gets its own number, carried in its address.
int NextLoadNumber() {
  // Counting starts at 1, which leaves 0 free as LoadNumberOf's answer for an address without a
  // number.
  static int loads = 0;
  return ++loads;
}

// The number of the load `url` belongs to; 0 for an address the view did not number.
int LoadNumberOf(const QUrl& url) { return QUrlQuery(url).queryItemValue(QStringLiteral("load")).toInt(); }

// The barrier's key: one no keyboard sends (see editor.js).
constexpr Qt::Key kBarrierKey = Qt::Key_F24;
constexpr Qt::KeyboardModifiers kBarrierModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

// Decides which events call for a barrier before the next request. Mouse moves and focus changes
// are left out, so merely passing over the page causes none.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::InputMethod:
    return true;
  default:
    return false;
  }
}

// The page's text without its title element (the first one).
std::string WithoutTitle(std::string html) {
  // `<head><title>A</title></head>` becomes `<head></head>`; without an opening or a closing tag
  // the text comes back whole. SavePage compares two such texts to see whether only the title
  // changed.
  const std::size_t start = html.find("<title");
  const std::size_t end = start == std::string::npos ? start : html.find("</title>", start);
  if (end != std::string::npos)
    html.erase(start, end + std::strlen("</title>") - start);
  return html;
}

// A request to show a picture, as the editor's showImage takes it.
QVariantMap RequestArgs(const page::ViewRequest& request) {
  return {{QStringLiteral("name"), QString::fromStdString(request.imageName)},
          {QStringLiteral("scroll"), request.scroll},
          {QStringLiteral("select"), request.select}};
}

bool RoleHas(const QString& role, std::initializer_list<const char*> tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const char* t) { return role.contains(QLatin1String(t)); });
}

// Rendered sizes measured by the engine before a layout pass, by element path.
class MeasuredLayout : public page::LayoutProbe {
public:
  // Each path becomes a map key, so that a node of the model can be matched with a size taken in
  // the engine. An invalid reply gives an empty map.
  explicit MeasuredLayout(const QVariant& sizes) {
    for (const QVariant& entry : sizes.toList()) {
      const QVariantMap map = entry.toMap();
      m_sizes[ToElementPath(map.value(QStringLiteral("path")))] = {map.value(QStringLiteral("width")).toInt(),
                                                                   map.value(QStringLiteral("height")).toInt()};
    }
  }
  int RenderedWidth(const page::Node& element) override { return Find(element).first; }
  int RenderedHeight(const page::Node& element) override { return Find(element).second; }

private:
  // An element the engine did not measure counts as 0 by 0, so after an unanswered request a
  // layout pass sees zero sizes.
  std::pair<int, int> Find(const page::Node& element) const {
    const auto it = m_sizes.find(PathOf(element));
    return it == m_sizes.end() ? std::pair<int, int>{0, 0} : it->second;
  }
  std::map<ElementPath, std::pair<int, int>> m_sizes;
};

} // namespace

ElementPath ToElementPath(const QVariant& value) {
  ElementPath path;
  // A negative index leads nowhere, as an index past the last child does.
  for (const QVariant& index : value.toList())
    path.push_back(index.toLongLong() < 0 ? std::numeric_limits<std::size_t>::max()
                                          : static_cast<std::size_t>(index.toLongLong()));
  return path;
}

QVariantList ToVariant(const ElementPath& path) {
  QVariantList list;
  for (std::size_t index : path)
    list.append(static_cast<qulonglong>(index));
  return list;
}

// Sets up the engine page before anything is loaded: resources first, then the channel and both
// scripts, then the connections. The scheme host is built from the view's own address in memory,
// so two views alive at once never share one.
JHtmlView::JHtmlView(PageServices services, QWidget* parent)
    : QWebEngineView(parent), m_services(services), m_engine(new JEnginePage(this)),
      m_scheme(PageScheme::For(*m_engine->profile())),
      m_schemeHost(QStringLiteral("view%1").arg(reinterpret_cast<quintptr>(this), 0, 16)), m_bridge(new JEngineBridge(this)), m_channel(new QWebChannel(this)), m_syncTimer(new QTimer(this)),
      m_model(services.settings, services.images, services.prompter, services.progress) {
  InitUiResources();
  setPage(m_engine);
  setContextMenuPolicy(Qt::NoContextMenu);
  // The page's own scripts never run: the editor works in its own script world.
  m_engine->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  m_engine->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

  m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
  m_engine->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
  // The channel library goes in at document creation and the editor at document ready, so the
  // library is in place by the time the editor runs.
  m_engine->scripts().insert(ApplicationScript(QStringLiteral("qwebchannel"),
                                               ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")),
                                               QWebEngineScript::DocumentCreation));
  m_engine->scripts().insert(ApplicationScript(QStringLiteral("brimfold-editor"),
                                               ReadResource(QStringLiteral(":/brimfold/editor.js")),
                                               QWebEngineScript::DocumentReady));

  connect(m_engine, &QWebEnginePage::loadingChanged, this, &JHtmlView::OnLoadingChanged);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowKeyboard(now); });
  // A crashed engine ends the navigation it had; the next one starts a new engine.
  connect(m_engine, &QWebEnginePage::renderProcessTerminated, this, [this] {
    m_engineLoad.reset();
    QMetaObject::invokeMethod(this, &JHtmlView::LoadNext, Qt::QueuedConnection);
  });
  connect(m_bridge, &JEngineBridge::Ready, this, &JHtmlView::OnReady);
  connect(m_bridge, &JEngineBridge::Replied, this, &JHtmlView::OnReplied);
  connect(m_bridge, &JEngineBridge::Guarded, this, &JHtmlView::OnGuard);
  connect(m_bridge, &JEngineBridge::StatesChanged, this, &JHtmlView::OnStates);
  connect(m_bridge, &JEngineBridge::ElementEvent, this, &JHtmlView::OnElementEvent);
  connect(m_bridge, &JEngineBridge::DeleteKeyReleased, this, &JHtmlView::DeleteKeyReleased);
  connect(m_bridge, &JEngineBridge::Edited, this, &JHtmlView::OnEdited);
  connect(m_bridge, &JEngineBridge::Painted, this, &JHtmlView::Painted);
  // Typing is taken into the model after a pause.
  m_syncTimer->setSingleShot(true);
  m_syncTimer->setInterval(400);
  connect(m_syncTimer, &QTimer::timeout, this, [this] { EnsureModel(); });
  // Covers an input widget that is already there; later ones are caught in event(). WatchInput
  // accepts a null widget and one it has seen before.
  WatchInput(focusProxy());
}

JHtmlView::~JHtmlView() { m_scheme.Forget(m_schemeHost); }

// Makes a new load current. Once the bridge has the new number it drops replies of the old load,
// so requests still waiting for one go back into the queue, to be sent again to the new page.
void JHtmlView::BeginLoad() {
  m_load = NextLoadNumber();
  m_bridge->SetLoad(m_load);
  // The new page has seen no barrier and no input of its own yet.
  m_barriers = 0;
  m_inputSinceBarrier = false;
  RequeueWaiting();
}

// Replaces a showing of the model that is scheduled but not started: with the flag cleared,
// StartShowing returns without doing anything. A navigation already in the engine is left to end,
// and only the latest address waits behind it.
void JHtmlView::Navigate(QUrl url) {
  m_showQueued = false;
  BeginLoad();
  m_next = std::move(url);
  LoadNext();
}

// Called when an address is set and again after the engine ends or loses a navigation; a call with
// nothing to start simply returns.
void JHtmlView::LoadNext() {
  // One navigation at a time: the engine may lose a navigation started while it
  // commits another, so the next one waits until the engine has ended the last.
  if (m_engineLoad || !m_next)
    return;
  QUrl url = std::move(*m_next);
  m_next.reset();
  // The model is serialised here and not when ShowModel was called, so the load also carries
  // changes made in between.
  if (url.isEmpty()) {
    page::JHtmlPage* page = Page();
    if (!page)
      return;
    m_shownFrom = PagePath().string();
    url = m_scheme.Publish(m_schemeHost, QString::fromStdString(m_shownFrom),
                           QByteArray::fromStdString(page::Serialize(page->Doc())));
  } else if (url.isLocalFile()) {
    m_shownFrom = url.toLocalFile().toStdString();
  }
  // The number goes into the address, such as `?load=7`, so that OnLoadingChanged can match a
  // result to its load. Blank pages carry none and are told by their scheme.
  if (url.scheme() != QLatin1String("about"))
    url.setQuery(QStringLiteral("load=%1").arg(m_load));
  m_engineLoad = url;
  WatchEngineWidget();
  m_engine->load(url);
}

bool JHtmlView::event(QEvent* event) {
  // The engine's input widget is made (and made again after a crash of the engine) as a child.
  if (event->type() == QEvent::ChildAdded)
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      WatchInput(child);
  return QWebEngineView::event(event);
}

// The set keeps a widget from getting the filter twice. Its entry goes when the widget is
// destroyed, so a later widget at the same memory address is watched afresh.
void JHtmlView::WatchInput(QWidget* widget) {
  if (widget && !m_watched.contains(widget)) {
    m_watched.insert(widget);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this, widget] { m_watched.remove(widget); });
  }
}

// Notes user input so that Send can put a barrier behind it, and swallows the event only if a file
// drop took it. The barrier's own keys are excluded through m_sendingBarrier; counted as input,
// they would make another barrier follow each one.
bool JHtmlView::eventFilter(QObject* watched, QEvent* event) {
  if (!m_sendingBarrier && IsUserInput(event->type()) && m_watched.contains(watched))
    m_inputSinceBarrier = true;
  if (m_watched.contains(watched) && TakeFileDrop(event))
    return true;
  return QWebEngineView::eventFilter(watched, event);
}

// Sends the keys through the same widget as the user's events, so the page meets them after that
// input. The count grows only when keys were sent; without an input widget, requests go on naming
// the last barrier and do not wait for one that never comes.
void JHtmlView::SendBarrier() {
  QWidget* input = focusProxy();
  m_inputSinceBarrier = false;
  if (!input)
    return;
  m_sendingBarrier = true;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, kBarrierKey, kBarrierModifiers);
    QCoreApplication::sendEvent(input, &key);
  }
  m_sendingBarrier = false;
  ++m_barriers;
}

bool JHtmlView::HoldsKeyboard(const QWidget* widget) const {
  return widget && (widget == this || isAncestorOf(widget));
}

// A repeated call with the same widget returns early, so one handler, not several, hangs on its
// destruction.
void JHtmlView::WatchEngineWidget() {
  QWidget* widget = focusProxy();
  if (!widget || widget == m_engineWidget)
    return;
  m_engineWidget = widget;
  // Some loads replace the engine's widget, and the window's keyboard goes with the old
  // one: the page takes it back once the new one is in place.
  connect(widget, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { KeepKeyboard(); }); });
}

// Acts only if the page last held this window's keyboard and the focus widget is now outside it,
// so a user who moved to a bar is not pulled back.
void JHtmlView::KeepKeyboard() {
  if (m_keyboardInPage && !HoldsKeyboard(window()->focusWidget()))
    setFocus(Qt::OtherFocusReason);
}

// Keeps two things current: whether the page holds its window's keyboard, which KeepKeyboard
// relies on, and whether the engine may take the focus on a navigation. A null `now` leaves the
// first as it was.
void JHtmlView::FollowKeyboard(QWidget* now) {
  // Another window (a dialog) taking the keyboard leaves the page its window's keyboard.
  if (HoldsKeyboard(now))
    m_keyboardInPage = true;
  else if (now && now->window() == window())
    m_keyboardInPage = false;
  // A new load takes the keyboard only from the page itself or from nobody: never from a
  // dialog in front (nor brings the main window over it, also while no widget of the
  // dialog has the keyboard) or from a bar.
  const QWidget* active = QApplication::activeWindow();
  const bool nobody = !now && (!active || active == window());
  m_engine->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, nobody || HoldsKeyboard(now));
}

// Walks backwards while pushing to the front, so the order survives: with requests 4 and 5 waiting
// and A queued, the queue becomes 4, 5, A. Requests without a callback were never in m_waiting and
// are not sent again.
void JHtmlView::RequeueWaiting() {
  for (auto it = m_waiting.rbegin(); it != m_waiting.rend(); ++it)
    m_queue.push_front(std::move(it->second));
  m_waiting.clear();
}

// The queue is emptied before any callback runs, so requests made from a callback do not disturb
// the list being walked. An invalid QVariant tells the callback that no answer came.
void JHtmlView::FailQueued() {
  std::deque<Pending> failed = std::exchange(m_queue, {});
  for (Pending& pending : failed)
    if (pending.done)
      pending.done(QVariant());
}

std::filesystem::path JHtmlView::PagePath() const { return PageAddressToPath(m_model.Location()); }

// Points the model at a path and starts the matching engine load. While m_firstLoad is set the way
// leads through `about:blank`, with the real path kept in m_pendingPath; OnLoadingChanged goes on
// to it once the blank page is up.
void JHtmlView::LoadPage(const std::string& path) {
  m_syncTimer->stop();
  // Text still pending belongs to the page being left; if kept, the next EnsureModel would parse
  // it over the page loaded here.
  m_unparsed.reset();
  // The same page from another folder (a working copy of it) comes back where the
  // user was: scroll position and selection, unless a showing of the model keeps them already.
  const bool samePage = path != "about:blank" && m_model.Page() &&
                        FileNameOf(PageAddressToPath(path)) == PagePath().filename().string();
  if (!samePage) {
    m_restore.reset();
    m_selection.clear();
    m_scrollX = m_scrollY = 0;
  } else if (!m_restore) {
    m_restore = QVariantMap{{QStringLiteral("scrollX"), m_scrollX},
                            {QStringLiteral("scrollY"), m_scrollY},
                            {QStringLiteral("selection"), m_selection}};
  }
  if (path == "about:blank") {
    m_model.LoadPage(path);
    m_firstLoad = false;
    // With no pending path, OnLoadingChanged stops at the blank page and reports it as complete.
    m_pendingPath.clear();
    m_state = State::Blank;
    Navigate(QUrl(QStringLiteral("about:blank")));
    return;
  }
  const std::string plain = PageAddressToPath(path);
  m_model.LoadPage(plain);
  m_pendingPath = plain;
  if (m_firstLoad) {
    m_state = State::Blank;
    Navigate(QUrl(QStringLiteral("about:blank")));
    return;
  }
  m_state = State::Loading;
  Navigate(QUrl::fromLocalFile(QString::fromStdString(plain)));
}

// Works in two separate steps: first it frees the engine for the next navigation, even if the one
// that ended is outdated, then it decides whether the result concerns the current load. A page
// that loaded well is not completed here but in OnReady, when its editor script reports in.
void JHtmlView::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
  if (!ok && info.status() != QWebEngineLoadingInfo::LoadFailedStatus &&
      info.status() != QWebEngineLoadingInfo::LoadStoppedStatus)
    return;
  const bool blank = info.url().scheme() == QLatin1String("about");
  // The engine is done with the navigation it was given: the next may start.
  if (m_engineLoad && (blank ? m_engineLoad->scheme() == QLatin1String("about")
                             : LoadNumberOf(info.url()) == LoadNumberOf(*m_engineLoad))) {
    m_engineLoad.reset();
    QMetaObject::invokeMethod(this, &JHtmlView::LoadNext, Qt::QueuedConnection);
  }
  // Only the load the view started last counts: an earlier one that the engine gave
  // up for it, or that ended first, says nothing about the page shown now.
  if (blank ? m_state != State::Blank : LoadNumberOf(info.url()) != m_load)
    return;
  if (m_state == State::Blank) {
    if (!ok)
      return;
    m_firstLoad = false;
    if (m_pendingPath.empty()) {
      Completed();
      return;
    }
    // The state changes before Navigate, because OnReady accepts a page's first snapshot only
    // while Loading.
    m_state = State::Loading;
    Navigate(QUrl::fromLocalFile(QString::fromStdString(m_pendingPath)));
    return;
  }
  if (!ok && m_state == State::Loading) {
    qCWarning(lcPageEngine) << "the page did not load:" << QString::fromStdString(m_pendingPath);
    m_state = State::Ready;
    // No editor script answers on a page that did not load: the callers hear so now.
    FailQueued();
    Completed();
  }
}

// The shared end of a load, reached from OnReady, from a blank or failed page, and from ShowCopy
// when nothing needs loading.
void JHtmlView::Completed() {
  // The window's keyboard stays in the page through loads (given back when a dialog in
  // front closes).
  KeepKeyboard();
  WatchEngineWidget();
  emit DocumentComplete();
  if (m_onLoaded)
    m_onLoaded();
}

// Takes the engine's own serialisation as the model, so that paths from the script fit the model's
// tree. The order after that matters: state Ready, design mode, the restored place, then the
// queued requests in the order they were made.
void JHtmlView::OnReady(const QVariantMap& snapshot) {
  // The bridge passes on only the current load's messages.
  if (m_state != State::Loading)
    return;
  if (page::JHtmlPage* page = m_model.Page())
    page->Doc() = ParseEngineHtml(snapshot.value(QStringLiteral("html")).toString().toStdString());
  // Revisions are counted per page; a higher number left from the last page would make OnEdited
  // drop the new page's first edits.
  m_engineRevision = m_syncedRevision = 0;
  m_unparsed.reset();
  m_scrollX = snapshot.value(QStringLiteral("scrollX")).toInt();
  m_scrollY = snapshot.value(QStringLiteral("scrollY")).toInt();
  m_selection = snapshot.value(QStringLiteral("selection")).toMap();
  m_state = State::Ready;

  ApplyDesignMode();
  // The saved place also overwrites the scroll values just read, so that a ShowModel soon
  // afterwards does not save the fresh page's starting position.
  if (m_restore) {
    m_scrollX = m_restore->value(QStringLiteral("scrollX")).toInt();
    m_scrollY = m_restore->value(QStringLiteral("scrollY")).toInt();
    Send({QStringLiteral("restore"), *m_restore, {}});
    const QVariantMap request = m_restore->value(QStringLiteral("request")).toMap();
    if (!request.isEmpty())
      Send({QStringLiteral("showImage"), request, {}});
    m_restore.reset();
  }
  while (!m_queue.empty()) {
    Pending next = std::move(m_queue.front());
    m_queue.pop_front();
    Send(std::move(next));
  }
  Completed();
}

void JHtmlView::ApplyDesignMode() {
  Send({QStringLiteral("setDesignMode"), {{QStringLiteral("on"), !m_preview}}, {}});
}

// Converts both ways between screen and engine coordinates: at a zoom of 2, a view position of 100
// goes out as 50, and a reply of 50 comes back as 100. `done` gets no value when the reply is
// empty, which includes a page that did not load.
void JHtmlView::LocateOnScreen(const QString& image, const std::optional<QRect>& clearOf,
                               std::function<void(std::optional<TargetOnScreen>)> done) {
  // The engine measures in its own pixels: the view's pixels divided by the zoom.
  const double zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
  QVariantMap args{{QStringLiteral("image"), image}};
  if (clearOf) {
    const QRect local(mapFromGlobal(clearOf->topLeft()), clearOf->size());
    // QRect's right and bottom name the last pixel inside, so 1 is added to get the outer edge:
    // left 10 and width 20 give right 29 and an edge of 30.
    args.insert(QStringLiteral("clear"), QVariantMap{{QStringLiteral("left"), local.left() / zoom},
                                                     {QStringLiteral("top"), local.top() / zoom},
                                                     {QStringLiteral("right"), (local.right() + 1) / zoom},
                                                     {QStringLiteral("bottom"), (local.bottom() + 1) / zoom}});
  }
  Request(QStringLiteral("locate"), args, [this, zoom, done = std::move(done)](const QVariant& reply) {
    const QVariantMap box = reply.toMap();
    if (box.isEmpty()) {
      done(std::nullopt);
      return;
    }
    const auto at = [&](const char* key) { return box.value(QLatin1String(key)).toDouble() * zoom; };
    const QRectF local(at("left"), at("top"), at("width"), at("height"));
    // Rounds outward to whole pixels, so the rectangle still covers the measured box after
    // scaling.
    const QRect shown = local.toAlignedRect();
    done(TargetOnScreen{QRect(mapToGlobal(shown.topLeft()), shown.size()),
                        QRect(mapToGlobal(QPoint(0, 0)), size())});
  });
}

// The entry for requests that may come at any time: sent at once on a ready page, otherwise kept
// in order until OnReady sends them or FailQueued ends them.
void JHtmlView::Request(const QString& name, const QVariantMap& args, std::function<void(const QVariant&)> done) {
  Pending pending{name, args, std::move(done)};
  if (m_state == State::Ready)
    Send(std::move(pending));
  else
    m_queue.push_back(std::move(pending));
}

// Name and arguments are copied first, because a request with a callback is moved into m_waiting,
// where OnReplied finds it by id. Without a callback nothing is recorded and a reply is ignored.
void JHtmlView::Send(Pending pending) {
  const int id = m_nextId++;
  const QString name = pending.name;
  const QVariantMap args = pending.args;
  if (pending.done)
    m_waiting.emplace(id, std::move(pending));
  // What the user typed or clicked in the page before this request is handled first.
  if (m_inputSinceBarrier)
    SendBarrier();
  emit m_bridge->request(m_load, id, name, args, m_barriers);
}

// The entry is erased before the callback runs: the callback may begin a new load, which requeues
// what is left in m_waiting, and this request would then be sent again.
void JHtmlView::OnReplied(int id, const QVariant& result) {
  const auto it = m_waiting.find(id);
  if (it == m_waiting.end())
    return;
  std::function<void(const QVariant&)> done = std::move(it->second.done);
  m_waiting.erase(it);
  done(result);
}

// Marks the page dirty at once but keeps the text unparsed and restarts the pause timer, so a
// burst of typing costs one parse unless the model is needed sooner. Revisions not above the last
// one seen are dropped: after 5, a late 4 or a second 5 changes nothing.
void JHtmlView::OnEdited(const QVariantMap& snapshot) {
  const int revision = snapshot.value(QStringLiteral("revision")).toInt();
  if (m_state != State::Ready || !m_model.Page() || revision <= m_engineRevision)
    return;
  m_engineRevision = revision;
  m_unparsed = snapshot;
  m_model.Page()->SetDirty(true);
  m_syncTimer->start();
  emit Edited();
}

// Const because reading methods call it, hence the cast. The pending text is taken out before it
// is applied, so a nested call finds nothing left and returns.
void JHtmlView::EnsureModel() const {
  if (!m_unparsed)
    return;
  const QVariantMap snapshot = std::move(*m_unparsed);
  m_unparsed.reset();
  const_cast<JHtmlView*>(this)->ApplySnapshot(snapshot);
}

// Replaces the model's document, so node pointers taken earlier must not be used afterwards. An
// equal revision is accepted, since scroll position and selection may have moved without an edit:
// with 5 synced, 4 is refused and 5 is taken.
void JHtmlView::ApplySnapshot(const QVariantMap& snapshot) {
  page::JHtmlPage* page = m_model.Page();
  const int revision = snapshot.value(QStringLiteral("revision")).toInt();
  if (!page || revision < m_syncedRevision)
    return;
  page->Doc() = ParseEngineHtml(snapshot.value(QStringLiteral("html")).toString().toStdString());
  m_syncedRevision = revision;
  // Happens when a snapshot brings an edit before its own edited message was seen; recording the
  // revision makes OnEdited ignore that message later.
  if (revision > m_engineRevision) {
    m_engineRevision = revision;
    page->SetDirty(true);
  }
  m_scrollX = snapshot.value(QStringLiteral("scrollX")).toInt();
  m_scrollY = snapshot.value(QStringLiteral("scrollY")).toInt();
  m_selection = snapshot.value(QStringLiteral("selection")).toMap();
}

page::JHtmlPage* JHtmlView::Page() {
  EnsureModel();
  return m_model.Page();
}

// Asks the engine for its present state and runs `then` after the model has taken it. Pending text
// is dropped in favour of the fresh snapshot. `then` also runs when no answer came.
void JHtmlView::Flush(std::function<void()> then) {
  Request(QStringLiteral("snapshot"), {}, [this, then = std::move(then)](const QVariant& result) {
    // No answer (the page did not load): the model stays as it is.
    if (result.isValid()) {
      m_unparsed.reset();
      ApplySnapshot(result.toMap());
    }
    if (then)
      then();
  });
}

// Works after a Flush, so the nodes in the selection belong to the document that `op` changes.
// Without a page `op` is not called; otherwise the model is shown afterwards, even if `op` changed
// nothing.
void JHtmlView::RunOperation(std::function<void(page::JHtmlPage&, const page::PageSelection&)> op) {
  Flush([this, op = std::move(op)] {
    page::JHtmlPage* page = Page();
    if (!page)
      return;
    op(*page, CurrentSelection());
    ShowModel();
  });
}

// Works on what the model holds, including text received but not yet parsed, without asking the
// engine for more. If the page needs no reload, a request to show a picture is still passed on.
// False means there was no page.
bool JHtmlView::RunPageStep(const std::filesystem::path& imageFolder, const PageStep& step) {
  page::JHtmlPage* page = Page();
  if (!page)
    return false;
  const std::string before = page::Serialize(page->Doc());
  const std::uint64_t written = m_services.images.FilesWritten();
  m_model.RunPageStep(imageFolder, step);
  // The page is loaded again only when it shows something else: its text or a picture changed.
  if (page::Serialize(page->Doc()) != before || m_services.images.FilesWritten() != written) {
    ShowModel();
  } else if (std::optional<page::ViewRequest> request = page->TakeViewRequest()) {
    if (m_showQueued && m_restore)
      m_restore->insert(QStringLiteral("request"), RequestArgs(*request));
    else
      Request(QStringLiteral("showImage"), RequestArgs(*request));
  }
  return true;
}

bool JHtmlView::InspectPage(const PageLook& look) const {
  EnsureModel();
  return m_model.InspectPage(look);
}

// Page() parses pending text first, so the scroll position and selection saved for the way back
// are the latest received.
void JHtmlView::ShowModel() {
  page::JHtmlPage* page = Page();
  if (!page)
    return;
  std::optional<page::ViewRequest> request = page->TakeViewRequest();
  // Several changes of one command are shown by one load: the first sets where the
  // user comes back to, unless a later one asks for a picture to be shown.
  if (!m_showQueued || request) {
    QVariantMap restore{{QStringLiteral("scrollX"), m_scrollX},
                        {QStringLiteral("scrollY"), m_scrollY},
                        {QStringLiteral("selection"), m_selection}};
    if (request) {
      restore.remove(QStringLiteral("selection"));
      restore.insert(QStringLiteral("request"), RequestArgs(*request));
    }
    m_restore = std::move(restore);
  }
  m_syncTimer->stop();
  if (m_showQueued)
    return;
  // From now on the model is ahead of the engine: what the engine still sends is of
  // the page being left, and requests wait for the page that shows the model.
  m_state = State::Loading;
  m_showQueued = true;
  BeginLoad();
  // Queued so that control returns to the caller first; further changes made before the event loop
  // runs are included when LoadNext serialises the model.
  QMetaObject::invokeMethod(this, &JHtmlView::StartShowing, Qt::QueuedConnection);
}

// Navigate clears the flag when a page load came in between, and the showing is then given up in
// its favour.
void JHtmlView::StartShowing() {
  if (!std::exchange(m_showQueued, false))
    return;
  // An empty address stands for the model, published when its load starts.
  m_next = QUrl();
  LoadNext();
}

// Moves the model to a copy without a reload when the file holds exactly the model's text. If it
// differs or cannot be read, or the page is neither ready nor about to be shown, an ordinary
// LoadPage follows.
void JHtmlView::ShowCopy(const std::string& path) {
  // The engine goes on showing the page from where it is; the model's page is the copy
  // from now on, so the next showing of the model uses the copy's folder.
  page::JHtmlPage* page = Page();
  const std::string plain = PageAddressToPath(path);
  std::optional<std::string> copy =
      page && (m_state == State::Ready || m_showQueued) ? ReadWholeFile(plain) : std::nullopt;
  if (!copy || *copy != page::Serialize(page->Doc())) {
    LoadPage(path);
    return;
  }
  m_model.LoadPage(plain);
  // A showing of the model on its way shows the copy; otherwise the engine shows it already.
  if (!m_showQueued)
    Completed();
}

// Compares whole path parts after normalising, not characters: the folder `/a/b` matches
// `/a/b/page.html` but not `/a/bc/page.html`. An empty folder would be a prefix of any path and is
// ruled out separately.
bool JHtmlView::ShowsFrom(const std::string& folder) const {
  // Where the engine shows from once the load asked for has started.
  std::string from = m_shownFrom;
  if (m_showQueued || (m_next && m_next->isEmpty()))
    from = PagePath().string();
  else if (m_next && m_next->isLocalFile())
    from = m_next->toLocalFile().toStdString();
  const std::filesystem::path shown = std::filesystem::path(from).lexically_normal();
  const std::filesystem::path base = std::filesystem::path(folder).lexically_normal();
  auto [end, _] = std::mismatch(base.begin(), base.end(), shown.begin(), shown.end());
  return !folder.empty() && end == base.end();
}

bool JHtmlView::IsDirty() const {
  EnsureModel();
  return m_model.IsDirty();
}

void JHtmlView::SetPageDirty(bool dirty) {
  if (page::JHtmlPage* page = Page())
    page->SetDirty(dirty);
}

// On a page that is not ready only the flag changes; ApplyDesignMode reads it when OnReady runs.
void JHtmlView::EnterPreview() {
  if (m_state == State::Ready)
    Send({QStringLiteral("setDesignMode"), {{QStringLiteral("on"), false}}, {}});
  m_preview = true;
}

void JHtmlView::EnterEdit() {
  m_preview = false;
  if (m_state == State::Ready)
    ApplyDesignMode();
}

// Page() takes in pending text first, so typing already received is saved too. The model is
// serialised before and after because saving may change it; with no difference the engine needs
// nothing.
bool JHtmlView::SavePage(const std::string& path) {
  page::JHtmlPage* page = Page();
  if (!page)
    return false;
  const std::string before = page::Serialize(page->Doc());
  const bool saved = m_model.SavePage(path);
  const std::string after = page::Serialize(page->Doc());
  // The engine must hold what the model now holds, saved or not, or the next edit
  // would bring the old text back: a new title it takes as it is, other changes (the
  // relinked addresses) are shown.
  if (after == before)
    return saved;
  if (WithoutTitle(after) == WithoutTitle(before) && !m_showQueued)
    Request(QStringLiteral("setTitle"), {{QStringLiteral("title"), QString::fromStdString(page->Doc().Title())}});
  else
    ShowModel();
  return saved;
}

// Const readers like this one call EnsureModel first; asked directly, the model could still lack
// edits waiting in m_unparsed.
bool JHtmlView::CollectImageFiles(page::ImageSelection which, std::vector<std::string>& files) const {
  EnsureModel();
  return m_model.CollectImageFiles(which, files);
}

bool JHtmlView::IsThumbnailMode() const {
  EnsureModel();
  return m_model.IsThumbnailMode();
}

void JHtmlView::GetBodyColors(std::string& color, std::string& background) const {
  EnsureModel();
  m_model.GetBodyColors(color, background);
}

std::vector<std::string> JHtmlView::ImageList() const {
  EnsureModel();
  return m_model.ImageList();
}

std::optional<std::string> JHtmlView::GetSelectedImage() const {
  std::string address;
  if (!GetSelectedImage(address, false))
    return std::nullopt;
  return address;
}

void JHtmlView::SelectImageByName(const std::string& name) {
  Request(QStringLiteral("showImage"), {{QStringLiteral("name"), QString::fromStdString(FileNameOf(name))},
                                        {QStringLiteral("scroll"), false},
                                        {QStringLiteral("select"), true}});
}

// Accepting the event ends it here, so it does not travel on to the parent widget.
void JHtmlView::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

std::string JHtmlView::GetDocumentHtml() const {
  EnsureModel();
  const page::JHtmlPage* page = m_model.Page();
  const page::Node* root = page ? page->Doc().DocumentElement() : nullptr;
  return root ? page::OuterHtml(*root) : std::string();
}

// Translates the script's description of the selection into nodes of the model. EnsureModel must
// run before m_selection is read, because it may replace both the document and the selection. The
// nodes belong to that document and are good only until it is replaced.
page::PageSelection JHtmlView::CurrentSelection() const {
  page::PageSelection selection;
  EnsureModel();
  const page::JHtmlPage* page = m_model.Page();
  if (!page)
    return selection;
  const page::Document& doc = page->Doc();
  const QString kind = m_selection.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("control")) {
    selection.kind = page::PageSelection::Kind::Control;
    // A path that leads to no element is skipped, so there may be fewer controls than the script
    // named.
    for (const QVariant& item : m_selection.value(QStringLiteral("controls")).toList())
      if (page::Node* node = page::ElementAtPath(doc, ToElementPath(item.toMap().value(QStringLiteral("path")))))
        selection.controls.push_back(node);
    return selection;
  }
  // An unknown or missing kind ends up as a caret without a place, since parent and index are
  // filled in only for the two kinds tested below.
  selection.kind = kind == QLatin1String("text") ? page::PageSelection::Kind::Text : page::PageSelection::Kind::Caret;
  if (kind == QLatin1String("caret") || kind == QLatin1String("text")) {
    selection.parent = page::ElementAtPath(doc, ToElementPath(m_selection.value(QStringLiteral("parent"))));
    // Negative values become 0 before the cast; -1 cast directly would turn into a huge index.
    selection.index = static_cast<std::size_t>(std::max(0, m_selection.value(QStringLiteral("index")).toInt()));
    if (kind == QLatin1String("caret") && m_selection.contains(QStringLiteral("textOffset")))
      selection.text = page::TextPlace{
          static_cast<std::size_t>(std::max(0, m_selection.value(QStringLiteral("textIndex")).toInt())),
          static_cast<std::size_t>(std::max(0, m_selection.value(QStringLiteral("textOffset")).toInt()))};
  }
  return selection;
}

// Judges by the last selection reported, without touching the model. One table, or one image with
// UI or PH in its role, is enough for false; a text selection is searched for marks in its HTML. A
// caret or no selection counts as free.
bool JHtmlView::IsSelectionFree() const {
  const QString kind = m_selection.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("control")) {
    for (const QVariant& item : m_selection.value(QStringLiteral("controls")).toList()) {
      const QVariantMap control = item.toMap();
      const QString tag = control.value(QStringLiteral("tag")).toString();
      if (tag == QLatin1String("table") ||
          (tag == QLatin1String("img") && RoleHas(control.value(QStringLiteral("role")).toString(), {"UI", "PH"})))
        return false;
    }
    return true;
  }
  if (kind == QLatin1String("text")) {
    // Case is ignored, so both `bfid` from the engine and `BFID` as pages spell it are found.
    static const QRegularExpression marks(QStringLiteral("bfid=\"(FX|PH|UI|TL)\"|BFLD_"),
                                          QRegularExpression::CaseInsensitiveOption);
    return !marks.match(m_selection.value(QStringLiteral("html")).toString()).hasMatch();
  }
  return true;
}

// Looks at the first selected control only. It must be an image whose role contains UI, or PH if
// placeholders are wanted; otherwise `address` is left as it was.
bool JHtmlView::GetSelectedImage(std::string& address, bool includePlaceholders) const {
  if (m_selection.value(QStringLiteral("kind")).toString() != QLatin1String("control"))
    return false;
  const QVariantList controls = m_selection.value(QStringLiteral("controls")).toList();
  if (controls.isEmpty())
    return false;
  const QVariantMap control = controls.first().toMap();
  const QString role = control.value(QStringLiteral("role")).toString();
  if (control.value(QStringLiteral("tag")).toString() != QLatin1String("img") ||
      !(role.contains(QLatin1String("UI")) || (includePlaceholders && role.contains(QLatin1String("PH")))))
    return false;
  address = control.value(QStringLiteral("src")).toString().toStdString();
  return true;
}

// The position is also stored at once, so that a showing of the model before the script's next
// report restores it and not the old one.
void JHtmlView::SetScrollTop(int top) {
  m_scrollY = top;
  Request(QStringLiteral("restore"), {{QStringLiteral("scrollX"), m_scrollX}, {QStringLiteral("scrollY"), top}});
}

void JHtmlView::ExecCommand(const QString& command, const QVariant& value) {
  QVariantMap args{{QStringLiteral("command"), command}};
  if (value.isValid())
    args.insert(QStringLiteral("value"), value);
  Request(QStringLiteral("exec"), args);
}

// Answers from the last states reported, without asking the engine; a command missing there is
// neither enabled nor latched.
JHtmlView::CommandState JHtmlView::QueryCommand(const QString& command) const {
  const QVariantMap state = m_states.value(command).toMap();
  return {state.value(QStringLiteral("enabled")).toBool(), state.value(QStringLiteral("latched")).toBool()};
}

void JHtmlView::SetFontName(const QString& face) { ExecCommand(QStringLiteral("fontName"), face); }

// Turns an index counted from 0 into a size counted from 1: index 2 sends 3.
void JHtmlView::SetFontSize(int index) { ExecCommand(QStringLiteral("fontSize"), index + 1); }

// Two family lists that resolve to one drawn family give that face. If the results differ,
// faceMixed is set and the name cleared, as no single one would be true.
JHtmlView::FontState JHtmlView::CurrentFont() const {
  const QVariantMap font = m_states.value(QStringLiteral("font")).toMap();
  FontState state{QString(), font.value(QStringLiteral("size")).toInt(), false,
                  font.value(QStringLiteral("sizeMixed")).toBool()};
  // Different family lists can still draw with one installed family.
  for (const QVariant& families : font.value(QStringLiteral("families")).toList()) {
    const QString drawn = DrawnFamily(families.toStringList(), *m_engine->settings());
    if (state.face.isEmpty())
      state.face = drawn;
    else if (state.face.compare(drawn, Qt::CaseInsensitive) != 0)
      state.faceMixed = true;
  }
  if (state.faceMixed)
    state.face.clear();
  return state;
}

// With a stored list `done` runs before this call returns; otherwise it runs when the engine has
// answered.
void JHtmlView::GetBlockFormats(std::function<void(const QStringList&)> done) {
  if (m_blockFormats) {
    done(*m_blockFormats);
    return;
  }
  Request(QStringLiteral("blockFormats"), {}, [this, done = std::move(done)](const QVariant& result) {
    // No answer (the page did not load): nothing to offer, and nothing kept for later.
    if (!result.isValid() && !m_blockFormats) {
      done({});
      return;
    }
    // Checked again because two calls may both have been waiting: the first reply stores the names
    // and the second uses them.
    if (!m_blockFormats) {
      QStringList names;
      // Names containing `list` in any case are left out, and once 32 are kept the rest are
      // dropped.
      for (const QString& name : result.toStringList())
        if (!name.contains(QLatin1String("list"), Qt::CaseInsensitive) && names.size() < 32)
          names.append(name);
      m_blockFormats = names;
    }
    done(*m_blockFormats);
  });
}

QString JHtmlView::CurrentBlockFormat() const { return m_states.value(QStringLiteral("blockFormat")).toString(); }

void JHtmlView::SetBlockFormat(const QString& name) {
  Request(QStringLiteral("setBlockFormat"), {{QStringLiteral("name"), name}});
}

bool JHtmlView::IsDefinitionTerm() const {
  return CurrentBlockFormat().compare(QLatin1String("Definition Term"), Qt::CaseInsensitive) == 0;
}

void JHtmlView::ToggleDefinitionTerm() {
  SetBlockFormat(IsDefinitionTerm() ? QStringLiteral("Normal") : QStringLiteral("Definition Term"));
}

// Flush brings the model up to the engine's state, the engine measures, and the model is then laid
// out with those sizes and shown. Flushing first lets the measured paths fit the model's tree. If
// there is no page by then, `then` is not called.
void JHtmlView::LayoutPass(page::LayoutPassMode mode, std::function<void()> then) {
  Flush([this, mode, then = std::move(then)] {
    Request(QStringLiteral("measure"), {}, [this, mode, then](const QVariant& sizes) {
      page::JHtmlPage* page = Page();
      if (!page)
        return;
      MeasuredLayout probe(sizes);
      page->LayoutPass(mode, &probe);
      ShowModel();
      if (then)
        then();
    });
  });
}

// Makes the same two requests as LayoutPass but leaves the rest to `job`, which may get a null
// page and has to show its changes itself. The probe lives only during the call, so `job` must not
// keep a reference to it.
void JHtmlView::WithMeasuredPage(
    std::function<void(page::JHtmlPage*, const page::PageSelection&, page::LayoutProbe&)> job) {
  Flush([this, job = std::move(job)] {
    Request(QStringLiteral("measure"), {}, [this, job](const QVariant& sizes) {
      MeasuredLayout probe(sizes);
      job(Page(), CurrentSelection(), probe);
    });
  });
}

// Each message replaces the states as a whole, while the old selection stays if the message has
// none.
void JHtmlView::OnStates(const QVariantMap& states) {
  m_states = states;
  if (states.contains(QStringLiteral("selection")))
    m_selection = states.value(QStringLiteral("selection")).toMap();
  // A page still loading reports its first scroll position, not the one to restore.
  if (m_state == State::Ready && states.contains(QStringLiteral("scrollY"))) {
    m_scrollX = states.value(QStringLiteral("scrollX")).toInt();
    m_scrollY = states.value(QStringLiteral("scrollY")).toInt();
  }
  emit CommandStateChanged();
}

void JHtmlView::OnElementEvent(const QString& kind, const QVariantMap& args) {
  const ElementPath path = ToElementPath(args.value(QStringLiteral("path")));
  if (kind == QLatin1String("dblclick"))
    emit ElementDoubleClicked(path);
  else if (kind == QLatin1String("dragstart"))
    emit ElementDragStarted(path);
  else if (kind == QLatin1String("resizeend"))
    emit ElementResizeEnded(path, args.value(QStringLiteral("width")).toInt(),
                            args.value(QStringLiteral("height")).toInt());
}

// Some kinds end in a question and a removal through RemoveImagesAt, others are passed on as
// signals. A no to the `remove` or `image` question sends nothing back to the script; a refused
// table does.
void JHtmlView::OnGuard(const QVariantMap& guard) {
  const QString kind = guard.value(QStringLiteral("kind")).toString();
  const ElementPath image = ToElementPath(guard.value(QStringLiteral("image")));
  if (kind == QLatin1String("fixed")) {
    m_services.prompter.Message(kFixedElements, MessageIcon::Error);
  } else if (kind == QLatin1String("remove")) {
    const page::JHtmlPage* page = Page();
    const page::Node* node = page ? page::ElementAtPath(page->Doc(), image) : nullptr;
    const std::string address = node ? node->GetAttribute("src").value_or(std::string()) : std::string();
    if (AskRemovePicture(WithoutThumbnailPrefix(FileNameOf(PageAddressToPath(address))), m_services.prompter))
      RemoveImagesAt(image);
  } else if (kind == QLatin1String("pastePicture")) {
    emit PicturePasted(PictureNameAt(image));
  } else if (kind == QLatin1String("undo") || kind == QLatin1String("redo")) {
    emit UndoRequested(kind == QLatin1String("redo"));
  } else if (kind == QLatin1String("image")) {
    if (m_services.prompter.Ask(kDeleteImage, AskButtons::YesNo) == Answer::Yes)
      RemoveImagesAt(image);
  } else if (kind == QLatin1String("table")) {
    // Three outcomes: a refusal cancels, a yes for a table marked `fixed` removes its images
    // through RemoveImagesAt, and any other yes tells the script to resume.
    if (m_services.prompter.Ask(kDeleteTable, AskButtons::YesNo) != Answer::Yes)
      Request(QStringLiteral("cancelResume"));
    else if (guard.value(QStringLiteral("fixed")).toBool())
      RemoveImagesAt(image);
    else
      Request(QStringLiteral("resume"));
  }
}

// Gives an empty string unless the path leads to an image whose BFID contains UI. Looking it up in
// upper case relies on the spelling that ParseEngineHtml restores.
QString JHtmlView::PictureNameAt(const ElementPath& image) {
  const page::JHtmlPage* page = Page();
  const page::Node* node = page && !image.empty() ? page::ElementAtPath(page->Doc(), image) : nullptr;
  if (!node || !node->IsTag("img") || node->GetAttribute("BFID").value_or(std::string()).find("UI") == std::string::npos)
    return {};
  const std::string address = node->GetAttribute("src").value_or(std::string());
  return QString::fromStdString(WithoutThumbnailPrefix(FileNameOf(PageAddressToPath(address))));
}

// Takes drops only on a ready page in edit mode; true makes eventFilter end the event. The picture
// under the pointer is known only when the script has answered, so FilesDropped is emitted later,
// with an empty name if there is none.
bool JHtmlView::TakeFileDrop(QEvent* event) {
  if (m_state != State::Ready || IsPreview())
    return false;
  return TakeFileDrag(event, [this](std::vector<std::string> files, QPoint at) {
    QStringList paths;
    for (const std::string& file : files)
      paths << QString::fromStdString(file);
    Request(QStringLiteral("slotAt"), {{QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()}},
            [this, paths](const QVariant& slot) {
              emit FilesDropped(paths, PictureNameAt(ToElementPath(slot.toMap().value(QStringLiteral("path")))));
            });
  });
}

// Passes on a path and not a node, because RunOperation flushes first and may replace the
// document; the node is then looked up in the new one. If m_remover is set, it does the whole job
// instead.
void JHtmlView::RemoveImagesAt(const ElementPath& image) {
  if (m_remover) {
    m_remover(image);
    return;
  }
  RunOperation([image](page::JHtmlPage& page, const page::PageSelection&) {
    if (page::Node* node = page::ElementAtPath(page.Doc(), image))
      page.RemoveImagesUnder(*node);
  });
}

} // namespace brimfold::ui
