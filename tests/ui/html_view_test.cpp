// The page view with the real engine, offscreen: loading, the bridge, edits
// flowing into the model, operations, and the key guard.
#include "document/DocManager.h"
#include "document/FileDialogHost.h"
#include "document/ShowloomDoc.h"
#include "images/PageElementHandlers.h"
#include "page/DomWriter.h"
#include "page/JHtmlView.h"

#include "EngineRequests.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QSignalSpy>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace brimfold {

namespace {

using test::Ask;
using test::Clicks;
using test::RunScript;
using test::SelectedText;
using test::WordPoint;

// Answers each request for a file name with nothing, as a user who cancels would, so the document
// manager in the double click test can be built without a window that would wait for input.
class NoFileDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// The tests find elements here by their order under a tag, so adding or moving one changes what
// they act on. The paragraphs are first, before, link and last. The tables are the one with
// one.jpg, the one with two.jpg and the plain one. The cell at index 1 holds the caption. The tall
// block at the end gives the page enough height to scroll to 900.
constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Test page</title></head>
<body>
<p id="first">Hello <b>bold</b> world</p>
<table BFID="FX" BFSQ="GENERIC_1" width="300"><tr><td BFW="270"><img BFID="UI" src="./page/one.jpg" width="20" height="20"></td></tr>
<tr><td>Caption one</td></tr></table>
<table BFID="FX" BFSQ="GENERIC_1"><tr><td><p id="before">Before <b>word</b><img BFID="UI" src="./page/two.jpg" width="20" height="20"> after</p></td></tr></table>
<p id="link"><A BFID="TL" href="./page/x.htm"><img BFID="UI" src="./page/bfth_x.jpg" width="10" height="10"></A>tail</p>
<table id="plain"><tr><td>no slots</td></tr></table>
<p id="last">End</p>
<div style="height:3000px">tall</div>
</body></html>
)";

// Holds back the engine's requests for the view's shown models until released, so the
// page the view is leaving stays in the engine, still able to send its messages.
class HeldShowings : public QWebEngineUrlSchemeHandler {
public:
  // A profile keeps one handler for a scheme, so the present one has to be removed before this one
  // can take its place. The lookup returns a const pointer, hence the cast: the handler must be
  // called and installed again later.
  explicit HeldShowings(QWebEngineProfile& profile)
      : m_profile(profile),
        m_real(const_cast<QWebEngineUrlSchemeHandler*>(profile.urlSchemeHandler(kScheme))) {
    m_profile.removeUrlSchemeHandler(m_real);
    m_profile.installUrlSchemeHandler(kScheme, this);
  }
  // Passes on what is still held before the handlers are swapped back, so no request is left
  // without an answer when a test ends early. The object has to go before the profile does, which
  // holds when it is declared after the fixture.
  ~HeldShowings() override {
    Release();
    m_profile.removeUrlSchemeHandler(this);
    m_profile.installUrlSchemeHandler(kScheme, m_real);
  }
  // While holding, the job is kept and not answered, and the engine goes on waiting for its page.
  // After the release each request goes straight to the real handler.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (m_holding)
      m_held.emplace_back(job);
    else
      m_real->requestStarted(job);
  }
  // Counts the requests taken in, including one the engine has dropped since, because its emptied
  // pointer stays in the list.
  std::size_t Held() const { return m_held.size(); }
  // The flag is cleared first, so a request that comes in during the loop is passed on and not
  // stored. The list is emptied before it is walked, so the second call, from the destructor,
  // finds nothing to do.
  void Release() {
    m_holding = false;
    for (QPointer<QWebEngineUrlRequestJob>& job : std::exchange(m_held, {}))
      if (job)
        m_real->requestStarted(job);
  }

private:
  // Has to be the scheme under which the view shows its model, or no request would arrive here to
  // be held.
  static constexpr const char* kScheme = "brimfold-page";
  QWebEngineProfile& m_profile;
  // Borrowed from the profile and not deleted here; the destructor installs it again.
  QWebEngineUrlSchemeHandler* m_real;
  bool m_holding = true;
  // The engine owns the jobs and can delete one when its request is given up. The guarded pointer
  // then turns null and Release passes over it.
  std::vector<QPointer<QWebEngineUrlRequestJob>> m_held;
};

// Told by a script in the page that its messages before this one went out.
class ChannelProbe : public QObject {
  Q_OBJECT
public slots:
  // A public slot, because the web channel lets page scripts call those. It turns the call into a
  // signal that a QSignalSpy can wait for.
  void sent() { emit Sent(); }
signals:
  void Sent();
};

} // namespace

// Each private slot is one test, run by Qt Test with a fixture of its own. The engine works in its
// own time, so the usual pattern is to take an element from the model, turn it into a path, place
// the caret in the engine by that path, send real key or mouse events, and then poll or wait for a
// signal before checking the model, the engine's page or the messages shown.
class HtmlViewTest : public QObject {
  Q_OBJECT

  struct Fixture {
    // Members are destroyed in reverse order, so the view goes first, before the services it was
    // built with and before the environment that holds its page.
    test::TestEnvironment env;
    JSettings settings;
    JImageManager images;
    // The script field holds the answers to give, and shown collects the messages in the order
    // they came.
    test::RecordingPrompter prompter;
    test::RecordingProgress progress;
    // This is work/page.htm below the test root, so the pictures the page names as ./page/ belong
    // in work/page.
    std::filesystem::path file;
    std::unique_ptr<ui::JHtmlView> view;

    // With fromFile set, html is the path of a file whose content becomes the page; otherwise it
    // is the markup itself. The content is written to the test's own folder either way, so the
    // source file is not the one being edited. The constructor returns after the page is loaded
    // and the window is active. A timeout gives a warning here, and the checks in the test have to
    // show the failure.
    explicit Fixture(const std::string& html = kPage, bool fromFile = false) {
      env.UseBuiltInstall();
      file = env.Root() / "work" / "page.htm";
      test::TestEnvironment::WriteFile(file, fromFile ? test::TestEnvironment::ReadFile(html) : html);
      view = std::make_unique<ui::JHtmlView>(ui::PageServices{images, settings, prompter, progress});
      view->resize(800, 600);
      view->show();
      // Connected before the load starts, so the signal cannot come before anyone listens.
      QSignalSpy complete(view.get(), &ui::JHtmlView::DocumentComplete);
      view->LoadPage(file.string());
      if (!complete.wait(30000))
        qWarning() << "page did not load";
      // The tests send real keys, and the engine handles them as typing when its window is active
      // and the view has the focus.
      view->activateWindow();
      view->setFocus();
      if (!QTest::qWaitForWindowActive(view.get()))
        qWarning() << "window not active";
    }
    // Reloads after an operation and waits for it.
    bool WaitReload(const std::function<void()>& start) {
      // The wait counts signals that arrive after it begins, so start must return before the load
      // completes. A load that finished inside start would end in a timeout and false.
      QSignalSpy complete(view.get(), &ui::JHtmlView::DocumentComplete);
      start();
      return complete.wait(20000);
    }
    std::string Html() const { return view->GetDocumentHtml(); }
    // Sends the key to the focus proxy, the widget through which the engine takes its input, and
    // not to the view around it. The call may return before the page has reacted, so the caller
    // has to wait for the result.
    void Key(Qt::Key key) { QTest::keyClick(view->focusProxy(), key); }
  };

private slots:
  // Checks both sides of a load: the engine's page can be edited, and the model holds the page
  // without counting the load as a change.
  void loadsThePageEditableIntoTheModel() {
    Fixture f;
    QVERIFY(f.view->Page());
    QVERIFY(!f.view->IsLoading());
    // The answer comes from the application world, where scripts are kept apart from the page's
    // own but see the same document.
    QCOMPARE(RunScript(*f.view, QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld).toString(),
             QStringLiteral("on"));
    // The engine lower-cases attribute names; the model keeps the page format's spelling.
    QVERIFY(f.Html().find("BFID=\"FX\"") != std::string::npos);
    QVERIFY(!f.view->IsDirty());
  }

  // The engine's word that it painted a page is taken by the screenshot and the start-up
  // clock: at that moment the page is on the screen, and every load says it again.
  void paintedMeansThePageIsOnTheScreen() {
    // The first page loaded in the loop has this same colour and the second has another, so in the
    // second round a picture still showing the former page would fail the comparison.
    Fixture f("<!DOCTYPE html><html><body style=\"margin:0\"><div style=\"width:400px;height:300px;"
              "background:#c00020\">Red</div></body></html>");
    for (const char* colour : {"#c00020", "#1040d0"}) {
      // Adding 1 to the pointer skips the leading #, so the first file is page-c00020.htm.
      const std::filesystem::path next = f.env.Root() / "work" / (std::string("page-") + (colour + 1) + ".htm");
      test::TestEnvironment::WriteFile(next, std::string("<!DOCTYPE html><html><body style=\"margin:0\"><div ") +
                                                 "style=\"width:400px;height:300px;background:" + colour +
                                                 "\">Block</div></body></html>");
      // A new spy for each round, connected before the load, so a signal from the round before
      // cannot satisfy this wait.
      QSignalSpy painted(f.view.get(), &ui::JHtmlView::Painted);
      f.view->LoadPage(next.string());
      QVERIFY(painted.wait(30000));
      const QImage shown = f.view->grab().toImage();
      // The point is the middle of the 400 by 300 block, which starts at the corner because the
      // margin is 0. QColor gives its name in lower case, so the colours in the list must be
      // written that way too.
      QCOMPARE(shown.pixelColor(200, 150).name(), QString::fromLatin1(colour));
    }
  }

  // A path is how the tests and the view name an element to the engine, so both trees must be
  // numbered alike. Each element of the model is turned into a path and looked up on both sides:
  // the model must return the same node, the engine an element of the same tag name.
  void pathsFindTheSameElementOnBothSides() {
    Fixture f;
    int checked = 0;
    for (const page::Node* element : f.view->Page()->Doc().AllElements()) {
      const ui::ElementPath path = ui::PathOf(*element);
      QCOMPARE(page::ElementAtPath(f.view->Page()->Doc(), path), element);
      QCOMPARE(Ask(*f.view, QStringLiteral("elementAt"), {{QStringLiteral("path"), ui::ToVariant(path)}}).toString(),
               QString::fromStdString(element->TagName()));
      ++checked;
    }
    // Keeps the test from passing on an empty or badly parsed page, where the loop would check
    // little or nothing. The test page has well over twenty elements.
    QVERIFY(checked > 20);
    // A step past the existing children gives null and not the nearest element.
    QVERIFY(!page::ElementAtPath(f.view->Page()->Doc(), {1, 99}));
  }

  void pageScriptsCannotReachTheBridge() {
    Fixture f;
    // The typeof operator gives a string even for a name that does not exist, so a script that ran
    // would return text. The invalid result means nothing was run in the page's own world.
    QCOMPARE(RunScript(*f.view, QStringLiteral("typeof qt + typeof QWebChannel"), QWebEngineScript::MainWorld),
             QVariant());
    // The other half of the check: the channel's object is present in the application world, where
    // the editor talks to the view.
    QCOMPARE(RunScript(*f.view, QStringLiteral("typeof qt"), QWebEngineScript::ApplicationWorld).toString(),
             QStringLiteral("object"));
  }

  void typingReachesTheModel() {
    Fixture f;
    // The node belongs to the model, so its path is worked out before the typing changes the page.
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*last))}, {QStringLiteral("index"), 0}})
                .toBool());
    // Typed before the first character of End, so the paragraph should read TypedEnd.
    QTest::keyClicks(f.view->focusProxy(), QStringLiteral("Typed"));
    // An edit reaches the model some time after the keys, so both the flag and the text are
    // polled.
    QTRY_VERIFY(f.view->IsDirty());
    QTRY_VERIFY_WITH_TIMEOUT(f.Html().find("TypedEnd") != std::string::npos, 5000);
  }

  // Follows one operation round: the selection is read from the engine, the function changes the
  // model, and the engine loads the changed model with scroll and caret put back.
  void anOperationShowsTheModelKeepingScrollAndCaret() {
    Fixture f;
    // Possible because of the 3000 pixel block; in a view 600 high the page has room to scroll
    // this far.
    f.view->SetScrollTop(900);
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    const ui::ElementPath lastPath = ui::PathOf(*last);
    // Without a text value the index counts child nodes, so 1 is the place after the paragraph's
    // one text, End.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(lastPath)}, {QStringLiteral("index"), 1}})
                .toBool());
    QVERIFY(f.WaitReload([&] {
      f.view->RunOperation([](page::JHtmlPage& page, const page::PageSelection& selection) {
        // A failed check inside the lambda leaves the lambda and not the test. The checks
        // therefore stand before the change, and a wrong selection leaves the page as it was.
        QCOMPARE(selection.kind, page::PageSelection::Kind::Caret);
        QVERIFY(selection.parent && selection.parent->IsTag("p"));
        page.Doc().Body()->SetAttribute("bgcolor", "#123456");
        // Changing an attribute is followed by setting the flag by hand, and the last check of the
        // test shows that it outlives the reload.
        page.SetDirty(true);
      });
    }));
    // Asked from the engine and not from the model, so the colour, the scroll position and the
    // caret are those of the page now shown.
    const QVariantMap after = Ask(*f.view, QStringLiteral("snapshot")).toMap();
    QVERIFY(after.value(QStringLiteral("html")).toString().contains(QStringLiteral("#123456")));
    QCOMPARE(after.value(QStringLiteral("scrollY")).toInt(), 900);
    const QVariantMap selection = after.value(QStringLiteral("selection")).toMap();
    QCOMPARE(selection.value(QStringLiteral("kind")).toString(), QStringLiteral("caret"));
    QCOMPARE(ui::ToElementPath(selection.value(QStringLiteral("parent"))), lastPath);
    QVERIFY(f.view->IsDirty());
  }

  // The model is shown by address, so a page over the 2 MB that setHtml takes shows
  // whole after an operation, with its pictures served from beside it.
  void aPageOverTwoMegabytesShowsAfterAnOperation() {
    QString body;
    const QString line = QStringLiteral("<p>%1 filler text that makes the page large, line after line.</p>\n");
    // Stops at 2,300,000 characters, above the 2,097,152 bytes of 2 MB. The text is plain ASCII,
    // so characters and bytes are the same number here. It takes about 33,000 paragraphs.
    for (int i = 0; body.size() < 2'300'000; ++i)
      body += line.arg(i);
    const std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Big</title></head><body>"
                             "<img src=\"./page/dot.png\">" + body.toStdString() + "<p id=\"end\">The end \u00e9</p></body></html>";
    // Checks the test's own premise: a smaller page would pass without trying the limit.
    QVERIFY(html.size() > 2u * 1024 * 1024);
    Fixture f(html);
    // The picture is made after the first load, so its width can come only from the load that
    // follows the operation.
    std::filesystem::create_directories(f.env.Root() / "work" / "page");
    QImage dot(7, 5, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QVERIFY(dot.save(QString::fromStdString((f.env.Root() / "work" / "page" / "dot.png").string())));
    QVERIFY(f.WaitReload([&] {
      f.view->RunOperation([](page::JHtmlPage& page, const page::PageSelection&) {
        page.Doc().Body()->SetAttribute("bgcolor", "#654321");
        page.SetDirty(true);
      });
    }));
    const QVariantMap after = Ask(*f.view, QStringLiteral("snapshot")).toMap();
    const QString shown = after.value(QStringLiteral("html")).toString();
    QVERIFY(shown.contains(QStringLiteral("#654321")));
    QVERIFY(shown.contains(QStringLiteral("The end \u00e9")));
    // Together with the closing paragraph found above, the length shows that the engine has the
    // page whole and not cut off at the limit.
    QVERIFY(shown.size() > 2 * 1024 * 1024);
    // Polled because a picture may finish after the page does. The 7 is the width the dot was made
    // with.
    QTRY_COMPARE(RunScript(*f.view, QStringLiteral("document.images[0].naturalWidth"),
                           QWebEngineScript::ApplicationWorld)
                     .toInt(),
                 7);
  }

  // Shown by address, the page gets its own folder's files and the install's content,
  // never another file it names.
  void thePageSchemeServesOnlyThePagesFolderAndTheInstall() {
    // Each picture gets a width of its own, 7 or 9, so the width the page reports tells which file
    // it was given, and 0 tells that it was given none.
    auto png = [](const std::filesystem::path& path, int width) {
      std::filesystem::create_directories(path.parent_path());
      QImage image(width, 3, QImage::Format_RGB32);
      image.fill(Qt::blue);
      return image.save(QString::fromStdString(path.string()));
    };
    // The last two pictures have no address yet. Theirs depend on the test's folder and on the
    // settings, which are known once the fixture exists, so the operation fills them in.
    Fixture f("<!DOCTYPE html>\n<html><body><img src=\"./page/own.png\"><img src=\"../private/secret.png\">"
              "<img><img></body></html>");
    // Both refused pictures name this file: the relative address leads from work up and into
    // private, the other is its full path. The file does exist, so a width of 0 cannot come from a
    // missing file.
    const std::filesystem::path outside = f.env.Root() / "private" / "secret.png";
    QVERIFY(png(f.env.Root() / "work" / "page" / "own.png", 7));
    QVERIFY(png(outside, 9));
    QVERIFY(f.WaitReload([&] {
      f.view->RunOperation([&](page::JHtmlPage& page, const page::PageSelection&) {
        std::vector<page::Node*> images = page.Doc().ElementsByTag("img");
        images[2]->SetAttribute("src", outside.string());
        images[3]->SetAttribute("src", f.settings.GetImagePlaceHolder());
        page.SetDirty(true);
      });
    }));
    // Gives -1 while a picture is still loading. Without it the natural width of 0 during loading
    // would look the same as a refusal. The one argument fills both places marked %1.
    auto width = [&](int index) {
      return RunScript(*f.view, QStringLiteral("document.images[%1].complete ? document.images[%1].naturalWidth : -1")
                                    .arg(index),
                       QWebEngineScript::ApplicationWorld)
          .toInt();
    };
    // The page's own picture and the install's placeholder must appear, which shows that the
    // scheme serves files at all before the two refusals are checked.
    QTRY_COMPARE(width(0), 7);
    QTRY_VERIFY(width(3) > 0);
    QTRY_COMPARE(width(1), 0);
    QTRY_COMPARE(width(2), 0);
  }

  // A double click on a picture only looks at the page to choose its dialog: the page is not reloaded.
  void aDoubleClickLooksWithoutReloading() {
    Fixture f;
    // Declared before the manager and the document that are built on it, so it is destroyed after
    // them.
    NoFileDialog dialog;
    CDocManagerEx manager(f.settings, dialog);
    CShowloomDoc doc(f.settings, f.images, f.prompter, f.progress, manager);
    doc.SetPageHost(f.view.get());
    int modify = 0;
    int add = 0;
    // The first hook counts calls to add a picture, the second calls to modify one. The double
    // clicked slot already holds one.jpg, so the second is expected once and the first not at all.
    ui::JPageElementHandlers handlers(
        doc, f.images, f.progress,
        ui::ElementHandlerHooks{[&] { ++add; }, [&](const std::string&) { ++modify; }, {}, {}, {}, {}});
    // A load would start now, or right after the command, and the view counts as loading till it ends.
    QSignalSpy loads(f.view->page(), &QWebEnginePage::loadStarted);
    const page::Node* img = f.view->Page()->Doc().ElementsByTag("img")[0];
    QVERIFY(handlers.OnDoubleClick(ui::PathOf(*img)));
    QCOMPARE(modify, 1);
    QCOMPARE(add, 0);
    QVERIFY(!f.view->IsLoading());
    // A full round trip through the engine. A load set off by the double click gets the chance to
    // start before the counter is read.
    QVERIFY(Ask(*f.view, QStringLiteral("snapshot")).isValid());
    QCOMPARE(loads.size(), 0);
    QVERIFY(!f.view->IsLoading());
    doc.SetPageHost(nullptr);
  }

  // Text typed right before an operation is in the page the operation changes.
  void typedTextRightBeforeAnOperationSurvivesIt() {
    // Checks that keys still on their way to the engine are not lost when an operation follows
    // them without a pause.
    Fixture f;
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*last))}, {QStringLiteral("index"), 0}})
                .toBool());
    // Real keys, and at once the operation: its request reaches the engine after them.
    QTest::keyClicks(f.view->focusProxy(), QStringLiteral("Quick"));
    QVERIFY(f.WaitReload([&] {
      f.view->RunOperation([](page::JHtmlPage& page, const page::PageSelection&) {
        page.Doc().Body()->SetAttribute("bgcolor", "#000001");
        page.SetDirty(true);
      });
    }));
    // Both the typed text and the operation's colour must be in the model. Finding one alone would
    // mean that the operation worked on an older page or that the text replaced its change.
    QVERIFY(f.Html().find("QuickEnd") != std::string::npos);
    QVERIFY(f.Html().find("#000001") != std::string::npos);
    const QString shown = Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString();
    QVERIFY(shown.contains(QStringLiteral("QuickEnd")));
  }

  // The page the view leaves may still report ready after the next load started (it
  // finished loading just before): that ready belongs to a load the view has left,
  // and the model stays the one the next load shows.
  void aReadyOfAPageTheViewHasLeftIsDropped() {
    Fixture f;
    // Installed after the fixture has loaded its page, so the first request to be held is the one
    // for the model changed below.
    HeldShowings held(*f.view->page()->profile());
    ChannelProbe probe;
    // Registered before the script opens its channel, because a client learns of the published
    // objects when it connects.
    f.view->page()->webChannel()->registerObject(QStringLiteral("probe"), &probe);
    QSignalSpy complete(f.view.get(), &ui::JHtmlView::DocumentComplete);
    // Changes the model and starts showing it. The colour marks the new model: the page being left
    // does not have it.
    QVERIFY(f.view->RunPageStep(f.env.Root() / "work" / "page", [](page::JHtmlPage& page, const std::filesystem::path&) {
      page.Doc().Body()->SetAttribute("bgcolor", "#0000FF");
    }));
    // Once the request is held, the next load has begun and cannot finish, and the old page is
    // still there to run the script.
    QTRY_COMPARE(held.Held(), std::size_t{1});
    QVERIFY(f.view->IsLoading());
    // The page being left answers ready, with its own load's number, as its editor does.
    QSignalSpy sent(&probe, &ChannelProbe::Sent);
    // Opens a second channel from the old page and reports ready with that page's html, which
    // lacks the new colour. Were the report accepted, the model would lose the colour and the load
    // would count as complete. The call to the probe follows on the same channel, so its arrival
    // means that the report has been delivered. The closing true gives the script a value to
    // return.
    RunScript(*f.view,
              QStringLiteral("new QWebChannel(qt.webChannelTransport, (channel) => {"
                             "  const load = Number(new URLSearchParams(location.search).get('load'));"
                             "  channel.objects.bridge.ready(load, { html: document.documentElement.outerHTML,"
                             "    revision: 0, scrollX: 0, scrollY: 0, selection: { kind: 'none' }, location: location.href });"
                             "  channel.objects.probe.sent(); }); true"),
              QWebEngineScript::ApplicationWorld);
    QVERIFY(sent.wait(10000));
    // The late report must have changed nothing: still loading, no completion signal, and the
    // colour still in the model.
    QVERIFY(f.view->IsLoading());
    QCOMPARE(complete.count(), 0);
    QVERIFY(f.Html().find("bgcolor=\"#0000FF\"") != std::string::npos);

    // The held request now reaches the real handler, and the load that was waiting can end in the
    // normal way.
    held.Release();
    QVERIFY(complete.wait(20000));
    QVERIFY(!f.view->IsLoading());
    QVERIFY(f.Html().find("bgcolor=\"#0000FF\"") != std::string::npos);
    QVERIFY(Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral("#0000FF")));
  }

  // A request whose page is replaced before it answers is answered by the next page.
  void aRequestWaitingWhenThePageIsReplacedIsAnswered() {
    Fixture f;
    bool answered = false;
    QString location;
    // The callback keeps the location from the reply, so the test can tell which page gave the
    // answer.
    f.view->Request(QStringLiteral("snapshot"), {}, [&](const QVariant& result) {
      answered = true;
      location = result.toMap().value(QStringLiteral("location")).toString();
    });
    // Replaces the page without waiting for the reply, so the request has to be carried over to
    // the next page or it would stay unanswered.
    f.view->ShowModel();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    QVERIFY(location.startsWith(QStringLiteral("brimfold-page:")));
  }

  // The structure guard, case by case.
  void deleteBeforeABoldWordThenAnImageAsks() {
    Fixture f;
    // The answer is set before the key is sent, because the question can come at any moment after
    // it.
    f.prompter.script = {Answer::No};
    const page::Node* para = f.view->Page()->Doc().ElementsByTag("p")[1];
    // Index 1 in this paragraph is between the text Before and the bold word. The picture is not
    // the next node but stands after that word, and the guard has to ask all the same.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*para))}, {QStringLiteral("index"), 1}})
                .toBool());
    f.Key(Qt::Key_Delete);
    // The key goes to the engine and the question comes back from there, so it is polled for.
    QTRY_COMPARE(f.prompter.shown.size(), std::size_t{1});
    QCOMPARE(f.prompter.shown[0].text, std::string("Warning: This operation will delete an image, continue?"));
    QVERIFY(f.prompter.shown[0].question);
    // Answered No: nothing changed.
    QVERIFY(Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral("two.jpg")));
  }

  // The same place and key as in the test before, with the other answer: the picture is removed
  // from the model and the page is loaded again.
  void deleteBeforeAnImageAnsweredYesRemovesIt() {
    Fixture f;
    f.prompter.script = {Answer::Yes};
    const page::Node* para = f.view->Page()->Doc().ElementsByTag("p")[1];
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*para))}, {QStringLiteral("index"), 1}})
                .toBool());
    // The answer leads to a change of the model, so the key is sent inside the wait for the
    // reload.
    QVERIFY(f.WaitReload([&] { f.Key(Qt::Key_Delete); }));
    QVERIFY(f.Html().find("two.jpg") == std::string::npos);
    // The picture in the other table stays, so the removal touched just the one beside the caret.
    QVERIFY(f.Html().find("one.jpg") != std::string::npos);
  }

  void backspaceAfterAThumbnailLinkDoesNothing() {
    Fixture f;
    // This is the paragraph with the thumbnail link. Index 1 is right after the link and before
    // the word tail, so Backspace would take the link with its picture.
    const page::Node* para = f.view->Page()->Doc().ElementsByTag("p")[2];
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*para))}, {QStringLiteral("index"), 1}})
                .toBool());
    f.Key(Qt::Key_Backspace);
    // Answered after the key: a question the key asked would have been asked first.
    const QString html = Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString();
    QVERIFY(f.prompter.shown.empty());
    QVERIFY(html.contains(QStringLiteral("bfth_x.jpg")));
    // The refused key must not count as an edit either.
    QVERIFY(!f.view->IsDirty());
  }

  void typingOverASelectionWithAnImageShowsTheFixedElementsMessage() {
    Fixture f;
    const page::Node* body = f.view->Page()->Doc().Body();
    const page::Node* first = f.view->Page()->Doc().ElementsByTag("p")[0];
    const page::Node* block = f.view->Page()->Doc().ElementsByTag("table")[0];
    // With an end index the same request makes a selection. The end is exclusive, so adding 1 to
    // the table's index takes the whole table in, and the selection runs from the first paragraph
    // to the end of the first table.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*body))},
                 {QStringLiteral("index"), static_cast<int>(first->IndexInParent())},
                 {QStringLiteral("endIndex"), static_cast<int>(block->IndexInParent() + 1)}})
                .toBool());
    // A plain letter would replace the selection, and the table and its picture with it.
    QTest::keyClick(f.view->focusProxy(), Qt::Key_X);
    QTRY_COMPARE(f.prompter.shown.size(), std::size_t{1});
    QVERIFY(f.prompter.shown[0].text.starts_with("Error: Unable to remove fixed elements.\n\n Hints:"));
    // This is a message and not a question: there is no answer that would let the key through.
    QVERIFY(!f.prompter.shown[0].question);
    const QString html = Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString();
    QVERIFY(html.contains(QStringLiteral("Caption one")));
    QVERIFY(html.contains(QStringLiteral("one.jpg")));
  }

  // After Ctrl+A the selection holds the whole page: a letter typed with Shift, a
  // paste and the input method's text are refused like a plain letter.
  void everyInputOverTheWholePageIsRefused() {
    Fixture f;
    const std::string before = f.Html();
    // Used by the third input. The text pasted does not occur in the page, so finding it there
    // would mean that the paste went through.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // One function for each way of putting text in: a capital letter, a sign typed with Shift, the
    // paste shortcut and an input method. The loop below gives each of them a new selection of the
    // whole page.
    const std::vector<std::function<void(QWidget*)>> inputs = {
        [](QWidget* w) { QTest::keyClick(w, 'Q', Qt::ShiftModifier); },
        [](QWidget* w) { QTest::keyClick(w, '!', Qt::ShiftModifier); },
        [](QWidget* w) { QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); },
        [](QWidget* w) {
          // An input method first shows the text being composed and then commits it. Both events
          // are sent, and together they must give one message.
          QInputMethodEvent composing(QStringLiteral("ü"), {});
          QApplication::sendEvent(w, &composing);
          QInputMethodEvent commit;
          commit.setCommitString(QStringLiteral("ü"));
          QApplication::sendEvent(w, &commit);
        },
    };
    // A picture chosen with the mouse first: Select All takes over from it.
    const QVariantMap box = Ask(*f.view, QStringLiteral("clickPoint"),
                                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*f.view->Page()->Doc().ElementsByTag("img")[0]))}})
                                .toMap();
    QTest::mouseClick(f.view->focusProxy(), Qt::LeftButton, {},
                      QPoint(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt()));
    // Waits until the click has really chosen the picture, so that Select All starts from that
    // state and not from a plain caret.
    QTRY_VERIFY(!f.view->IsSelectionFree());
    for (std::size_t input = 0; input < inputs.size(); ++input) {
      QTest::keyClick(f.view->focusProxy(), Qt::Key_A, Qt::ControlModifier);
      // Selecting happens in the engine, so the input must wait until the selected text includes
      // the caption. Sent too early, it would land on the former selection.
      QTRY_VERIFY(SelectedText(*f.view).contains(QStringLiteral("Caption one")));
      inputs[input](f.view->focusProxy());
      // Each input adds exactly one message: one after the first round, four after the last.
      QTRY_COMPARE(f.prompter.shown.size(), input + 1);
      QVERIFY(f.prompter.shown[input].text.starts_with("Error: Unable to remove fixed elements.\n\n Hints:"));
      const QString html = Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString();
      QVERIFY2(html.contains(QStringLiteral("Caption one")) && html.contains(QStringLiteral("one.jpg")) &&
                   html.contains(QStringLiteral("Hello ")) && !html.contains(QStringLiteral("pasted")),
               qPrintable(QString::number(input)));
    }
    // Shift with an arrow only moves the selection.
    QTest::keyClick(f.view->focusProxy(), Qt::Key_Left, Qt::ShiftModifier);
    // The check that follows expects nothing to happen, so there is nothing to poll for. The pause
    // gives a wrong message time to appear.
    QTest::qWait(200);
    QCOMPARE(f.prompter.shown.size(), inputs.size());
  }

  // Markup pasted from elsewhere keeps its text but brings no picture: a picture
  // reaches the page only as a copy the program made.
  void pastedMarkupBringsNoPicture() {
    Fixture f;
    // The clipboard takes ownership of the data, so it is made with new and not deleted here.
    auto* data = new QMimeData;
    // One picture names a file on disk and the other carries its data in the address, so both
    // kinds have to be dropped.
    data->setHtml(QStringLiteral("<p>Copied <b>words</b><img src=\"file:///etc/hostname\"> "
                                 "<img src=\"data:image/png;base64,iVBORw0KGgo=\"></p>"));
    data->setText(QStringLiteral("Copied words"));
    QGuiApplication::clipboard()->setMimeData(data);
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*last))}, {QStringLiteral("index"), 0}})
                .toBool());
    QTest::keyClick(f.view->focusProxy(), Qt::Key_V, Qt::ControlModifier);
    // The plain text on the clipboard has no tags, and the test page itself has word but not words
    // in bold. This match therefore means that the markup was pasted, with its bold kept.
    QTRY_VERIFY(f.Html().find("words</b>") != std::string::npos);
    QVERIFY(f.Html().find("hostname") == std::string::npos);
    QVERIFY(f.Html().find("data:") == std::string::npos);
    QVERIFY(f.prompter.shown.empty());
  }

  // A triple click takes the title up to the start of the next block; what is typed
  // over it replaces the title and leaves the subtitle where it was.
  void typingOverATripleClickedTitleStaysInItsBlock() {
    // A short page in which the title is directly followed by another block, which the selection
    // of a triple click can reach into.
    Fixture f(R"(<html><body><h1 id="t">My shop title</h1><p id="s">The subtitle</p><p>More</p></body></html>)");
    QWidget* target = f.view->focusProxy();
    Clicks(target, WordPoint(*f.view, QStringLiteral("#t"), QStringLiteral("shop")), 3);
    QTRY_VERIFY(SelectedText(*f.view).startsWith(QStringLiteral("My shop title")));
    // The capital is sent with Shift held, as on a keyboard, so the replacing goes through that
    // path too. The two letters after it are typed at the caret it leaves.
    QTest::keyClick(target, 'N', Qt::ShiftModifier);
    QTest::keyClicks(target, QStringLiteral("ew"));
    // The whole element is compared: the old title must be gone, the new text must stay inside the
    // heading, and the next block must not have been joined to it.
    QTRY_VERIFY2(f.Html().find("<h1 id=\"t\">New</h1>") != std::string::npos, f.Html().c_str());
    QVERIFY(f.Html().find("<p id=\"s\">The subtitle</p>") != std::string::npos);
    QVERIFY(f.prompter.shown.empty());
  }

  void aSelectedTableWithoutImageSlotsIsDeletedWithoutAQuestion() {
    Fixture f;
    // The table at index 2 is the plain one. It holds no picture, so the guard has nothing to ask
    // about.
    const page::Node* table = f.view->Page()->Doc().ElementsByTag("table")[2];
    QVERIFY(Ask(*f.view, QStringLiteral("selectElement"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*table))}})
                .toBool());
    f.Key(Qt::Key_Delete);
    // Each try asks the engine again, so the check waits for the deletion and reads the page it
    // leaves.
    QTRY_VERIFY(!Ask(*f.view, QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral("no slots")));
    QVERIFY(f.prompter.shown.empty());
  }

  void aSelectedFixedTableWithAnImageAsksAndRemovesTheImage() {
    Fixture f;
    f.prompter.script = {Answer::Yes};
    // The table at index 0 holds one.jpg. The whole table is selected here, which leads to a
    // question of its own wording and not to the one asked for a picture beside the caret.
    const page::Node* table = f.view->Page()->Doc().ElementsByTag("table")[0];
    QVERIFY(Ask(*f.view, QStringLiteral("selectElement"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*table))}})
                .toBool());
    QVERIFY(f.WaitReload([&] { f.Key(Qt::Key_Delete); }));
    // One question for the whole table, not a second one for the picture inside it.
    QCOMPARE(f.prompter.shown.size(), std::size_t{1});
    QCOMPARE(f.prompter.shown[0].text,
             std::string("Warning: Deleting the selected table will also delete the images within it, continue?"));
    QVERIFY(f.Html().find("one.jpg") == std::string::npos);
  }

  void theSelectionReportsLayoutElements() {
    Fixture f;
    const page::Node* img = f.view->Page()->Doc().ElementsByTag("img")[0];
    QVERIFY(Ask(*f.view, QStringLiteral("selectElement"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*img))}})
                .toBool());
    // The view hears of a new selection after the engine has made it, so its state is polled
    // before the selected picture is read.
    QTRY_VERIFY(!f.view->IsSelectionFree());
    std::string address;
    QVERIFY(f.view->GetSelectedImage(address, false));
    QVERIFY(address.ends_with("/page/one.jpg"));
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    // The range from 0 to 1 covers the paragraph's one child, the text End. Selected text is no
    // layout element, so the selection counts as free again and gives no picture.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*last))}, {QStringLiteral("index"), 0},
                 {QStringLiteral("endIndex"), 1}})
                .toBool());
    QTRY_VERIFY(f.view->IsSelectionFree());
    QVERIFY(!f.view->GetSelectedImage(address, true));
  }

  void clickingAnImageSelectsItAndItsHandleResizesIt() {
    Fixture f;
    const page::Node* img = f.view->Page()->Doc().ElementsByTag("img")[0];
    const ui::ElementPath path = ui::PathOf(*img);
    // The reply gives a point to click as well as the left, top, width and height of the box, from
    // which the corner is worked out below.
    const QVariantMap box = Ask(*f.view, QStringLiteral("clickPoint"), {{QStringLiteral("path"), ui::ToVariant(path)}}).toMap();
    QWidget* target = f.view->focusProxy();
    // The picture is selected first, because the drag that follows starts on the handle of a
    // selected picture.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt()));
    QTRY_VERIFY(!f.view->IsSelectionFree());
    QSignalSpy resized(f.view.get(), &ui::JHtmlView::ElementResizeEnded);
    // Left plus width and top plus height give the lower right corner.
    const QPoint corner(box[QStringLiteral("left")].toInt() + box[QStringLiteral("width")].toInt(),
                        box[QStringLiteral("top")].toInt() + box[QStringLiteral("height")].toInt());
    QTest::mousePress(target, Qt::LeftButton, {}, corner);
    // The pointer goes half way and then to the end, so the engine sees a drag and not a single
    // jump.
    QTest::mouseMove(target, corner + QPoint(15, 10));
    QTest::mouseMove(target, corner + QPoint(30, 20));
    QTest::mouseRelease(target, Qt::LeftButton, {}, corner + QPoint(30, 20));
    QVERIFY(resized.wait(5000));
    // The signal carries the path, the new width and the new height, in this order.
    QCOMPARE(resized.first().at(0).value<ui::ElementPath>(), path);
    // A picture keeps its proportions: the larger move of the corner decides.
    QCOMPARE(resized.first().at(1).toInt(), 50);
    QCOMPARE(resized.first().at(2).toInt(), 50);
    QVERIFY(f.view->IsDirty());
    QVERIFY(f.Html().find("width=\"50\" height=\"50\"") != std::string::npos);
  }

  void doubleClickAndDeleteReleaseReachTheView() {
    Fixture f;
    const page::Node* img = f.view->Page()->Doc().ElementsByTag("img")[0];
    const QVariantMap box =
        Ask(*f.view, QStringLiteral("clickPoint"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*img))}}).toMap();
    QSignalSpy doubleClicked(f.view.get(), &ui::JHtmlView::ElementDoubleClicked);
    // The engine counts clicks from the events' times: two quick clicks are a double click.
    const QPointF centre(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt());
    Clicks(f.view->focusProxy(), centre, 2);
    QVERIFY(doubleClicked.wait(5000));
    QCOMPARE(doubleClicked.first().at(0).value<ui::ElementPath>(), ui::PathOf(*img));
    QSignalSpy released(f.view.get(), &ui::JHtmlView::DeleteKeyReleased);
    const page::Node* last = f.view->Page()->Doc().ElementsByTag("p").back();
    // The caret is put in plain text, where Delete takes a letter and the guard has no picture to
    // ask about.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*last))}, {QStringLiteral("index"), 0}})
                .toBool());
    // A key click is a press and a release; the signal waited for belongs to the release.
    f.Key(Qt::Key_Delete);
    QVERIFY(released.wait(5000));
  }

  void doubleAndTripleClicksSelectTextAndTypingReplacesIt() {
    Fixture f(R"(<html><body><p id="a">Hello brave world</p><p id="b">Second line here</p>
<p><img BFID="UI" src="./page/one.jpg" width="40" height="40"></p></body></html>)");
    // Both spies are made after the fixture's own load, so what they count comes from the clicks
    // and the typing alone.
    QSignalSpy doubleClicked(f.view.get(), &ui::JHtmlView::ElementDoubleClicked);
    QSignalSpy reloaded(f.view.get(), &ui::JHtmlView::DocumentComplete);
    QWidget* target = f.view->focusProxy();
    const QPointF brave = WordPoint(*f.view, QStringLiteral("#a"), QStringLiteral("brave"));
    // A null point would mean that the word was not found, and the clicks would land in the corner
    // of the page.
    QVERIFY(!brave.isNull());
    Clicks(target, brave, 2);
    // Trimmed because a double click may select the space after the word as well.
    QTRY_COMPARE(SelectedText(*f.view).trimmed(), QStringLiteral("brave"));
    QTest::keyClicks(target, QStringLiteral("Bold"));
    QTRY_VERIFY(f.Html().find("Hello Bold") != std::string::npos);
    QVERIFY(f.Html().find("brave") == std::string::npos);

    const QPointF line = WordPoint(*f.view, QStringLiteral("#b"), QStringLiteral("line"));
    Clicks(target, line, 3);
    // Compared by its beginning, since the selection of a triple click can run on past the end of
    // the paragraph.
    QTRY_VERIFY(SelectedText(*f.view).startsWith(QStringLiteral("Second line here")));
    QTest::keyClicks(target, QStringLiteral("New"));
    QTRY_VERIFY(f.Html().find("<p id=\"b\">New") != std::string::npos);
    QVERIFY(f.Html().find("Second line") == std::string::npos);
    QVERIFY(f.Html().find("Hello Bold") != std::string::npos);
    // Text is no picture: no dialog, and the page was never reloaded under the selection.
    QCOMPARE(doubleClicked.count(), 0);
    QCOMPARE(reloaded.count(), 0);
  }

  void theCaretInsideTextIsTheOperationsPlace() {
    Fixture f(R"(<html><body><p id="a">Hello world</p></body></html>)");
    const page::Node* para = f.view->Page()->Doc().ElementsByTag("p").front();
    const QVariantList path = ui::ToVariant(ui::PathOf(*para));
    // The engine's text in two nodes, as typing leaves it; the page's text is one.
    QVERIFY(RunScript(*f.view, QStringLiteral("document.getElementById('a').firstChild.splitText(5) !== null"),
                      QWebEngineScript::ApplicationWorld)
                .toBool());
    // Child 1 is the second text, and 3 is the offset in it: after the space, w and o.
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), path}, {QStringLiteral("index"), 1}, {QStringLiteral("text"), 3}})
                .toBool());
    const page::PageSelection caret = f.view->CurrentSelection();
    QCOMPARE(caret.parent, para);
    QVERIFY(caret.text);
    // The model has a single text, so the place becomes text 0 at offset 8: the five characters of
    // Hello plus three. The caret stands between wo and rld.
    QCOMPARE(caret.text->index, std::size_t{0});
    QCOMPARE(caret.text->offset, std::size_t{8});
    const std::filesystem::path clip = f.env.Root() / "star.png";
    QImage star(6, 6, QImage::Format_RGB32);
    star.fill(Qt::yellow);
    QVERIFY(star.save(QString::fromStdString(clip.string())));
    QVERIFY(f.WaitReload([&] {
      f.view->RunOperation([&](page::JHtmlPage& page, const page::PageSelection& selection) {
        // Inserts at the selection handed to the operation. A caret known just by its child index
        // would put the picture before or after the text, not inside the word.
        QVERIFY(page.ClipArt(selection, page::ClipArtAction::InsertOrReplace, clip.string(), f.env.Root() / "work"));
      });
    }));
    const std::string html = f.Html();
    // The text is cut at offset 8, with the picture between its two halves.
    QVERIFY2(html.find("Hello wo<img") != std::string::npos, html.c_str());
    QVERIFY(html.find(">rld</p>") != std::string::npos);
  }

  void aPlacementMadeOnTheModelAppearsAfterTheReload() {
    // Here the first argument is a path, and true makes the fixture load a copy of that template.
    Fixture f((test::BuiltInstall() / "content/templates/default.htm").string(), true);
    f.view->SetScrollTop(200);
    const std::filesystem::path folder = f.env.Root() / "work" / "page";
    std::filesystem::create_directories(folder);
    std::string source = (test::BuiltInstall() / "content/placeholder.jpg").string();
    // The name has a space on purpose: the page and the folder must end up with photo_one.jpg.
    const std::filesystem::path photo = f.env.Root() / "photo one.jpg";
    std::filesystem::copy_file(source, photo);
    QVERIFY(f.WaitReload([&] {
      // The step gets the model and the folder for its pictures. It prepares the page, then places
      // the picture, and the view shows the result through a reload that keeps the scroll position
      // at 200.
      QVERIFY(f.view->RunPageStep(folder, [&](page::JHtmlPage& page, const std::filesystem::path& imageFolder) {
        QVERIFY(page.PrepareForImages());
        std::string picture = photo.string();
        bool usedMarker = false;
        QVERIFY(page.InsertImage(picture, false, imageFolder, usedMarker));
      }));
    }));
    const QVariantMap after = Ask(*f.view, QStringLiteral("snapshot")).toMap();
    QVERIFY(after.value(QStringLiteral("html")).toString().contains(QStringLiteral("photo_one.jpg")));
    QCOMPARE(after.value(QStringLiteral("scrollY")).toInt(), 200);
    // The page names the copy beside it, so the file must be in the page's folder as well as in
    // the markup.
    QVERIFY(std::filesystem::exists(folder / "photo_one.jpg"));
  }

  // Going to preview and back switches editing off and on in the engine. The final check is that
  // the round trip does not count as a change.
  void previewTurnsEditingOffAndEditLeavesThePageUnchanged() {
    Fixture f;
    f.view->EnterPreview();
    QTRY_COMPARE(RunScript(*f.view, QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld)
                     .toString(),
                 QStringLiteral("off"));
    f.view->EnterEdit();
    QTRY_COMPARE(RunScript(*f.view, QStringLiteral("document.designMode"), QWebEngineScript::ApplicationWorld)
                     .toString(),
                 QStringLiteral("on"));
    QVERIFY(!f.view->IsDirty());
  }

  void savingWritesTheTypedTextTitleAndSidecar() {
    Fixture f;
    // The cell at index 1 is the one with the caption, so the typed word comes right before it.
    const page::Node* cell = f.view->Page()->Doc().ElementsByTag("td")[1];
    QVERIFY(Ask(*f.view, QStringLiteral("setCaret"),
                {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(*cell))}, {QStringLiteral("index"), 0}})
                .toBool());
    QTest::keyClicks(f.view->focusProxy(), QStringLiteral("Red "));
    QTRY_VERIFY(f.view->IsDirty());
    bool saved = false;
    const std::filesystem::path target = f.env.Root() / "out" / "mine.htm";
    std::filesystem::create_directories(target.parent_path());
    // Flush calls back when the engine's pending edits are in the model. Saving inside the
    // callback is what gets the typed text into the file; the save runs later than this line, so
    // its result is polled.
    f.view->Flush([&] { saved = f.view->SavePage(target.string()); });
    QTRY_VERIFY(saved);
    const std::string text = test::TestEnvironment::ReadFile(target);
    QVERIFY(text.find("Red Caption one") != std::string::npos);
    // The picture folder is named after the saved file: for mine.htm the address changes from
    // ./page/ to ./mine/.
    QVERIFY(text.find("src=\"./mine/one.jpg\"") != std::string::npos);
    QVERIFY(std::filesystem::exists(f.env.Root() / "out" / "mine.inf"));
    // A successful save clears the flag that the typing set.
    QVERIFY(!f.view->IsDirty());
  }
};

} // namespace brimfold

// Supplies a main function that creates the application object and runs the private slots. The
// classes with signals and slots are declared in this source, so their generated code is included
// at its end.
QTEST_MAIN(brimfold::HtmlViewTest)
#include "html_view_test.moc"
