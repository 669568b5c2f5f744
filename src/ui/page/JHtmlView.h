#pragma once

#include "document/CorePageHost.h"
#include "document/PageHost.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/EngineHtml.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"
#include "DialogPlacement.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <QPointer>
#include <QWebEngineView>

#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QTimer;
class QWebChannel;
class QWebEngineLoadingInfo;

namespace brimfold::ui {

class JEngineBridge;
class JEnginePage;
class PageScheme;

// What the page view needs from the rest of the program.
struct PageServices {
  JImageManager& images;
  const JSettings& settings;
  Prompter& prompter;
  Progress& progress;
};

// The page the user edits: the engine shows and edits it, the core page model
// holds its truth for every operation. The engine sends the page's text with
// every edit; the view parses it after a pause, or at once when the model is
// needed, so the model is current whenever anyone reads it. Operations run on
// the model, and the view then shows the model again with the scroll position
// and selection kept.
//
// The view is a small state machine: while a page loads, requests to the engine
// wait and run once the editor script reports the page ready. Answers from the
// engine come through callbacks; nothing waits for the engine.
class JHtmlView : public QWebEngineView, public PageHost {
  Q_OBJECT
public:
  JHtmlView(PageServices services, QWidget* parent = nullptr);
  ~JHtmlView() override;

  // Called after every completed load (the document's OnPageLoaded).
  void SetLoadedHandler(std::function<void()> handler) { m_onLoaded = std::move(handler); }
  bool IsLoading() const { return m_state != State::Ready; }
  // The shown page as a plain path.
  std::filesystem::path PagePath() const;

  // The page model, brought up to date with the engine; null until a page has loaded.
  page::JHtmlPage* Page();

  // PageHost.
  bool HasWindow() const override { return true; }
  bool IsDirty() const override;
  [[nodiscard]] bool SavePage(const std::string& path) override;
  // The very first page is loaded through "about:blank".
  void LoadPage(const std::string& path) override;
  // Takes the copy as the page without loading it when the engine shows its very text.
  void ShowCopy(const std::string& path) override;
  bool ShowsFrom(const std::string& folder) const override;
  std::string Location() const override { return m_model.Location(); }
  bool CollectImageFiles(page::ImageSelection which, std::vector<std::string>& files) const override;
  bool IsThumbnailMode() const override;
  int GetScrollTop() const override { return m_scrollY; }
  void SetScrollTop(int top) override;
  std::optional<std::string> GetSelectedImage() const override;
  void SelectImageByName(const std::string& name) override;
  void GetBodyColors(std::string& color, std::string& background) const override;
  void EnterPreview() override;
  void EnterEdit() override;
  bool IsPreview() const override { return m_preview; }
  std::vector<std::string> ImageList() const override;
  bool RunPageStep(const std::filesystem::path& imageFolder, const PageStep& step) override;
  // A look at the model that changes nothing: the page is not shown again.
  bool InspectPage(const PageLook& look) const override;
  void TakeEditsThen(std::function<void()> then) override { Flush(std::move(then)); }

  void SetPageDirty(bool dirty);
  // Asks the engine for its current state, takes it into the model, then calls `then`.
  // `then` runs also when the page is replaced meanwhile (on the page then shown).
  void Flush(std::function<void()> then);
  // Takes the engine's latest edits, runs `op` on the model with the current
  // selection, then shows the model: scroll position and selection are kept unless
  // the operation asked for an image to be shown.
  void RunOperation(std::function<void(page::JHtmlPage&, const page::PageSelection&)> op);
  // Shows the model again (after an operation made on it directly): the engine
  // loads the model's text by address, keeping scroll position and selection. The
  // load starts when control returns to the event loop, so all the changes of one
  // command are shown by one load; meanwhile the view counts as loading.
  void ShowModel();
  std::string GetDocumentHtml() const;

  // The selection as last reported by the engine.
  bool IsSelectionFree() const;
  bool GetSelectedImage(std::string& address, bool includePlaceholders) const;
  page::PageSelection CurrentSelection() const;

  // Engine editing commands (execCommand names) and their states.
  struct CommandState {
    bool enabled = false;
    bool latched = false;
  };
  void ExecCommand(const QString& command, const QVariant& value = {});
  CommandState QueryCommand(const QString& command) const;

  // Text formatting through the engine. SetFontSize takes the size list's
  // index 0 to 6, which stands for the HTML font size index + 1.
  void SetFontName(const QString& face);
  void SetFontSize(int index);
  // The font at the caret as last reported: the installed family the engine
  // draws with and the HTML size (0 for a size no HTML size gives); a
  // selection mixing families or sizes reports them as mixed.
  struct FontState {
    QString face;
    int size = 0;
    bool faceMixed = false;
    bool sizeMixed = false;
  };
  FontState CurrentFont() const;
  // The engine's block formats without its list formats, asked for once per
  // view; later calls answer from that first list.
  void GetBlockFormats(std::function<void(const QStringList&)> done);
  QString CurrentBlockFormat() const;
  void SetBlockFormat(const QString& name);
  bool IsDefinitionTerm() const;
  // "Definition Term" becomes "Normal"; any other format becomes "Definition Term".
  void ToggleDefinitionTerm();
  // The document counts as changed.
  void SetDirty() { SetPageDirty(true); }

  // The layout pass with the engine's rendered table and cell sizes.
  void LayoutPass(page::LayoutPassMode mode, std::function<void()> then = {});
  // Runs `job` on the current model with the selection and the engine's rendered
  // sizes; the model is not shown again (the job's caller decides). The page is
  // null when none has loaded.
  void WithMeasuredPage(
      std::function<void(page::JHtmlPage*, const page::PageSelection&, page::LayoutProbe&)> job);

  // Takes over removing the pictures under an element when the key guard allows
  // it (the document's undoable operation); without one the view removes them itself.
  void SetImageRemover(std::function<void(const ElementPath&)> remover) { m_remover = std::move(remover); }

  // Where the picture named `image` (as on the page), or the selected text when `image` is
  // empty, shows on the screen, scrolled into sight; null when the page shows none. When it
  // lies under `clearOf` (a window in front, in screen coordinates), the page first scrolls
  // it, as far as it can, into the part of the view that window leaves free above or below.
  void LocateOnScreen(const QString& image, const std::optional<QRect>& clearOf,
                      std::function<void(std::optional<TargetOnScreen>)> done);

  // Sends a request to the editor script; the reply comes to `done`. Used by
  // the view itself and by tests that drive the engine.
  void Request(const QString& name, const QVariantMap& args = {},
               std::function<void(const QVariant&)> done = {});

signals:
  // A page (or the model shown again) has loaded and the model matches it.
  void DocumentComplete();
  // The engine has shown the page it loads with its first content (the first
  // contentful paint): what a user sees of it is on the screen.
  void Painted();
  // The engine's command states or selection changed.
  void CommandStateChanged();
  // The user changed the page in the engine.
  void Edited();
  // Releasing the Delete or Backspace key: the download estimate may have changed.
  void DeleteKeyReleased();
  void ElementDoubleClicked(const brimfold::ui::ElementPath& path);
  void ElementDragStarted(const brimfold::ui::ElementPath& path);
  void ElementResizeEnded(const brimfold::ui::ElementPath& path, int width, int height);
  // The undo or redo keys were pressed in the page.
  void UndoRequested(bool redo);
  // Files were dropped on the page; `onto` names the picture (as on the page,
  // without the thumbnail prefix) under the drop point, if one was.
  void FilesDropped(const QStringList& files, const QString& onto);
  // A picture or picture files were pasted; `onto` names the selected picture, if one was.
  void PicturePasted(const QString& onto);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class State { Blank, Loading, Ready };
  struct Pending {
    QString name;
    QVariantMap args;
    std::function<void(const QVariant&)> done;
  };

  // Starts a new load of `url`, numbered in its address; every message of an earlier load is dropped from now on.
  void Navigate(QUrl url);
  // A new load number: messages of the page being left are dropped, requests wait for the next page.
  void BeginLoad();
  void StartShowing();
  // Starts the next navigation once the engine has ended the one it has.
  void LoadNext();
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  // Input to the engine's widget is watched, so requests can be ordered after it.
  void WatchInput(QWidget* widget);
  // Sends the barrier key through the engine's input queue, behind the user's input.
  void SendBarrier();
  void OnReady(const QVariantMap& snapshot);
  void OnReplied(int id, const QVariant& result);
  void OnEdited(const QVariantMap& snapshot);
  void OnGuard(const QVariantMap& guard);
  void OnStates(const QVariantMap& states);
  void OnElementEvent(const QString& kind, const QVariantMap& args);
  void ApplySnapshot(const QVariantMap& snapshot);
  // Parses the engine's last text into the model when it is newer.
  void EnsureModel() const;
  void Send(Pending pending);
  void ApplyDesignMode();
  void RemoveImagesAt(const ElementPath& image);
  // The name of the user picture at `image` (a slot's path), empty for a placeholder or none.
  QString PictureNameAt(const ElementPath& image);
  // Files dragged from a file manager onto the engine's widget are the program's to
  // place, not the engine's: takes such a drag's events (true) and reports the drop.
  bool TakeFileDrop(QEvent* event);
  void Completed();
  bool HoldsKeyboard(const QWidget* widget) const;
  // Follows where the keyboard goes (QApplication::focusChanged).
  void FollowKeyboard(QWidget* now);
  // Gives the page its window's keyboard again when the page had it.
  void KeepKeyboard();
  void WatchEngineWidget();
  // Requests whose page went away before it answered go to the next page.
  void RequeueWaiting();
  // Answers every queued request with nothing (no page will answer it).
  void FailQueued();

  PageServices m_services;
  JEnginePage* m_engine;
  PageScheme& m_scheme;
  // This view's host name under the page scheme.
  QString m_schemeHost;
  JEngineBridge* m_bridge;
  QWebChannel* m_channel;
  QTimer* m_syncTimer;
  // The page model with its file, sidecar and save rules.
  mutable CorePageHost m_model;
  std::function<void()> m_onLoaded;
  std::function<void(const ElementPath&)> m_remover;

  State m_state = State::Blank;
  bool m_firstLoad = true;
  bool m_preview = false;
  // Whether the page has its window's keyboard (a dialog in front keeps it so).
  bool m_keyboardInPage = false;
  // The engine's widget (the focus proxy) watched for its replacement.
  QPointer<QWidget> m_engineWidget;
  std::string m_pendingPath;
  int m_engineRevision = 0;
  int m_syncedRevision = 0;
  mutable std::optional<QVariantMap> m_unparsed;
  int m_scrollX = 0;
  int m_scrollY = 0;
  QVariantMap m_selection;
  QVariantMap m_states;
  std::optional<QStringList> m_blockFormats;
  std::optional<QVariantMap> m_restore;
  std::deque<Pending> m_queue;
  // Requests sent and waiting for their answer, by id (in the order sent).
  std::map<int, Pending> m_waiting;
  int m_nextId = 1;
  // The number of the load the view started last, whose messages count.
  int m_load = 0;
  // Barriers sent to the current load, and whether input reached the engine since the last one.
  int m_barriers = 0;
  bool m_inputSinceBarrier = false;
  bool m_sendingBarrier = false;
  // A showing of the model waits for the event loop.
  bool m_showQueued = false;
  // The navigation the engine has and has not ended yet, and the one to start after
  // it (an empty address: the model, published when it starts).
  std::optional<QUrl> m_engineLoad;
  std::optional<QUrl> m_next;
  // The file (or model's page) the engine was last told to load: it reads pictures beside it.
  std::string m_shownFrom;
  QSet<QObject*> m_watched;
};

ElementPath ToElementPath(const QVariant& value);
QVariantList ToVariant(const ElementPath& path);

} // namespace brimfold::ui
