// The template converter window over a real page model, offscreen.
#include "JHTMLConvert.h"
#include "UiToolsTest.h"

#include "TestEnvironment.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/DomDocument.h"
#include "page/HtmlPage.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace brimfold::ui {
namespace {
namespace fs = std::filesystem;
using brimfold::test::TestEnvironment;
using page::Node;

// Stands in for the page view and the document: the page model, a picture selected
// on it, and the edits kept.
class PageAccess : public ConverterPageAccess {
public:
  // Runs the job at once, before returning, and does so even when `page` is null, so the job
  // itself has to cope with a missing page.
  void WithPage(std::function<void(const Context&)> job) override { job(Current()); }
  void Change(std::function<bool(const Context&)> change) override {
    // Counts only changes that report true, so a refused edit leaves the number as it was.
    if (change(Current())) ++edits;
  }

  // Built anew for every call, so a test can set `page` or `selected` between two clicks and the
  // next click sees it. Without a page the file path is empty.
  Context Current() const {
    Context context;
    context.page = page;
    context.pageFile = page ? page->PagePath() : std::filesystem::path();
    // With no node set the selection keeps its default, which the window reports as nothing
    // selected.
    if (selected) context.selection = page::PageSelection{page::PageSelection::Kind::Control, {selected}, nullptr, 0, {}};
    return context;
  }

  page::JHtmlPage* page = nullptr;
  Node* selected = nullptr;
  int edits = 0;
};

// The window holds references to the members above it, so it is declared last and destroyed first.
// The fixture owns the page; `access` only borrows it.
struct ConverterFixture {
  explicit ConverterFixture(const std::string& body) {
    fs::create_directories(env.Install() / "placeholders");
    // The path serves as a name and place only, as no shop.htm is written here. Its stem gives
    // "shop_Converted.htm" and the sequence names "shop_1", "shop_2".
    page = std::make_unique<page::JHtmlPage>(
        page::Document::Parse("<html><head><title>Shop</title></head><body>" + body + "</body></html>"),
        env.Root() / "shop.htm", images, settings, prompter, progress);
    access.page = page.get();
  }
  // Finds the first element with this id, or null if there is none.
  Node* Id(const std::string& id) const {
    for (Node* n : page->Doc().AllElements())
      if (n->GetAttribute("id") == id) return n;
    return nullptr;
  }
  fs::path BlockFile(const std::string& name) const {
    return fs::path(settings.GetUserPlaceHolderDirectory()) / (name + ".HTM");
  }
  void Click(const QString& text) {
    // A missing button fails the test, and the macro returns before the null pointer could be
    // clicked.
    QPushButton* button = dialog.Button(text);
    QVERIFY2(button, qPrintable(text));
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TestEnvironment env;
  JSettings settings;
  brimfold::test::RecordingPrompter prompter;
  brimfold::test::RecordingProgress progress;
  JImageManager images;
  std::unique_ptr<page::JHtmlPage> page;
  PageAccess access;
  JHTMLConvert dialog{access, settings, images, prompter, progress};
};

// Two tables of one row and one picture each, so each picture has its own row and table to repeat.
const char* kTwoRows = "<table id=\"t1\"><tr id=\"r1\"><td><img id=\"a\" src=\"art/a.png\"></td></tr></table>"
                       "<table id=\"t2\"><tr id=\"r2\"><td><img id=\"b\" src=\"photos/b.jpg\"></td></tr></table>";

} // namespace

class ConverterDialogTest : public QObject {
  Q_OBJECT

private slots:
  void saveTemplateWritesTheConvertedPageAndOneBlockFilePerSequence() {
    ConverterFixture f(kTwoRows);
    f.dialog.show();
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Make a template from this page"));
    f.prompter.script = {Answer::No, Answer::No, Answer::No, Answer::Yes};
    f.access.selected = f.Id("a");
    f.Click(QStringLiteral("Repeat the picture's row")); // the row itself
    f.access.selected = f.Id("b");
    f.Click(QStringLiteral("Repeat the picture's row")); // the row's table
    QCOMPARE(f.dialog.SequenceNames(), (QStringList{QStringLiteral("shop_1"), QStringLiteral("shop_2")}));
    // Each of the two clicks changed the page once.
    QCOMPARE(f.access.edits, 2);
    QVERIFY(brimfold::ui::test::Shot(f.dialog, QStringLiteral("converter")));

    f.Click(QStringLiteral("Save template"));
    const fs::path converted = f.env.Root() / "shop_Converted.htm";
    QVERIFY(fs::exists(converted));
    const std::string page = TestEnvironment::ReadFile(converted);
    QVERIFY(page.find("BFIM") != std::string::npos);
    QVERIFY(page.find("BFLD_shop_1") != std::string::npos);
    const std::string first = TestEnvironment::ReadFile(f.BlockFile("shop_1"));
    const std::string second = TestEnvironment::ReadFile(f.BlockFile("shop_2"));
    // The blocks form a ring: the first names the second as its successor, and the last names the
    // first again.
    QVERIFY(first.find("<!-- BFLD_shop_2 -->") != std::string::npos);
    QVERIFY(second.find("<!-- BFLD_shop_1 -->") != std::string::npos);
    // Saving also clears the window's list, so a next template starts with no sequences.
    QVERIFY(f.dialog.SequenceNames().isEmpty());
  }

  void aSingleSequenceLinksToItself() {
    ConverterFixture f(kTwoRows);
    f.prompter.script = {Answer::No, Answer::Yes};
    f.access.selected = f.Id("b");
    f.Click(QStringLiteral("Repeat the picture's row"));
    f.Click(QStringLiteral("Save template"));
    QVERIFY(fs::exists(f.env.Root() / "shop_Converted.htm"));
    // With one sequence the ring closes on itself, so shop_1 names shop_1.
    QVERIFY(TestEnvironment::ReadFile(f.BlockFile("shop_1")).find("<!-- BFLD_shop_1 -->") != std::string::npos);
  }

  void missingSelectionIsReportedAndListsNothing() {
    ConverterFixture f(kTwoRows);
    f.Click(QStringLiteral("Repeat the picture's row"));
    QVERIFY(f.dialog.SequenceNames().isEmpty());
    QCOMPARE(f.prompter.shown.size(), std::size_t{1});
    QCOMPARE(f.prompter.shown[0].text, std::string("Error: No table or image selected"));
    // The change was refused, not made and then undone: the page access counted no edit.
    QCOMPARE(f.access.edits, 0);
  }

  void withoutAPageNothingHappens() {
    ConverterFixture f(kTwoRows);
    // The window was built with a page that then goes away, so the check has to happen at the
    // click. It ends quietly, without a message.
    f.access.page = nullptr;
    f.Click(QStringLiteral("Save template"));
    QVERIFY(!fs::exists(f.env.Root() / "shop_Converted.htm"));
    QVERIFY(f.prompter.shown.empty());
  }

  void zeroSequenceAddsNoEntryAndResetEmptiesTheList() {
    ConverterFixture f(kTwoRows);
    f.prompter.script = {Answer::No, Answer::Yes, Answer::No, Answer::Yes};
    f.access.selected = f.Id("a");
    f.Click(QStringLiteral("Mark the first part"));
    QVERIFY(f.dialog.SequenceNames().isEmpty());
    // The mark is stored as an attribute on the table around the selected picture. Number 0 is
    // kept out of the list, and the next part still becomes shop_1.
    QCOMPARE(f.Id("t1")->GetAttribute("BFSQ"), std::optional<std::string>("shop_0"));
    f.Click(QStringLiteral("Repeat the picture's row"));
    QCOMPARE(f.dialog.SequenceNames(), QStringList{QStringLiteral("shop_1")});
    f.Click(QStringLiteral("Start the parts over"));
    QVERIFY(f.dialog.SequenceNames().isEmpty());
  }
};

} // namespace brimfold::ui

// qExec returns the number of failed tests, so zero means success. Unlike QTEST_MAIN it creates no
// application object; the caller must have one before widgets are made.
int brimfold::ui::test::RunConverterDialogTests(int argc, char** argv) {
  ConverterDialogTest tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "converter_dialog_test.moc"
