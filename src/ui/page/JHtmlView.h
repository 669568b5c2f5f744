#pragma once

#include "app/Prompter.h"
#include "app/Settings.h"
#include "images/ImageManager.h"
#include "page/ElementPath.h"
#include "page/HtmlPage.h"
#include "tools/Progress.h"

#include <QHash>
#include <QVariantMap>
#include <QWebEngineView>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QTimer;
class QWebChannel;

namespace brimfold::ui {

class JEngineBridge;
class JEnginePage;

// What the page view needs from the rest of the program.
struct PageServices {
  JImageManager& images;
  const JSettings& settings;
  Prompter& prompter;
  Progress& progress;
};

// The page the user edits: the engine shows and edits it, the core page model
// holds its truth between operations. Edits flow back into the model (after a
// pause, and always before an operation); operations run on the model, and the
// view then shows the model again with the scroll position and selection kept.
//
// The view is a small state machine: while a page loads, requests to the engine
// wait and run once the editor script reports the page ready. Answers from the
// engine come through callbacks; nothing waits for the engine.
class JHtmlView : public QWebEngineView {
  Q_OBJECT
public:
  JHtmlView(PageServices services, QWidget* parent = nullptr);
  ~JHtmlView() override;

  // Loading. The very first page is loaded through "about:blank".
  void LoadPage(const std::filesystem::path& path);
  // The page file shown (also while it loads); empty before the first load.
  const std::filesystem::path& Location() const { return m_location; }
  bool IsLoading() const { return m_state != State::Ready; }

  // Edit and preview mode.
  void EnterPreview();
  void EnterEdit();
  bool IsPreview() const { return m_preview; }

  // The page model; null until a page has loaded.
  page::JHtmlPage* Page() { return m_page ? &*m_page : nullptr; }
  bool IsPageDirty() const;
  void SetPageDirty(bool dirty);

  // Brings the model up to date with the engine, then calls `then`.
  void Flush(std::function<void()> then);
  // Flushes, runs `op` on the model with the current selection, then shows the
  // model: scroll position and selection are kept unless the operation asked for
  // an image to be shown.
  void RunOperation(std::function<void(page::JHtmlPage&, const page::PageSelection&)> op);
  // Shows the model again (after an operation made on it directly).
  void ShowModel();

  // Saves the model (call after Flush): relinks it to the file's own image
  // folder, sets the title, writes the file and its image sidecar.
  bool SavePage(const std::filesystem::path& path);
  std::string GetDocumentHtml() const;

  // The selection as last reported by the engine.
  bool IsSelectionFree() const;
  bool GetSelectedImage(std::string& address, bool includePlaceholders) const;
  page::PageSelection CurrentSelection() const;
  int GetScrollTop() const { return m_scrollY; }
  void SetScrollTop(int top);

  // Engine editing commands (execCommand names) and their states.
  struct CommandState {
    bool enabled = false;
    bool latched = false;
  };
  void ExecCommand(const QString& command, const QVariant& value = {});
  CommandState QueryCommand(const QString& command) const;

  // The layout pass with the engine's rendered table and cell sizes.
  void LayoutPass(int flag, std::function<void()> then = {});

  // Sends a request to the editor script; the reply comes to `done`. Used by
  // the view itself and by tests that drive the engine.
  void Request(const QString& name, const QVariantMap& args = {},
               std::function<void(const QVariant&)> done = {});

signals:
  // A page (or the model shown again) has loaded and the model matches it.
  void DocumentComplete();
  // The engine's command states or selection changed.
  void CommandStateChanged();
  // The user changed the page in the engine.
  void Edited();
  // Releasing the Delete key: the download estimate may have changed.
  void DeleteKeyReleased();
  void ElementDoubleClicked(const brimfold::ui::ElementPath& path);
  void ElementDragStarted(const brimfold::ui::ElementPath& path);
  void ElementResizeEnded(const brimfold::ui::ElementPath& path, int width, int height);

private:
  enum class State { Blank, Loading, Ready };
  struct Pending {
    QString name;
    QVariantMap args;
    std::function<void(const QVariant&)> done;
  };

  void Navigate(const QUrl& url);
  void OnLoadFinished(bool ok);
  void OnReady(const QVariantMap& snapshot);
  void OnReplied(int id, const QVariant& result);
  void OnGuard(const QVariantMap& guard);
  void OnStates(const QVariantMap& states);
  void OnElementEvent(const QString& kind, const QVariantMap& args);
  void ApplySnapshot(const QVariantMap& snapshot);
  void Send(Pending pending);
  void ApplyDesignMode();
  void ReadImageSidecar();
  void ReprocessImages();
  void RemoveImagesAt(const ElementPath& image);
  void ShowModelKeeping(QVariantMap restore);

  PageServices m_services;
  JEnginePage* m_engine;
  JEngineBridge* m_bridge;
  QWebChannel* m_channel;
  QTimer* m_syncTimer;

  State m_state = State::Blank;
  bool m_firstLoad = true;
  bool m_preview = false;
  bool m_newLocation = true;
  std::filesystem::path m_location;
  std::optional<page::JHtmlPage> m_page;
  int m_engineRevision = 0;
  int m_syncedRevision = 0;
  int m_scrollX = 0;
  int m_scrollY = 0;
  QVariantMap m_selection;
  QVariantMap m_states;
  std::optional<QVariantMap> m_restore;
  std::deque<Pending> m_queue;
  QHash<int, std::function<void(const QVariant&)>> m_waiting;
  int m_nextId = 1;
};

ElementPath ToElementPath(const QVariant& value);
QVariantList ToVariant(const ElementPath& path);

} // namespace brimfold::ui
