// The gallery chooser with the real WebEngine view, offscreen.
#include "ChosenPicture.h"
#include "GalleryChoosers.h"
#include "JChooserWnd.h"
#include "ProfileIni.h"
#include "UiToolsTest.h"

#include "TestEnvironment.h"
#include "base/Settings.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brimfold::ui {
namespace {
namespace fs = std::filesystem;
using brimfold::test::TestEnvironment;

// A gallery of two pages and a template it offers.
struct TestGallery {
  // Lays out gallery/toc/contents.htm, a second contents page one folder deeper and
  // templates/business/shop.htm, all below the environment's root. The relative links depend on
  // this layout.
  TestGallery() {
    // From gallery/toc, two steps up reach the root, so the first link leads to
    // templates/business/shop.htm. No file is written for "browse_computer"; the chooser answers
    // that link with a file dialog.
    const std::string links = "<a id=\"shop\" href=\"../../templates/business/shop.htm\">Shop</a>"
                              "<a id=\"browse\" href=\"browse_computer\">Your own</a>";
    TestEnvironment::WriteFile(Page(), "<html><body><a id=\"more\" href=\"more/contents.htm\">More</a>" + links +
                                           "</body></html>");
    TestEnvironment::WriteFile(env.Root() / "gallery" / "toc" / "more" / "contents.htm",
                               "<html><body><a id=\"back\" href=\"../contents.htm\">Back</a></body></html>");
    TestEnvironment::WriteFile(env.Root() / "templates" / "business" / "shop.htm", "<html><body>Shop</body></html>");
  }
  fs::path Page() const { return env.Root() / "gallery" / "toc" / "contents.htm"; }

  // Declared first, so the environment is in place before the settings and the profile are
  // constructed and outlasts them both.
  TestEnvironment env;
  JSettings settings;
  ProfileIni profile;
};

// Clicks the link that `selector` finds on the shown page, the way a user would.
void Click(JChooserWnd& chooser, const QString& selector) {
  // The script runs asynchronously, so the click has not happened yet when this returns and
  // callers must wait for its effect. The selector is pasted between single quotes and so must not
  // contain one; double quotes are fine. If nothing matches, the script fails and the caller's
  // wait times out.
  chooser.Browser()->page()->runJavaScript(QStringLiteral("document.querySelector('%1').click();").arg(selector));
}

bool WaitForLoad(JChooserWnd& chooser) {
  // The spy sees signals sent from now on, so call this right after opening the chooser, before
  // the event loop gets a chance to finish the load.
  QSignalSpy loaded(chooser.Browser(), &QWebEngineView::loadFinished);
  return loaded.wait(30000) && loaded.first().first().toBool();
}

// Clicks a link that should load another gallery page; true once it loaded.
bool ClickAndLoad(JChooserWnd& chooser, const QString& id) {
  // Created before the click, so that even a quick load is recorded. The parameter `id` is really
  // a selector and needs its leading "#".
  QSignalSpy loaded(chooser.Browser(), &QWebEngineView::loadFinished);
  Click(chooser, id);
  return loaded.wait(30000) && loaded.first().first().toBool();
}

// Types `file` into the open file dialog of "browse_computer" and accepts it.
bool PickFile(JChooserWnd& chooser, const fs::path& file) {
  QFileDialog* dialog = chooser.FileDialog();
  // This is the object name of the name field in Qt's own file dialog. Without an open dialog or
  // such a field the function returns false and nothing is picked.
  auto* fileName = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
  if (!fileName) return false;
  fileName->setText(QString::fromStdString(file.string()));
  // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual, so
  // the file dialog's own version still runs.
  static_cast<QDialog*>(dialog)->accept();
  return true;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row and reads its values with QFETCH.
class ChooserTest : public QObject {
  Q_OBJECT

private slots:
  void titleFollowsTheGallery_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("backgrounds") << "/i/cb_browse/Backgrounds/contents.htm" << "Choose Background";
    QTest::newRow("clip art") << "/i/cb_browse/ClipArt/contents.htm" << "Choose Clipart";
    QTest::newRow("clip art, backslashes") << "C:\\i\\cb_browse\\ClipArt\\contents.htm" << "Choose Clipart";
    // A path that names neither the background nor the clip art folder gets the template title.
    QTest::newRow("templates") << "/i/thumb_cache/contents.htm" << "Choose Template";
  }
  void titleFollowsTheGallery() {
    QFETCH(QString, page);
    QFETCH(QString, title);
    QCOMPARE(JChooserWnd::TitleFor(page), title);
  }

  void choiceOfAnEntry_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("choice");
    // For a template, the part after the templates folder is the choice, with forward slashes even
    // if the address had backslashes. Clip art and backgrounds keep their whole address.
    QTest::newRow("template") << "/i/content/templates/business/shop.htm" << "business/shop.htm";
    QTest::newRow("template, backslashes") << "C:\\i\\templates\\business\\shop.htm" << "business/shop.htm";
    QTest::newRow("clip art") << "/i/content/ClipArt/heart.png" << "/i/content/ClipArt/heart.png";
    QTest::newRow("background") << "/i/content/backgrounds/linen.jpg" << "/i/content/backgrounds/linen.jpg";
  }
  void choiceOfAnEntry() {
    QFETCH(QString, address);
    QFETCH(QString, choice);
    QCOMPARE(JChooserWnd::ChoiceFromAddress(address), choice);
  }

  void openTemplateOpensTheChoiceBelowTheTemplateFolder() {
    TestEnvironment env;
    JSettings settings;
    // The way back from a choice to a file: the template folder is put in front, and
    // "business\shop.htm" ends up with forward slashes.
    QCOMPARE(JChooserWnd::TemplatePath(settings, "business\\shop.htm"),
             settings.GetTemplateDirectory() + "/business/shop.htm");
  }

  void contentsLinkNavigatesAndATemplateLinkChooses() {
    TestGallery g;
    JChooserWnd chooser(QString::fromStdString(g.Page().string()), g.settings, g.profile);
    QSignalSpy finished(&chooser, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can go on driving the dialog.
    chooser.open();
    QVERIFY(WaitForLoad(chooser));
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Choose Template"));

    QVERIFY(ClickAndLoad(chooser, QStringLiteral("#more")));
    QVERIFY(chooser.Browser()->url().path().endsWith(QStringLiteral("/more/contents.htm")));
    QVERIFY(chooser.isVisible());
    QCOMPARE(finished.count(), 0);

    QVERIFY(ClickAndLoad(chooser, QStringLiteral("#back")));
    QVERIFY(chooser.Browser()->url().path().endsWith(QStringLiteral("/toc/contents.htm")));
    // Plain Click, because a template link ends the dialog instead of loading a page. The browser
    // is still on the contents page afterwards.
    Click(chooser, QStringLiteral("#shop"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(chooser.GetChoice(), QStringLiteral("business/shop.htm"));
    QVERIFY(chooser.Browser()->url().path().endsWith(QStringLiteral("/toc/contents.htm")));
    // Closing the chooser has stored its window position. The number depends on the window, so
    // just its presence is checked.
    QVERIFY(g.profile.ReadInt("ChooseTemplate", "wp.right").has_value());
  }

  // Cancelling the file dialog must return to the gallery with no choice made; a second try that
  // picks a file then finishes the chooser.
  void cancelledBrowseComputerKeepsTheChooserOpen() {
    TestGallery g;
    JChooserWnd chooser(QString::fromStdString(g.Page().string()), g.settings, g.profile);
    QSignalSpy finished(&chooser, &QDialog::finished);
    chooser.open();
    QVERIFY(WaitForLoad(chooser));
    QVERIFY(brimfold::ui::test::Shot(chooser, QStringLiteral("chooser_gallery")));

    Click(chooser, QStringLiteral("#browse"));
    QTRY_VERIFY_WITH_TIMEOUT(chooser.FileDialog() != nullptr, 30000);
    QCOMPARE(chooser.FileDialog()->windowTitle(), QStringLiteral("Choose background image"));
    chooser.FileDialog()->reject();
    // FileDialog() goes back to null once the dialog is gone, which may take a turn of the event
    // loop.
    QTRY_VERIFY(chooser.FileDialog() == nullptr);
    QVERIFY(chooser.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(chooser.GetChoice().isEmpty());

    // A picked file is the choice, and its folder is remembered.
    const fs::path picture = g.env.Root() / "pictures" / "wall.png";
    // The content is plain text and the file is still taken, so the chooser does not depend on a
    // readable picture here.
    TestEnvironment::WriteFile(picture, "not really a picture");
    Click(chooser, QStringLiteral("#browse"));
    QTRY_VERIFY_WITH_TIMEOUT(chooser.FileDialog() != nullptr, 30000);
    QVERIFY(PickFile(chooser, picture));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(chooser.GetChoice(), QString::fromStdString(picture.string()));
    QCOMPARE(g.settings.GetLastImageDir(), picture.parent_path().string());
  }

  void resizingKeepsCancelCentredUnderTheBrowser() {
    TestGallery g;
    JChooserWnd chooser(QString::fromStdString(g.Page().string()), g.settings, g.profile);
    chooser.show();
    // One size after the other on the same window, so the layout is checked both at a large size
    // and after shrinking.
    for (const QSize size : {QSize(900, 700), QSize(500, 360)}) {
      chooser.resize(size);
      QTRY_COMPARE(chooser.size(), size);
      // Finds the first push button of the window, so adding another one to the chooser could make
      // this test measure the wrong button.
      auto* cancel = chooser.findChild<QPushButton*>();
      QVERIFY(cancel);
      // One pixel of difference is allowed, since centres are rounded to whole pixels when widths
      // are odd or even.
      QVERIFY(qAbs(cancel->geometry().center().x() - chooser.Browser()->geometry().center().x()) <= 1);
      QVERIFY(cancel->geometry().top() >= chooser.Browser()->geometry().bottom());
      // Leaves less than 40 pixels for both side margins together: at a width of 500 the browser
      // must be wider than 460.
      QVERIFY(chooser.Browser()->width() > size.width() - 40);
    }
  }

  void cancelLeavesNoChoice() {
    TestGallery g;
    JChooserWnd chooser(QString::fromStdString(g.Page().string()), g.settings, g.profile);
    chooser.open();
    // Rejected straight after opening, without waiting for the gallery page to load.
    chooser.reject();
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
    QVERIFY(chooser.GetChoice().isEmpty());
  }

  void installedGalleriesChoose_data() {
    QTest::addColumn<QString>("gallery");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("choice");
    // The selector matches the end of a link's address, so the row does not depend on the folders
    // before it. The last column is likewise just the end of the expected choice.
    QTest::newRow("templates") << "thumb_cache/contents.htm" << "a[href$=\"feature.htm\"]" << "showcase/feature.htm";
    QTest::newRow("clip art") << "cb_browse/ClipArt/contents.htm" << "a[href$=\"heart.png\"]"
                              << "content/clipart/heart.png";
    QTest::newRow("backgrounds") << "cb_browse/Backgrounds/contents.htm" << "a[href$=\"linen.jpg\"]"
                                 << "content/backgrounds/linen.jpg";
  }
  void installedGalleriesChoose() {
    QFETCH(QString, gallery);
    QFETCH(QString, link);
    QFETCH(QString, choice);
    TestEnvironment env;
    env.UseBuiltInstall();
    JSettings settings;
    ProfileIni profile;
    const fs::path page = brimfold::test::BuiltInstall() / gallery.toStdString();
    JChooserWnd chooser(QString::fromStdString(page.string()), settings, profile);
    QSignalSpy finished(&chooser, &QDialog::finished);
    chooser.open();
    QVERIFY(WaitForLoad(chooser));
    // The row name becomes part of the picture's file name, with blanks replaced: "clip art" gives
    // chooser_clip_art.
    QVERIFY(brimfold::ui::test::Shot(chooser, QStringLiteral("chooser_") +
                                                  QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    Click(chooser, link);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QVERIFY2(chooser.GetChoice().endsWith(choice), qPrintable(chooser.GetChoice()));
    // A choice under content/ is already a full path. A template choice such as
    // showcase/feature.htm is relative and has to go through TemplatePath before the file can be
    // looked up.
    const std::string file = choice.startsWith(QStringLiteral("content/"))
                                 ? chooser.GetChoice().toStdString()
                                 : JChooserWnd::TemplatePath(settings, chooser.GetChoice().toStdString());
    QVERIFY2(fs::exists(file), file.c_str());
  }

  void openTemplateHandsOverTheTemplateFile() {
    TestEnvironment env;
    env.UseBuiltInstall();
    JSettings settings;
    ProfileIni profile;
    // The callback writes to this by reference, so it is declared before the chooser is opened.
    std::vector<std::string> opened;
    // ChooseTemplate returns while the dialog is still open. The QPointer turns null when the
    // dialog is deleted, which the test uses as the sign that it has finished.
    QPointer<JChooserWnd> chooser =
        ChooseTemplate(settings, profile, nullptr, [&](const std::string& file) { opened.push_back(file); });
    QVERIFY(chooser);
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Choose Template"));
    QVERIFY(WaitForLoad(*chooser));
    Click(*chooser, QStringLiteral("a[href$=\"midnight.htm\"]"));
    QTRY_VERIFY_WITH_TIMEOUT(chooser.isNull(), 30000); // closed and deleted
    // Comparing the whole vector also proves that the callback ran exactly once.
    QCOMPARE(opened, std::vector<std::string>{settings.GetTemplateDirectory() + "/showcase/midnight.htm"});
    QVERIFY(fs::exists(opened[0]));
  }

  void pictureChooserRefusesTiffAndTakesGif_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("used");
    QTest::newRow("gif") << "anim.gif" << true;
    // The upper-case ending checks that the refusal ignores case.
    QTest::newRow("TIF") << "scan.TIF" << false;
  }
  void pictureChooserRefusesTiffAndTakesGif() {
    QFETCH(QString, file);
    QFETCH(bool, used);
    TestEnvironment env;
    env.UseBuiltInstall();
    JSettings settings;
    ProfileIni profile;
    brimfold::test::RecordingPrompter prompter;
    const fs::path picture = env.Root() / "pictures" / file.toStdString();
    TestEnvironment::WriteFile(picture, "picture bytes");
    std::vector<std::string> chosen;
    QPointer<JChooserWnd> chooser = ChoosePicture(Gallery::Backgrounds, settings, profile, prompter, nullptr,
                                                  [&](const std::string& path) { chosen.push_back(path); });
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Choose Background"));
    QVERIFY(WaitForLoad(*chooser));
    Click(*chooser, QStringLiteral("a[href=\"browse_computer\"]"));
    QTRY_VERIFY_WITH_TIMEOUT(chooser->FileDialog() != nullptr, 30000);
    QVERIFY(PickFile(*chooser, picture));
    // The chooser closes in both cases, even when the picture is refused. What differs is whether
    // the callback gets the path or the user gets a message.
    QTRY_VERIFY(chooser.isNull());
    if (used) {
      QCOMPARE(chosen, std::vector<std::string>{picture.string()});
      QVERIFY(prompter.shown.empty());
    } else {
      QVERIFY(chosen.empty());
      QCOMPARE(prompter.shown.size(), std::size_t{1});
      QCOMPARE(prompter.shown[0].text, std::string(kTiffRefused));
    }
  }

  void gifIsAcceptedAndTiffRefused_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("gif") << "/p/anim.gif" << true;
    // Blanks after the name must not hide the ending: "ANIM.GIF " still counts as a GIF, and
    // "scan.Tiff" followed by a tab is still refused.
    QTest::newRow("GIF with trailing blank") << "/p/ANIM.GIF " << true;
    QTest::newRow("png") << "/p/a.png" << true;
    QTest::newRow("jpg") << "/p/a.jpg" << true;
    QTest::newRow("tif") << "/p/scan.tif" << false;
    QTest::newRow("TIFF") << "/p/scan.TIFF" << false;
    QTest::newRow("Tiff with trailing blank") << "/p/scan.Tiff\t" << false;
  }
  void gifIsAcceptedAndTiffRefused() {
    QFETCH(QString, choice);
    QFETCH(bool, accepted);
    brimfold::test::RecordingPrompter prompter;
    QCOMPARE(AcceptChosenPicture(choice.toStdString(), prompter), accepted);
    if (accepted) {
      QVERIFY(prompter.shown.empty());
    } else {
      QCOMPARE(prompter.shown.size(), std::size_t{1});
      QCOMPARE(prompter.shown[0].text, std::string(kTiffRefused));
      // Pins the wording itself, since the comparison above would still pass if the constant were
      // changed.
      QVERIFY(prompter.shown[0].text.starts_with("Web browsers cannot show TIFF pictures"));
    }
  }
};

} // namespace brimfold::ui

// Returns what qExec reports, which is 0 when all tests pass. The application object must already
// exist, because qExec does not create one and the chooser needs it.
int brimfold::ui::test::RunChooserTests(int argc, char** argv) {
  ChooserTest tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "chooser_test.moc"
