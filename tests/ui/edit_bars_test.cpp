// The edit bar and the template bar on the whole application, offscreen with
// the real engine: font lists, colours, the definition toggle, area fills and
// pictures from the galleries.
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/EditingBars.h"
#include "app/JPropertyView.h"
#include "page/DomWriter.h"
#include "page/JHtmlView.h"
#include "page/PageFonts.h"
#include "tools/ColorPopup.h"
#include "tools/JChooserWnd.h"
#include "tools/JEditBar.h"
#include "tools/JHTMLConvert.h"
#include "tools/JSpellDlg.h"
#include "tools/SpellingTools.h"
#include "tools/JTemplateBar.h"

#include "EngineRequests.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QComboBox>

#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace brimfold {

namespace {

using test::Ask;

// Answers each prompt for a file name with nullopt at once, so code that asks for one gets no name
// instead of waiting for a user who is not there.
class NoFileDialog : public FileDialogHost {
public:
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return std::nullopt;
  }
};


// Whether the engine draws `family` itself rather than falling back: its text
// measures differently from at least one of two fallbacks that differ.
bool EngineDraws(ui::JHtmlView& view, const QString& family) {
  // The text is measured with the family in front of a fallback and with the fallback alone. A
  // family the engine lacks gives equal widths in both pairs. Two fallbacks are needed because a
  // family that is itself the monospace default would match the first pair but still differ from
  // serif. The name goes in as a one-element JSON array followed by [0], for example ["Arial"][0],
  // because QJsonDocument writes only arrays and objects; JSON.stringify then adds the quotes that
  // CSS needs around names with spaces.
  const QString script = QStringLiteral(
      "(() => { const c = document.createElement('canvas').getContext('2d');"
      "const w = (f) => { c.font = '40px ' + f; return c.measureText('mmmWWWiiil 0123 QqgAy').width; };"
      "const f = JSON.stringify(%1);"
      "return w(f + ', monospace') !== w('monospace') || w(f + ', serif') !== w('serif'); })()")
                             .arg(QString::fromUtf8(QJsonDocument(QJsonArray{family}).toJson(QJsonDocument::Compact)) +
                                  QStringLiteral("[0]"));
  bool done = false, drawn = false;
  view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
    drawn = value.toBool();
    done = true;
  });
  // runJavaScript answers through the event loop, so the wait must spin it until the callback has
  // run. No answer within ten seconds counts as not drawn.
  return QTest::qWaitFor([&] { return done; }, 10000) && drawn;
}

// The body is joined on with + rather than arg(), so a percent sign in it stays as written.
QString PageWith(const QString& body) {
  return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Bars</title></head>\n<body>\n") +
         body + QStringLiteral("\n</body></html>\n");
}

// One whole application with its own install, prompter and page file. The accessors dereference
// app, which is null until Start has built it, so Start comes first in each test. The member order
// matters: app is declared last and so destroyed first, while the prompter, dialog host and
// environment it was given still exist.
struct App {
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  NoFileDialog dialog;
  std::filesystem::path file;
  std::unique_ptr<ui::CShowloomApp> app;

  // Writes the page to disk only; Start then opens it by its path, so the page must be complete
  // here.
  explicit App(const QString& html) {
    env.UseBuiltInstall();
    file = env.Root() / "docs" / "page.htm";
    test::TestEnvironment::WriteFile(file, html.toStdString());
  }
  // Builds the application on the page file and returns once the window is active, the page has
  // loaded and the task is chosen. A false return means one of the steps failed or timed out, and
  // the test should stop there. Focus goes to the page last, so that keys and selections reach it
  // and not the bars.
  bool Start(TaskButton task) {
    app = std::make_unique<ui::CShowloomApp>(ui::AppOptions{file.string(), &prompter, &dialog, false});
    if (!app->InitInstance())
      return false;
    app->Frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(app->Frame()))
      return false;
    // The page loads asynchronously; without this wait the tests would look up elements in a page
    // that is not there yet.
    if (!QTest::qWaitFor([&] { return !View().IsLoading(); }, 30000))
      return false;
    app->OnTaskButton(task);
    View().setFocus();
    return true;
  }
  ui::JHtmlView& View() { return *app->PageView(); }
  ui::JEditBar& EditBar() { return *app->Bars()->EditBar(); }
  ui::JTemplateBar& TemplateBar() { return *app->Bars()->TemplateBar(); }
  std::string Html() { return View().GetDocumentHtml(); }
  // Searches the outer HTML, so text inside attributes or nested elements matches too, and the
  // last match in the list wins. The node belongs to the view's current document, so callers use
  // it at once and do not keep it across an edit. Null means no match.
  const page::Node* Element(const char* tag, const std::string& text) {
    const page::Node* found = nullptr;
    for (const page::Node* element : View().Page()->Doc().ElementsByTag(tag))
      if (page::OuterHtml(*element).find(text) != std::string::npos)
        found = element;
    return found;
  }
  // Puts the caret into the innermost element of `tag` holding `text` and waits until the view knows.
  bool Caret(const char* tag, const std::string& text) {
    const page::Node* element = Element(tag, text);
    if (!element)
      return false;
    // The path is taken before the request, and the wait compares paths, not node addresses, so it
    // does not depend on the view keeping the same node objects. Index 0 puts the caret in front
    // of the element's first child.
    const ui::ElementPath path = ui::PathOf(*element);
    if (!Ask(View(), QStringLiteral("setCaret"), {{QStringLiteral("path"), ui::ToVariant(path)}, {QStringLiteral("index"), 0}})
             .toBool())
      return false;
    // The engine's answer only says the caret was set. The view hears of the new selection
    // separately, and the bars are tested against what the view knows.
    return QTest::qWaitFor([&] {
      const page::PageSelection selection = View().CurrentSelection();
      return selection.kind == page::PageSelection::Kind::Caret && selection.parent &&
             ui::PathOf(*selection.parent) == path;
    });
  }
  // Selects from the start of the first text node of one element to the end of another's.
  bool Select(const char* firstTag, const std::string& firstText, const char* lastTag, const std::string& lastText) {
    const page::Node* first = Element(firstTag, firstText);
    const page::Node* last = Element(lastTag, lastText);
    if (!first || !last)
      return false;
    // Names a point in the engine's terms: the path of the element, its child 0, and an offset
    // into that child.
    auto place = [](const page::Node& element, int offset) {
      return QVariantMap{{QStringLiteral("parent"), ui::ToVariant(ui::PathOf(element))},
                         {QStringLiteral("index"), 0},
                         {QStringLiteral("offset"), offset}};
    };
    // The element must begin with a text node, since its first child's data gives the end offset.
    // The whole text is selected, not just the part searched for: looking for "alpha" in "alpha
    // beta" gives the end 10.
    const int end = static_cast<int>(last->FirstChild()->Data().size());
    // The wait asks only for some text selection, not for this range. After an earlier text
    // selection it can be satisfied at once, so callers that depend on the new range wait for its
    // effect with a QTRY_ check.
    return Ask(View(), QStringLiteral("selectText"),
               {{QStringLiteral("start"), place(*first, 0)}, {QStringLiteral("end"), place(*last, end)}})
               .toBool() &&
           QTest::qWaitFor([&] { return View().CurrentSelection().kind == page::PageSelection::Kind::Text; });
  }
};


// A real picture file in a gallery folder of the test's own.
std::filesystem::path Picture(const test::TestEnvironment& env, const char* gallery, const char* name) {
  const std::filesystem::path path = env.Root() / "content" / gallery / name;
  // QImage::save does not create missing folders, so they have to exist before the picture is
  // written.
  std::filesystem::create_directories(path.parent_path());
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  image.save(QString::fromStdString(path.string()));
  return path;
}

} // namespace

// Qt Test runs each private slot as a test case, and a slot ending in _data supplies the rows for
// its namesake. Each run builds its own App, so no state passes between tests. QTRY_ checks wait
// for effects that arrive through the engine or the event loop; plain checks stand where the state
// must already hold.
class EditBarsTest : public QObject {
  Q_OBJECT

private slots:
  void sizeListAppliesHtmlSizes_data() {
    // The entry is the number shown in the list, the size is the value of the HTML size attribute
    // it must write. The rows take both ends of the HTML range, 1 and 7, and one from the middle.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("size");
    QTest::newRow("8") << QStringLiteral("8") << QStringLiteral("1");
    QTest::newRow("14") << QStringLiteral("14") << QStringLiteral("4");
    QTest::newRow("36") << QStringLiteral("36") << QStringLiteral("7");
  }
  void sizeListAppliesHtmlSizes() {
    QFETCH(QString, entry);
    QFETCH(QString, size);
    App a(PageWith(QStringLiteral("<p>alpha beta</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Select("p", "alpha", "p", "alpha"));
    QComboBox* sizes = a.EditBar().FontSizeList();
    // The bar enables the list only after it has heard of the selection, so choosing earlier would
    // test a disabled control.
    QTRY_VERIFY(sizes->isEnabled());
    const int index = sizes->findText(entry);
    QVERIFY(index >= 0);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the signal is emitted by hand to stand for that choice.
    sizes->setCurrentIndex(index);
    emit sizes->activated(index);
    QTRY_VERIFY(a.Html().find("<font size=\"" + size.toStdString() + "\">alpha beta</font>") != std::string::npos);
    // The list must still show the entry after the page has changed, for instance 14 for text that
    // now has size 4.
    QTRY_COMPARE(sizes->currentText(), entry);
  }

  void faceListOffersFamiliesThePageCanUseOnce() {
    App a(PageWith(QStringLiteral("<p>alpha</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QComboBox* faces = a.EditBar().FontNameList();
    QStringList entries;
    for (int i = 0; i < faces->count(); ++i)
      entries.append(faces->itemText(i));
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries, ui::PageFontFamilies());
    // The list must already be in case-insensitive order, so sorting a copy must change nothing.
    QStringList sorted = entries;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(entries, sorted);
    // Lower-casing first makes names that differ only in case count as duplicates; the size
    // shrinks if there are any.
    QStringList once = entries;
    for (QString& entry : once)
      entry = entry.toLower();
    once.removeDuplicates();
    QCOMPARE(once.size(), entries.size());
    // Failing names are collected and compared with an empty list, so a failure prints all of them
    // and not just the first. A bracket is how Qt marks a foundry, as in "Family [Foundry]", a
    // form the page's CSS would not match.
    QStringList unusable;
    for (const QString& entry : entries)
      if (entry.contains(QLatin1Char('[')) || !EngineDraws(a.View(), entry))
        unusable.append(entry);
    QCOMPARE(unusable, QStringList());
  }

  void listsMirrorTheCaretAndClearOnMixedFonts() {
    const QStringList families = ui::PageFontFamilies().mid(0, 2);
    if (families.size() < 2)
      QSKIP("needs two installed font families");
    // The two runs differ in both family and size, so each list has something to disagree about.
    // HTML size 2 shows as 10 in the list and size 5 as 18.
    App a(PageWith(QStringLiteral("<p><font face=\"%1\" size=\"2\">one</font> <font face=\"%2\" size=\"5\">two</font></p>")
                       .arg(families[0], families[1])));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Caret("font", "two"));
    QTRY_COMPARE(a.EditBar().FontNameList()->currentText(), families[1]);
    QTRY_COMPARE(a.EditBar().FontSizeList()->currentText(), QStringLiteral("18"));
    // The selection now spans both runs, so no single entry is true for it and both lists must
    // fall back to index -1.
    QVERIFY(a.Select("font", "one", "font", "two"));
    QTRY_COMPARE(a.EditBar().FontNameList()->currentIndex(), -1);
    QTRY_COMPARE(a.EditBar().FontSizeList()->currentIndex(), -1);
    // Going back to a single run shows that the cleared lists fill again.
    QVERIFY(a.Select("font", "one", "font", "one"));
    QTRY_COMPARE(a.EditBar().FontNameList()->currentText(), families[0]);
    QTRY_COMPARE(a.EditBar().FontSizeList()->currentText(), QStringLiteral("10"));
  }

  // The lists name the family and size the text is drawn with, whatever the
  // page wrote; %1 is an installed family.
  void listsFollowTheDrawnFont_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("size");
    // Text without a size is drawn at the engine's default of 16px, which is 12 points, so the
    // rows that set no size expect 12.
    QTest::newRow("family the engine lacks: the standard font, like plain text")
        << QStringLiteral("<font face=\"No Such Family\">probe</font>") << false << QStringLiteral("12");
    QTest::newRow("first installed family of a list")
        << QStringLiteral("<font face=\"No Such Family, %1, serif\">probe</font>") << true << QStringLiteral("12");
    // 24px times 72/96 is 18 points, which is an entry of the list.
    QTest::newRow("quoted lower-case name in a style")
        << QStringLiteral("<span style=\"font-family:'%2', serif; font-size:24px\">probe</span>") << true
        << QStringLiteral("18");
    // 15px is 11.25 points, which no entry matches, so the size list is expected to be empty while
    // the family is still shown.
    QTest::newRow("size no HTML size gives")
        << QStringLiteral("<span style=\"font-family:%1; font-size:15px\">probe</span>") << true << QString();
  }
  void listsFollowTheDrawnFont() {
    QFETCH(QString, text);
    QFETCH(bool, installed);
    QFETCH(QString, size);
    // An installed family other than the standard font, so each row tells them apart.
    const QString standardFamily =
        ui::DrawnFamily({}, *QWebEngineProfile::defaultProfile()->settings()).toLower();
    // Takes the first listed family that is not the standard one, compared without regard to case.
    // If the standard family were used, the row that falls back and the rows that do not would
    // show the same name.
    QString family;
    for (const QString& entry : ui::PageFontFamilies())
      if (family.isEmpty() && entry.toLower() != standardFamily)
        family = entry;
    if (family.isEmpty())
      QSKIP("needs an installed family besides the standard font");
    // The family is filled into the row's text first, and the result then goes into the page
    // beside a plain paragraph that serves as the reference.
    App a(PageWith(QStringLiteral("<p>plain</p><p>%1</p>").arg(text.arg(family, family.toLower()))));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QComboBox* faces = a.EditBar().FontNameList();
    QComboBox* sizes = a.EditBar().FontSizeList();
    QVERIFY(a.Caret("p", "plain"));
    QTRY_VERIFY(faces->currentIndex() >= 0);
    QTRY_COMPARE(sizes->currentText(), QStringLiteral("12"));
    // The name shown for plain text is kept as the expected answer for the row whose family is
    // missing. It is read from the list itself, so the test does not depend on which standard font
    // the machine has.
    const QString standard = faces->currentText();
    QVERIFY(a.Caret(text.startsWith(QLatin1String("<span")) ? "span" : "font", "probe"));
    QTRY_COMPARE(faces->currentText(), installed ? family : standard);
    QTRY_COMPARE(sizes->currentText(), size);
    // A real entry must be selected, in the fallback row too.
    QCOMPARE(faces->currentIndex() >= 0, true);
  }

  // Button 1118 opens the palette and a swatch colours the selection; button 32945 then applies
  // the remembered colour without opening the palette.
  void paletteColourColoursTheSelectionAndStaysOnTheButton() {
    App a(PageWith(QStringLiteral("<p>alpha</p><p>beta</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Select("p", "alpha", "p", "alpha"));
    QTRY_VERIFY(a.EditBar().Button(1118)->isEnabled());
    QTest::mouseClick(a.EditBar().Button(1118), Qt::LeftButton);
    QTRY_VERIFY(a.EditBar().Palette()->isVisible());
    test::SaveShot(*a.app->Frame(), QStringLiteral("edit_bar"));
    test::SaveShot(*a.EditBar().Palette(), QStringLiteral("edit_bar_palette"));
    // The swatch is looked up by its colour, and the check that follows keeps a missing one from
    // being clicked.
    QPushButton* red = a.EditBar().Palette()->SwatchButton(QColor(255, 0, 0));
    QVERIFY(red);
    QTest::mouseClick(red, Qt::LeftButton);
    QTRY_VERIFY(a.Html().find("<font color=\"#ff0000\">alpha</font>") != std::string::npos);
    QCOMPARE(a.EditBar().CurrentColour(), QColor(255, 0, 0));
    // Picking a colour must also close the palette, and by the time the page has changed it is
    // already gone.
    QVERIFY(!a.EditBar().Palette()->isVisible());
    // The colour button applies the same colour next time.
    QVERIFY(a.Select("p", "beta", "p", "beta"));
    QTRY_VERIFY(a.EditBar().Button(32945)->isEnabled());
    QTest::mouseClick(a.EditBar().Button(32945), Qt::LeftButton);
    QTRY_VERIFY(a.Html().find("<font color=\"#ff0000\">beta</font>") != std::string::npos);
  }

  // One button works both ways: it turns the caret's <p> into <dt> and back. Its checked state
  // follows the page, not the click, which is why it is waited for after the markup has changed.
  void definitionButtonTogglesTheBlockFormat() {
    App a(PageWith(QStringLiteral("<p>term text</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Caret("p", "term text"));
    QToolButton* toggle = a.EditBar().Button(32822);
    QTRY_VERIFY(toggle->isEnabled());
    QVERIFY(!toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(a.Html().find("<dt>term text</dt>") != std::string::npos);
    QTRY_VERIFY(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(a.Html().find("<p>term text</p>") != std::string::npos);
    QTRY_VERIFY(!toggle->isChecked());
  }

  void spellCheckSelectsTheWordAndKeepsTheCorrectionInTheWorkingCopy() {
    App a(PageWith(QStringLiteral("<p id=\"s\">The quick brwn fox</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Caret("p", "quick"));
    ui::JSpellDlg& dialog = a.EditBar().Spelling().Dialog();
    QTRY_VERIFY(a.EditBar().Button(32843)->isEnabled());
    QTest::mouseClick(a.EditBar().Button(32843), Qt::LeftButton);
    QTRY_VERIFY(dialog.isVisible());
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("brwn"));
    // Asks the engine, not the view, to show that the misspelt word is really selected in the page
    // while the dialog is open.
    QTRY_COMPARE(Ask(a.View(), QStringLiteral("snapshot")).toMap().value(QStringLiteral("selection")).toMap().value(
                     QStringLiteral("kind")).toString(),
                 QStringLiteral("text"));
    dialog.SetChangeTo(QStringLiteral("brown"));
    // The count is taken before the correction, so that only messages that follow it are measured:
    // one more must arrive, and not from within Change itself.
    const std::size_t told = a.prompter.shown.size();
    dialog.Change();
    // The check's last word comes once the page shows the correction.
    QCOMPARE(a.prompter.shown.size(), told);
    QTRY_COMPARE(a.prompter.shown.size(), told + 1);
    QCOMPARE(a.prompter.shown.back().text, std::string("Spell check is complete."));
    // When the message arrives the page is not loading, and the engine's own copy of the text
    // already holds the correction.
    QVERIFY(!a.View().IsLoading());
    QVERIFY(Ask(a.View(), QStringLiteral("snapshot")).toMap().value(QStringLiteral("html")).toString().contains(
        QStringLiteral("The quick brown fox")));
    QTRY_VERIFY(!dialog.isVisible());
    QTRY_VERIFY(a.app->Doc()->HasWorkingCopy());
    QTRY_VERIFY(a.Html().find("The quick brown fox") != std::string::npos);
    // The correction lands in the working page only. The user's file must still hold "brwn", since
    // nothing has been saved.
    QVERIFY(test::TestEnvironment::ReadFile(a.app->Doc()->WorkPage()).find("The quick brown fox") != std::string::npos);
    QVERIFY(test::TestEnvironment::ReadFile(a.file).find("brwn") != std::string::npos);
  }

  // "Teh" in the first paragraph is a misspelling outside the selection. Ignoring "secnd" must
  // therefore end the check; if the dialog stayed open at "Teh", the check would have left the
  // selection.
  void spellCheckOfASelectionChecksOnlyItsWords() {
    App a(PageWith(QStringLiteral("<p>Teh first line</p><p>the secnd line</p>")));
    QVERIFY(a.Start(TaskButton::ChangeText));
    QVERIFY(a.Select("p", "secnd", "p", "secnd"));
    ui::JSpellDlg& dialog = a.EditBar().Spelling().Dialog();
    QTRY_VERIFY(a.EditBar().Button(32843)->isEnabled());
    QTest::mouseClick(a.EditBar().Button(32843), Qt::LeftButton);
    QTRY_VERIFY(dialog.isVisible());
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("secnd"));
    dialog.Ignore();
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(!dialog.IsChecking());
  }

  // Only the cell with the caret may change, so the neighbouring cell and the table tag are
  // compared as they were written.
  void fillColoursTheCaretsCell() {
    App a(PageWith(QStringLiteral("<table id=\"t\"><tr><td>left cell</td><td>right cell</td></tr></table>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    QVERIFY(a.Caret("td", "right cell"));
    ui::JTemplateBar& bar = a.TemplateBar();
    QTRY_VERIFY(bar.Button(1140)->isEnabled());
    QTest::mouseClick(bar.Button(1140), Qt::LeftButton);
    QTRY_VERIFY(bar.Popup()->isVisible());
    test::SaveShot(*bar.Popup(), QStringLiteral("fill_popup"));
    // The cell has no fill yet, so there is nothing to remove and the button is off. It is on when
    // the popup opens again over the filled cell.
    QVERIFY(!bar.Popup()->DefaultButton()->isEnabled());
    QTest::mouseClick(bar.Popup()->SwatchButton(QColor(255, 255, 0)), Qt::LeftButton);
    QTRY_VERIFY(a.Html().find("<td bgcolor=\"#FFFF00\">right cell</td>") != std::string::npos);
    QCOMPARE(bar.FillColour(), QColor(255, 255, 0));
    test::SaveShot(bar, QStringLiteral("template_bar"));
    QVERIFY(a.Html().find("<td>left cell</td>") != std::string::npos);
    QVERIFY(a.Html().find("<table id=\"t\">") != std::string::npos);
    QVERIFY(a.View().IsDirty());
    // "Remove color" takes the fill away again.
    QVERIFY(a.Caret("td", "right cell"));
    QTest::mouseClick(bar.Button(1140), Qt::LeftButton);
    QTRY_VERIFY(bar.Popup()->DefaultButton()->isEnabled());
    QTest::mouseClick(bar.Popup()->DefaultButton(), Qt::LeftButton);
    // The attribute must be gone altogether, not left empty or set to white.
    QTRY_VERIFY(a.Html().find("<td>right cell</td>") != std::string::npos);
  }

  // Text typed just before a click on "Color fill" is in the page the fill changes, and
  // the page comes back with the caret where it was.
  void typingJustBeforeAFillSurvivesIt() {
    App a(PageWith(QStringLiteral("<table><tr><td>cell</td></tr></table><div style=\"height:3000px\">tall</div>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    QVERIFY(a.Caret("td", "cell"));
    ui::JTemplateBar& bar = a.TemplateBar();
    QTRY_VERIFY(bar.Button(1138)->isEnabled());
    // Real keys, and at once the fill: its request reaches the engine after them.
    QTest::keyClicks(a.View().focusProxy(), QStringLiteral("Typed"));
    QTest::mouseClick(bar.Button(1138), Qt::LeftButton);
    // The caret stood in front of "cell", so the typed text gives "Typedcell". Finding it together
    // with bgcolor in one string shows that the fill worked on the page with the typing in it.
    QTRY_VERIFY(a.Html().find("bgcolor=\"#FFFFFF\">Typedcell</td>") != std::string::npos);
    QTRY_VERIFY(!a.View().IsLoading());
    test::SaveShot(*a.app->Frame(), QStringLiteral("fill_after_typing"));
    const QVariantMap shown = Ask(a.View(), QStringLiteral("snapshot")).toMap();
    QVERIFY(shown.value(QStringLiteral("html")).toString().contains(QStringLiteral("Typedcell")));
    // After the fill the engine shows the page under the brimfold-page: scheme, and the caret must
    // be there again after that load.
    QVERIFY(shown.value(QStringLiteral("location")).toString().startsWith(QStringLiteral("brimfold-page:")));
    const QVariantMap selection = shown.value(QStringLiteral("selection")).toMap();
    QCOMPARE(selection.value(QStringLiteral("kind")).toString(), QStringLiteral("caret"));
    QVERIFY(a.app->Doc()->HasWorkingCopy());
    QVERIFY(a.View().IsDirty());
  }

  // A change the page refuses (a button left enabled from a selection since gone)
  // starts no edit: no working copy is made, and the page is not loaded again.
  void aRefusedChangeMakesNoWorkingCopyAndNoLoad() {
    App a(PageWith(QStringLiteral("<p>plain text</p>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    QVERIFY(a.Caret("p", "plain"));
    ui::JTemplateBar& bar = a.TemplateBar();
    QAction* remove = nullptr;
    // The action is found by its menu text, so renaming the entry makes the next check fail.
    for (QAction* action : bar.ClipArtMenu()->actions())
      if (action->text() == QLatin1String("Remove clipart image"))
        remove = action;
    QVERIFY(remove);
    // The spy is set up after Start has finished the first load, so a single count means that the
    // refused change loaded the page again.
    QSignalSpy loads(a.View().page(), &QWebEnginePage::loadStarted);
    // Enabled by hand, because with the caret in plain text there is no clip art to remove; this
    // puts the menu in the state of a button left enabled too long.
    remove->setEnabled(true);
    remove->trigger();
    // Answered after the change has taken the engine's edits and decided.
    QVERIFY(Ask(a.View(), QStringLiteral("snapshot")).isValid());
    QVERIFY(!a.View().IsLoading());
    QCOMPARE(loads.count(), 0);
    QVERIFY(!a.app->Doc()->HasWorkingCopy());
    QVERIFY(a.prompter.shown.empty());
  }

  void firstImageFillChoosesAndLaterOnesReuseTheChoice() {
    App a(PageWith(QStringLiteral("<table><tr><td>first cell</td><td>second cell</td></tr></table>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    // The space in the name is deliberate: the copy among the working images is expected as
    // blue_tile.png, with an underscore.
    const std::filesystem::path tile = Picture(a.env, "backgrounds", "blue tile.png");
    ui::JTemplateBar& bar = a.TemplateBar();
    QVERIFY(a.Caret("td", "first cell"));
    QTRY_VERIFY(bar.Button(32960)->isEnabled());
    QTest::mouseClick(bar.Button(32960), Qt::LeftButton);
    QTRY_VERIFY(bar.Chooser() && bar.Chooser()->isVisible());
    // The chooser reads a click on a picture as a navigation to its file. False means the
    // navigation is not followed, because the address has been taken as the choice.
    QVERIFY(!bar.Chooser()->FilterNavigation(QUrl::fromLocalFile(QString::fromStdString(tile.string()))));
    QCOMPARE(bar.Background(), tile.string());
    // The fill runs once the engine's latest edits are in.
    QTRY_VERIFY(a.app->Doc()->HasWorkingCopy());
    const std::filesystem::path copy = std::filesystem::path(a.app->Doc()->WorkImages()) / "blue_tile.png";
    QTRY_VERIFY(std::filesystem::exists(copy));
    QTRY_VERIFY(!a.View().IsLoading());
    // The search starts at the file name because the folder written in front of it is not what
    // this test checks.
    QTRY_VERIFY(a.Html().find("blue_tile.png\">first cell</td>") != std::string::npos);

    QVERIFY(a.Caret("td", "second cell"));
    QTRY_VERIFY(bar.Button(32960)->isEnabled());
    QTest::mouseClick(bar.Button(32960), Qt::LeftButton);
    // The picture is remembered from the first fill, so the second click must not bring the
    // chooser up again.
    QVERIFY(!bar.Chooser() || !bar.Chooser()->isVisible());
    QTRY_VERIFY(a.Html().find("blue_tile.png\">second cell</td>") != std::string::npos);
  }

  void clipArtOverAUserImageChangesNothing() {
    App a(PageWith(QStringLiteral("<p>before <img BFID=\"UI\" src=\"./page/photo.jpg\" width=\"20\" height=\"20\"> after</p>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    const std::filesystem::path art = Picture(a.env, "clipart", "star.png");
    ui::JTemplateBar& bar = a.TemplateBar();
    a.View().SelectImageByName("photo.jpg");
    QTRY_VERIFY(a.View().GetSelectedImage().has_value());
    // The buttons go off once the bar has heard that this image is selected. The menu's last entry
    // still opens the chooser, and that is the way the test takes.
    QTRY_VERIFY(!bar.Button(32962)->isEnabled());
    QVERIFY(!bar.Button(1116)->isEnabled());
    const std::string before = a.Html();
    bar.ClipArtMenu()->actions().last()->trigger();
    QTRY_VERIFY(bar.Chooser() && bar.Chooser()->isVisible());
    QVERIFY(!bar.Chooser()->FilterNavigation(QUrl::fromLocalFile(QString::fromStdString(art.string()))));
    // The chosen picture is remembered even though the page must stay as it was: same HTML, not
    // dirty, and no working copy.
    QCOMPARE(bar.ClipArtPicture(), art.string());
    QTRY_VERIFY(!a.View().IsLoading());
    QCOMPARE(a.Html(), before);
    QVERIFY(!a.View().IsDirty());
    QVERIFY(!a.app->Doc()->HasWorkingCopy());
  }

  void tiffPicturesAreRefusedAndGifAccepted() {
    App a(PageWith(QStringLiteral("<p>text</p>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    ui::JTemplateBar& bar = a.TemplateBar();
    QVERIFY(a.Caret("p", "text"));
    bar.ClipArtMenu()->actions().last()->trigger();
    QTRY_VERIFY(bar.Chooser());
    // This file is never created, so the refusal can rest only on its name. The capital extension
    // shows that the check ignores case.
    const std::filesystem::path tiff = a.env.Root() / "content" / "clipart" / "scan.TIFF";
    bar.Chooser()->FilterNavigation(QUrl::fromLocalFile(QString::fromStdString(tiff.string())));
    QVERIFY(bar.ClipArtPicture().empty());
    // Exactly one message is expected; the picture is refused once and not reported again.
    QCOMPARE(std::count_if(a.prompter.shown.begin(), a.prompter.shown.end(),
                           [](const auto& shown) { return shown.text.starts_with("Web browsers cannot show TIFF"); }),
             1);
    // A one-pixel GIF, written out byte by byte (Qt reads GIF but cannot write it).
    const std::filesystem::path gif = a.env.Root() / "content" / "clipart" / "dot.gif";
    std::filesystem::create_directories(gif.parent_path());
    const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                   0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                   0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    test::TestEnvironment::WriteFile(gif, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    // Makes sure Qt can read the bytes as a picture, so that a failure further down is about the
    // bar and not about the file.
    QVERIFY(!QImage(QString::fromStdString(gif.string())).isNull());
    bar.ClipArtMenu()->actions().last()->trigger();
    QTRY_VERIFY(bar.Chooser());
    bar.Chooser()->FilterNavigation(QUrl::fromLocalFile(QString::fromStdString(gif.string())));
    QCOMPARE(bar.ClipArtPicture(), gif.string());
    QTRY_VERIFY(a.Html().find("dot.gif") != std::string::npos);
  }

  void openTemplateOpensTheChosenTemplateAsANewPage() {
    App a(PageWith(QStringLiteral("<p>text</p>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    QVERIFY(a.app->Frame()->Action(32962)->isEnabled());
    QTest::mouseClick(a.TemplateBar().Button(1139), Qt::LeftButton);
    QTRY_VERIFY(a.app->Bars()->TemplateChooser() && a.app->Bars()->TemplateChooser()->isVisible());
    JSettings settings;
    const QString shop = QString::fromStdString(settings.GetTemplateDirectory()) + QStringLiteral("/classic/letter.htm");
    // As with pictures, choosing a template is a navigation that the chooser keeps for itself,
    // hence the false.
    QVERIFY(!a.app->Bars()->TemplateChooser()->FilterNavigation(QUrl::fromLocalFile(shop)));
    QTRY_VERIFY(a.View().Location().ends_with("classic/letter.htm"));
    QTRY_VERIFY(!a.View().IsLoading());
    // The page has the template's content but no path of its own, so it counts as new and untitled
    // and is not tied to the template's file.
    QVERIFY(a.app->Doc()->PathName().empty());
    QCOMPARE(a.app->Doc()->Title(), std::string("Untitled"));
  }

  void converterCommandOpensOneConverterWindow() {
    App a(PageWith(QStringLiteral("<p>text</p>")));
    QVERIFY(a.Start(TaskButton::ChooseTheme));
    // Tools > "Make a template from this page…" opens it.
    QMenu* tools = nullptr;
    for (QAction* entry : a.app->Frame()->menuBar()->actions())
      if (entry->text() == QLatin1String("&Tools"))
        tools = entry->menu();
    QVERIFY(tools);
    QAction* make = a.app->Frame()->Action(32970);
    QVERIFY(tools->actions().contains(make));
    // The ampersand that marks the keyboard shortcut is taken out before comparing, so its place
    // in the text may change.
    QCOMPARE(make->text().remove(QLatin1Char('&')), QStringLiteral("Make a template from this page\u2026"));
    tools->popup(a.app->Frame()->mapToGlobal(QPoint(120, 20)));
    QTRY_VERIFY(tools->isVisible());
    test::SaveShot(*tools, QStringLiteral("tools-menu-converter"));
    // Choosing the entry and pressing Return goes through the menu as a user would, while the
    // second opening further down sends the command directly.
    tools->setActiveAction(make);
    QTest::keyClick(tools, Qt::Key_Return);
    QTRY_VERIFY(a.app->Bars()->Converter() && a.app->Bars()->Converter()->isVisible());
    // A QPointer turns null when its window is destroyed. If the second command replaced the
    // window, the comparison would fail even if the new one happened to get the same address.
    QPointer<ui::JHTMLConvert> converter = a.app->Bars()->Converter();
    QVERIFY(converter && converter->isVisible());
    a.app->OnCommand(32970);
    QCOMPARE(a.app->Bars()->Converter(), converter.data());
  }
};

} // namespace brimfold

// Supplies main with a QApplication and runs the slots. The .moc include belongs with it, because
// a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(brimfold::EditBarsTest)
#include "edit_bars_test.moc"
