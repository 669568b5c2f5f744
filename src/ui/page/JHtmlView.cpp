#include "page/JHtmlView.h"

#include "page/DomWriter.h"
#include "page/ImageSidecar.h"
#include "page/JEngineBridge.h"
#include "page/JEnginePage.h"
#include "page/PageFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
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

bool RoleHas(const QString& role, std::initializer_list<const char*> tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const char* t) { return role.contains(QLatin1String(t)); });
}

// Rendered sizes measured by the engine before a layout pass, by element path.
class MeasuredLayout : public page::LayoutProbe {
public:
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
  std::pair<int, int> Find(const page::Node& element) const {
    const auto it = m_sizes.find(PathOf(element));
    return it == m_sizes.end() ? std::pair<int, int>{0, 0} : it->second;
  }
  std::map<ElementPath, std::pair<int, int>> m_sizes;
};

bool IsTitleBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::string TrimTitleText(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  const auto nbspAt = [&](std::size_t i) { return i + 1 < text.size() && text[i] == '\xC2' && text[i + 1] == '\xA0'; };
  while (begin < end) {
    if (IsTitleBlank(text[begin]))
      ++begin;
    else if (nbspAt(begin))
      begin += 2;
    else
      break;
  }
  while (end > begin) {
    if (IsTitleBlank(text[end - 1]))
      --end;
    else if (end >= begin + 2 && nbspAt(end - 2))
      end -= 2;
    else
      break;
  }
  return text.substr(begin, end - begin);
}

// The title becomes the page's first text that is not blank; a single blank when there is none.
void SetTitleFromText(page::Document& doc) {
  std::string title = " ";
  for (page::Node* node = nullptr; const page::Node* element : doc.AllNodes()) {
    for (std::size_t i = 0; i < element->ChildCount() && title == " "; ++i) {
      node = element->Child(i);
      if (node->IsText() && !TrimTitleText(node->Data()).empty())
        title = TrimTitleText(node->Data());
    }
    if (title != " ")
      break;
  }
  page::Node* head = doc.Head();
  if (!head)
    return;
  std::vector<page::Node*> titles = doc.ElementsByTag("title");
  page::Node* element = titles.empty() ? head->AppendChild(page::Node::MakeElement("title")) : titles.front();
  while (element->ChildCount() > 0)
    element->Child(0)->Remove();
  element->AppendChild(page::Node::MakeText(title));
}

} // namespace

ElementPath ToElementPath(const QVariant& value) {
  ElementPath path;
  for (const QVariant& index : value.toList())
    path.push_back(index.toInt());
  return path;
}

QVariantList ToVariant(const ElementPath& path) {
  QVariantList list;
  for (int index : path)
    list.append(index);
  return list;
}

JHtmlView::JHtmlView(PageServices services, QWidget* parent)
    : QWebEngineView(parent), m_services(services), m_engine(new JEnginePage(this)),
      m_bridge(new JEngineBridge(this)), m_channel(new QWebChannel(this)), m_syncTimer(new QTimer(this)) {
  InitUiResources();
  setPage(m_engine);
  setContextMenuPolicy(Qt::NoContextMenu);
  // The page's own scripts never run: the editor works in its own script world.
  m_engine->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  m_engine->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  m_engine->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);

  m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
  m_engine->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
  m_engine->scripts().insert(ApplicationScript(QStringLiteral("qwebchannel"),
                                               ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")),
                                               QWebEngineScript::DocumentCreation));
  m_engine->scripts().insert(ApplicationScript(QStringLiteral("brimfold-editor"),
                                               ReadResource(QStringLiteral(":/brimfold/editor.js")),
                                               QWebEngineScript::DocumentReady));

  connect(m_engine, &QWebEnginePage::loadFinished, this, &JHtmlView::OnLoadFinished);
  connect(m_bridge, &JEngineBridge::Ready, this, &JHtmlView::OnReady);
  connect(m_bridge, &JEngineBridge::Replied, this, &JHtmlView::OnReplied);
  connect(m_bridge, &JEngineBridge::Guarded, this, &JHtmlView::OnGuard);
  connect(m_bridge, &JEngineBridge::StatesChanged, this, &JHtmlView::OnStates);
  connect(m_bridge, &JEngineBridge::ElementEvent, this, &JHtmlView::OnElementEvent);
  connect(m_bridge, &JEngineBridge::DeleteKeyReleased, this, &JHtmlView::DeleteKeyReleased);
  connect(m_bridge, &JEngineBridge::Edited, this, [this](int revision) {
    if (m_state != State::Ready || !m_page || revision <= m_engineRevision)
      return;
    m_engineRevision = revision;
    m_page->SetDirty(true);
    m_syncTimer->start();
    emit Edited();
  });
  // Typing is taken into the model after a pause.
  m_syncTimer->setSingleShot(true);
  m_syncTimer->setInterval(400);
  connect(m_syncTimer, &QTimer::timeout, this, [this] {
    if (m_state == State::Ready && m_engineRevision > m_syncedRevision)
      Flush({});
  });
}

JHtmlView::~JHtmlView() = default;

void JHtmlView::Navigate(const QUrl& url) {
  m_waiting.clear();
  m_engine->load(url);
}

void JHtmlView::LoadPage(const std::filesystem::path& path) {
  m_location = path;
  m_newLocation = true;
  m_restore.reset();
  if (m_firstLoad) {
    m_state = State::Blank;
    Navigate(QUrl(QStringLiteral("about:blank")));
    return;
  }
  m_state = State::Loading;
  Navigate(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

void JHtmlView::OnLoadFinished(bool ok) {
  if (m_state == State::Blank) {
    m_firstLoad = false;
    m_state = State::Loading;
    Navigate(QUrl::fromLocalFile(QString::fromStdString(m_location.string())));
    return;
  }
  if (!ok && m_state == State::Loading)
    qCWarning(lcPageEngine) << "the page did not load:" << QString::fromStdString(m_location.string());
}

void JHtmlView::OnReady(const QVariantMap& snapshot) {
  const QUrl url(snapshot.value(QStringLiteral("location")).toString());
  if (m_state != State::Loading || (url.scheme() != QLatin1String("file") && url.scheme() != QLatin1String("data")))
    return;
  page::Document doc = ParseEngineHtml(snapshot.value(QStringLiteral("html")).toString().toStdString());
  if (m_newLocation || !m_page)
    m_page.emplace(std::move(doc), m_location, m_services.images, m_services.settings, m_services.prompter,
                   m_services.progress);
  else
    m_page->Doc() = std::move(doc);
  m_engineRevision = m_syncedRevision = 0;
  m_scrollX = snapshot.value(QStringLiteral("scrollX")).toInt();
  m_scrollY = snapshot.value(QStringLiteral("scrollY")).toInt();
  m_selection = snapshot.value(QStringLiteral("selection")).toMap();
  m_state = State::Ready;

  ApplyDesignMode();
  if (m_restore) {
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
  if (m_newLocation) {
    m_newLocation = false;
    ReadImageSidecar();
  }
  emit DocumentComplete();
}

void JHtmlView::ApplyDesignMode() {
  Send({QStringLiteral("setDesignMode"), {{QStringLiteral("on"), !m_preview}}, {}});
}

void JHtmlView::Request(const QString& name, const QVariantMap& args, std::function<void(const QVariant&)> done) {
  Pending pending{name, args, std::move(done)};
  if (m_state == State::Ready)
    Send(std::move(pending));
  else
    m_queue.push_back(std::move(pending));
}

void JHtmlView::Send(Pending pending) {
  const int id = m_nextId++;
  if (pending.done)
    m_waiting.insert(id, std::move(pending.done));
  emit m_bridge->request(id, pending.name, pending.args);
}

void JHtmlView::OnReplied(int id, const QVariant& result) {
  auto done = m_waiting.take(id);
  if (done)
    done(result);
}

void JHtmlView::ApplySnapshot(const QVariantMap& snapshot) {
  if (!m_page)
    return;
  const int revision = snapshot.value(QStringLiteral("revision")).toInt();
  if (revision < m_syncedRevision)
    return;
  m_page->Doc() = ParseEngineHtml(snapshot.value(QStringLiteral("html")).toString().toStdString());
  m_syncedRevision = revision;
  if (revision > m_engineRevision) {
    m_engineRevision = revision;
    m_page->SetDirty(true);
  }
  m_scrollX = snapshot.value(QStringLiteral("scrollX")).toInt();
  m_scrollY = snapshot.value(QStringLiteral("scrollY")).toInt();
  m_selection = snapshot.value(QStringLiteral("selection")).toMap();
}

void JHtmlView::Flush(std::function<void()> then) {
  Request(QStringLiteral("snapshot"), {}, [this, then = std::move(then)](const QVariant& result) {
    ApplySnapshot(result.toMap());
    if (then)
      then();
  });
}

void JHtmlView::RunOperation(std::function<void(page::JHtmlPage&, const page::PageSelection&)> op) {
  Flush([this, op = std::move(op)] {
    if (!m_page)
      return;
    op(*m_page, CurrentSelection());
    ShowModel();
  });
}

void JHtmlView::ShowModel() {
  QVariantMap restore{{QStringLiteral("scrollX"), m_scrollX},
                      {QStringLiteral("scrollY"), m_scrollY},
                      {QStringLiteral("selection"), m_selection}};
  if (std::optional<page::ViewRequest> request = m_page ? m_page->TakeViewRequest() : std::nullopt) {
    restore.remove(QStringLiteral("selection"));
    restore.insert(QStringLiteral("request"),
                   QVariantMap{{QStringLiteral("name"), QString::fromStdString(request->imageName)},
                               {QStringLiteral("scroll"), request->scroll},
                               {QStringLiteral("select"), request->select}});
  }
  ShowModelKeeping(std::move(restore));
}

void JHtmlView::ShowModelKeeping(QVariantMap restore) {
  if (!m_page)
    return;
  m_restore = std::move(restore);
  m_state = State::Loading;
  m_waiting.clear();
  m_engine->setHtml(QString::fromStdString(page::Serialize(m_page->Doc())),
                    QUrl::fromLocalFile(QString::fromStdString(m_location.string())));
}

bool JHtmlView::IsPageDirty() const { return m_page && m_page->IsDirty(); }

void JHtmlView::SetPageDirty(bool dirty) {
  if (m_page)
    m_page->SetDirty(dirty);
}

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

bool JHtmlView::SavePage(const std::filesystem::path& path) {
  if (!m_page)
    return false;
  page::Document& doc = m_page->Doc();
  const std::string before = page::Serialize(doc);
  m_page->Relink("./" + path.stem().string());
  SetTitleFromText(doc);
  if (!page::WritePageFile(doc, path, m_services.prompter))
    return false;
  std::vector<page::SidecarLine> lines;
  for (const auto& [name, record] : m_services.images.Images())
    lines.push_back({name,
                     record.sourcePath,
                     {static_cast<double>(record.capFactor), static_cast<double>(record.sizeFactor)},
                     {static_cast<int>(record.quality), record.rotation, record.brightness,
                      static_cast<int>(record.outWidth), static_cast<int>(record.outHeight)}});
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
  page::WriteImageSidecar(page::SidecarPath(path), lines);
  m_page->SetDirty(false);
  // The engine must show what was saved, or the next edit would bring the old addresses back.
  if (page::Serialize(doc) != before)
    ShowModel();
  return true;
}

std::string JHtmlView::GetDocumentHtml() const {
  const page::Node* root = m_page ? m_page->Doc().DocumentElement() : nullptr;
  return root ? page::OuterHtml(*root) : std::string();
}

page::PageSelection JHtmlView::CurrentSelection() const {
  page::PageSelection selection;
  if (!m_page)
    return selection;
  const page::Document& doc = m_page->Doc();
  const QString kind = m_selection.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("control")) {
    selection.kind = page::PageSelection::Kind::Control;
    for (const QVariant& item : m_selection.value(QStringLiteral("controls")).toList())
      if (page::Node* node = ElementAt(doc, ToElementPath(item.toMap().value(QStringLiteral("path")))))
        selection.controls.push_back(node);
    return selection;
  }
  selection.kind = kind == QLatin1String("text") ? page::PageSelection::Kind::Text : page::PageSelection::Kind::Caret;
  if (kind == QLatin1String("caret") || kind == QLatin1String("text")) {
    selection.parent = ElementAt(doc, ToElementPath(m_selection.value(QStringLiteral("parent"))));
    selection.index = static_cast<std::size_t>(std::max(0, m_selection.value(QStringLiteral("index")).toInt()));
  }
  return selection;
}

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
    static const QRegularExpression marks(QStringLiteral("bfid=\"(FX|PH|UI|TL)\"|BFLD_"),
                                          QRegularExpression::CaseInsensitiveOption);
    return !marks.match(m_selection.value(QStringLiteral("html")).toString()).hasMatch();
  }
  return true;
}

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

JHtmlView::CommandState JHtmlView::QueryCommand(const QString& command) const {
  const QVariantMap state = m_states.value(command).toMap();
  return {state.value(QStringLiteral("enabled")).toBool(), state.value(QStringLiteral("latched")).toBool()};
}

void JHtmlView::LayoutPass(int flag, std::function<void()> then) {
  Flush([this, flag, then = std::move(then)] {
    Request(QStringLiteral("measure"), {}, [this, flag, then](const QVariant& sizes) {
      if (!m_page)
        return;
      MeasuredLayout probe(sizes);
      m_page->LayoutPass(flag, &probe);
      ShowModel();
      if (then)
        then();
    });
  });
}

void JHtmlView::OnStates(const QVariantMap& states) {
  m_states = states;
  if (states.contains(QStringLiteral("selection")))
    m_selection = states.value(QStringLiteral("selection")).toMap();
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

void JHtmlView::OnGuard(const QVariantMap& guard) {
  const QString kind = guard.value(QStringLiteral("kind")).toString();
  const ElementPath image = ToElementPath(guard.value(QStringLiteral("image")));
  if (kind == QLatin1String("fixed")) {
    m_services.prompter.Message(kFixedElements, MessageIcon::Error);
  } else if (kind == QLatin1String("remove")) {
    RemoveImagesAt(image);
  } else if (kind == QLatin1String("image")) {
    if (m_services.prompter.Ask(kDeleteImage, AskButtons::YesNo) == Answer::Yes)
      RemoveImagesAt(image);
  } else if (kind == QLatin1String("table")) {
    if (m_services.prompter.Ask(kDeleteTable, AskButtons::YesNo) != Answer::Yes)
      Request(QStringLiteral("cancelResume"));
    else if (guard.value(QStringLiteral("fixed")).toBool())
      RemoveImagesAt(image);
    else
      Request(QStringLiteral("resume"));
  }
}

void JHtmlView::RemoveImagesAt(const ElementPath& image) {
  RunOperation([image](page::JHtmlPage& page, const page::PageSelection&) {
    if (page::Node* node = ElementAt(page.Doc(), image))
      page.RemoveImagesUnder(*node);
  });
}

void JHtmlView::ReadImageSidecar() {
  const std::filesystem::path sidecar = page::SidecarPath(m_location);
  std::error_code error;
  if (!std::filesystem::exists(sidecar, error))
    return;
  const std::optional<std::vector<page::SidecarLine>> lines = page::ReadImageSidecar(sidecar);
  const std::filesystem::path folder = m_page->ImageFolderPath();
  const bool complete = lines && std::all_of(lines->begin(), lines->end(), [&](const page::SidecarLine& line) {
                          return std::filesystem::exists(folder / line.fileName, error);
                        });
  if (!complete) {
    ReprocessImages();
    return;
  }
  for (const page::SidecarLine& line : *lines) {
    ImageRecord record;
    record.sourcePath = line.path;
    record.capFactor = static_cast<float>(line.factors[0]);
    record.sizeFactor = static_cast<float>(line.factors[1]);
    record.quality = static_cast<std::uint32_t>(std::max(0, line.numbers[0]));
    record.rotation = line.numbers[1];
    record.brightness = line.numbers[2];
    record.outWidth = static_cast<std::uint32_t>(std::max(0, line.numbers[3]));
    record.outHeight = static_cast<std::uint32_t>(std::max(0, line.numbers[4]));
    m_services.images.SetRecord(line.fileName, std::move(record));
  }
}

void JHtmlView::ReprocessImages() {
  std::vector<std::string> files;
  if (!m_page->CollectImageFiles(page::ImageSelection::UserOnly, files))
    return;
  const bool thumbnails = m_page->IsThumbnailMode();
  const std::string folder = m_page->ImageFolderPath().string();
  for (const std::string& file : files) {
    std::filesystem::path path(file);
    if (path.is_relative())
      path = m_location.parent_path() / path;
    if (path.filename().string().starts_with(kThumbnailPrefix))
      continue;
    std::string source = path.lexically_normal().string();
    m_services.images.AddImage(source, folder, thumbnails);
  }
}

} // namespace brimfold::ui
