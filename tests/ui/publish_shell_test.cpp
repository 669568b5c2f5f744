// Publishing through the whole application offscreen: the server view in the
// lower pane, the upload and share bars, against a real FTP server on loopback.
#include "FtpTestServer.h"
#include "PageFixture.h"
#include "TestEnvironment.h"

#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/JPropertyView.h"
#include "app/PublishingShell.h"
#include "page/DomWriter.h"
#include "page/JHtmlView.h"
#include "publish/BookmarkTable.h"
#include "publish/JBMWizard.h"
#include "publish/JAuctionWindow.h"
#include "publish/JFtpTree.h"
#include "publish/JFtpPrompt.h"
#include "publish/JFtpView.h"
#include "publish/JLocationDlg.h"
#include "publish/HttpsWarning.h"
#include "publish/JShareBar.h"
#include "publish/ListingPanel.h"
#include "tools/BuyerView.h"
#include "publish/JUploadBar.h"
#include "publish/QuickPost.h"
#include "publish/Sharing.h"
#include "publish/StringCipher.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace brimfold {

namespace {

namespace fs = std::filesystem;

// A page of two real pictures in thumbnail mode, written where its fixture's
// environment keeps it.
fs::path WriteThumbnailPage(test::PageFixture& pages) {
  pages.OpenTemplate(2, 1, "lamp");
  pages.AddPictures({pages.Picture("Beach Day.png", 80, 60), pages.Picture("lamp.jpg")});
  pages.page->ThumbnailsOn(pages.ImageFolder());
  // The serialized document is the one left by ThumbnailsOn, so the file must be written last.
  // Serialized earlier, it would hold the page as it was before the thumbnails were switched on.
  const fs::path path = pages.env.Root() / "lamp.htm";
  test::TestEnvironment::WriteFile(path, page::Serialize(pages.page->Doc()));
  return path;
}

// Acts on the modal dialog of type `Dialog` once it is shown.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> act, int attempts = 500) {
  // Every attempt is a fresh 20 ms timer, so 500 attempts mean 501 looks, or about ten seconds.
  // Call this before the click that opens the dialog: a modal dialog runs its own event loop
  // inside that click, and the timer fires there. If the dialog never comes, `act` is dropped
  // silently, so callers check something that `act` sets.
  QTimer::singleShot(20, [act = std::move(act), attempts]() mutable {
    // The cast gives null both when no modal widget is up and when one of another type is, so a
    // different dialog in front just uses up attempts.
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
      act(*dialog);
    else if (attempts > 0)
      WhenShown<Dialog>(std::move(act), attempts - 1);
  });
}

// With BRIMFOLD_UI_SHOTS set to a folder, the tests leave pictures of the windows there.
void Shoot(QWidget& widget, const char* name) {
  // qgetenv returns an empty array for an unset variable, so unset and empty both mean that no
  // picture is saved.
  const QByteArray folder = qgetenv("BRIMFOLD_UI_SHOTS");
  if (!folder.isEmpty())
    widget.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Looks through the whole record for an exact text, so it still finds a message after later ones
// have been shown.
bool Shown(const test::RecordingPrompter& prompter, const std::string& text) {
  return std::any_of(prompter.shown.begin(), prompter.shown.end(),
                     [&](const test::RecordingPrompter::Shown& shown) { return shown.text == text; });
}

// A self-signed certificate for "shop.example", made with openssl; its fingerprint as openssl prints it.
struct SelfSigned {
  // Holds the private key first and the certificate appended after it, so one path gives the
  // server both.
  fs::path pem;
  // Stays empty when the openssl request fails, which is how a test learns that there is no
  // certificate.
  std::string fingerprint;

  explicit SelfSigned(const fs::path& folder) : pem(folder / "server.pem") {
    fs::create_directories(folder);
    const std::string crt = pem.string() + ".crt";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=shop.example -keyout '" +
                             pem.string() + "' -out '" + crt + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
      return;
    // openssl writes the key and the certificate to separate files. Both are read before the key
    // file is overwritten with the two joined.
    test::TestEnvironment::WriteFile(pem, test::TestEnvironment::ReadFile(pem) + test::TestEnvironment::ReadFile(crt));
    FILE* pipe = popen(("openssl x509 -noout -fingerprint -sha256 -in '" + crt + "'").c_str(), "r");
    char buffer[256] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    const std::string out(buffer, n);
    // Keeps what stands between the first '=' and the line end. For "SHA256 Fingerprint=AB:CD\n"
    // the '=' is at 18 and the newline at 24, so substr(19, 5) gives "AB:CD".
    fingerprint = out.substr(out.find('=') + 1, out.find('\n') - out.find('=') - 1);
  }
};

// The application on the page above, with a bookmark "shop" for a pyftpdlib
// server's root whose web folder is http://www.example.org.
struct Shell {
  // Must stay ahead of `pagePath`, whose initializer writes the page through it. The fixture
  // brings its own environment for the page; `env` below is a second one, which holds the served
  // folder and the certificate.
  test::PageFixture pages;
  fs::path pagePath = WriteThumbnailPage(pages);
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  std::unique_ptr<test::FtpTestServer> server;
  // Declared after the prompter and the server, so it is destroyed before them; the application
  // holds a plain pointer to the prompter.
  std::unique_ptr<ui::CShowloomApp> app;

  // Filled only when the shell is built with `ftps`; reading the fingerprint from it is valid only
  // then.
  std::optional<SelfSigned> certificate;

  // With `ftps` the server speaks explicit FTPS with a self-signed certificate;
  // with `throttle` it takes that many bytes a second.
  explicit Shell(bool ftps = false, long throttle = 0) {
    env.UseBuiltInstall();
    // This folder is the single entry in the server's root, which the tests rely on when they wait
    // for a tree root with exactly one child.
    fs::create_directories(Served() / "pics");
    test::FtpTestServer::Options options;
    options.root = Served();
    options.throttleBytesPerSecond = throttle;
    if (ftps)
      options.certificate = certificate.emplace(env.Root() / "certificate").pem;
    // The server comes before the bookmark because the bookmark needs its port, user and password.
    server = std::make_unique<test::FtpTestServer>(options);
    JSettings settings;
    ServerBookmark shop;
    shop.name = "shop";
    shop.server = ftps ? "ftps://127.0.0.1" : "127.0.0.1";
    shop.port = server->Port();
    shop.login = server->Settings().user;
    // The bookmark takes the enciphered password, made with a cipher from the same settings that
    // the table is saved with below.
    shop.password = *JStringCipher::FromSettings(settings).EncipherPassword(server->Settings().password).text;
    shop.serverFolder = "/";
    shop.webFolder = "http://www.example.org";
    BookmarkTable table;
    table.Add(shop);
    table.SaveUserBookmarks(settings, prompter);
  }

  // Without `scripted` the application shows its own message boxes and prompts.
  bool Start(bool scripted = true) {
    // The old application is destroyed before the new one is built. Assigning the result of
    // make_unique alone would construct the second while the first was still alive.
    app.reset();
    app = std::make_unique<ui::CShowloomApp>(
        ui::AppOptions{pagePath.string(), scripted ? &prompter : nullptr, nullptr, false});
    // A failed InitInstance returns false at once. Otherwise qWaitFor keeps the event loop turning
    // for up to 30 seconds until the page has loaded, so tests start on a finished page.
    return app->InitInstance() && QTest::qWaitFor([&] { return !app->PageView()->IsLoading(); }, 30000);
  }
  // The server's root on the local disk, so tests can check an upload by looking at files
  // directly.
  fs::path Served() const { return env.Root() / "served"; }
  // Dereferences the application, so it may be used only after Start.
  ui::PublishingShell& Publishing() { return *app->Publishing(); }
  void Click(TaskButton button) { app->TaskPane()->TaskButtonWidget(button)->click(); }
};

} // namespace

// Qt Test runs each private slot as a test of its own. The class has no data members: every slot
// builds its fixtures locally, so the tests do not depend on their order.
class PublishShellTest : public QObject {
  Q_OBJECT

private slots:
  void connectFillsTheServerTreeAndDecliningTheDisconnectKeepsUpload() {
    Shell shell;
    QVERIFY(shell.Start());
    shell.Click(TaskButton::UploadToWeb);
    ui::JFtpView* view = shell.Publishing().FtpView();
    QTRY_COMPARE(shell.app->Frame()->FtpView(), static_cast<QWidget*>(view));
    // The server view takes the place of the page view, so the document has no page host while
    // uploading.
    QVERIFY(!shell.app->Doc()->GetPageHost());
    QCOMPARE(shell.app->TaskPane()->Bar(TaskBar::Upload), static_cast<QWidget*>(shell.Publishing().UploadBar()));

    shell.Publishing().UploadBar()->ConnectButton()->click();
    ui::JFtpTree& tree = *view->RemoteTree();
    // The root item may not exist until the listing arrives, hence the null test before its
    // children are counted.
    QTRY_VERIFY_WITH_TIMEOUT(tree.RootItem() && tree.RootItem()->childCount() == 1, 20000);
    QCOMPARE(tree.RootItem()->child(0)->text(0), QStringLiteral("pics"));
    QTRY_VERIFY(shell.Publishing().UploadBar()->DisconnectButton()->isEnabled());
    Shoot(*shell.app->Frame(), "shell-upload");

    shell.prompter.script = {Answer::No};
    // Other messages may already have been recorded, so the test compares the count before and
    // after the click rather than expecting a fixed number.
    const std::size_t asked = shell.prompter.shown.size();
    shell.Click(TaskButton::ChangeText);
    QCOMPARE(shell.prompter.shown.size(), asked + 1);
    QVERIFY(shell.prompter.shown.back().question);
    ui::JPropertyView& pane = *shell.app->TaskPane();
    // The click on the other task button must be undone after "No": the pane shows Upload as
    // checked again, and the view and the connection stay as they were.
    QVERIFY(pane.IsChecked(TaskButton::UploadToWeb));
    QVERIFY(!pane.IsChecked(TaskButton::ChangeText));
    QCOMPARE(shell.app->Frame()->FtpView(), static_cast<QWidget*>(view));
    QVERIFY(shell.Publishing().UploadBar()->DisconnectButton()->isEnabled());
  }

  // The certificate question of a self-signed FTPS server, in the application's own
  // prompt; the answer is remembered, so the next run connects without asking.
  void anUnknownCertificateIsAskedAboutOnceAndRemembered() {
    Shell shell(true);
    const std::string fingerprint = shell.certificate->fingerprint;
    QVERIFY(!fingerprint.empty());
    QString asked;
    for (int run = 0; run < 2; ++run) {
      // With no scripted prompter, the application opens its real prompt. The second round
      // replaces the application but keeps the shell's environment and server, so what the first
      // run stored is still there.
      QVERIFY(shell.Start(false));
      shell.Click(TaskButton::UploadToWeb);
      ui::JFtpView* view = shell.Publishing().FtpView();
      // Only the first run has a watcher that answers the prompt. In the second the tree has to
      // fill without anyone clicking Yes.
      if (run == 0)
        WhenShown<ui::JFtpPrompt>([&asked](ui::JFtpPrompt& prompt) {
          asked = prompt.findChild<QLabel*>(QStringLiteral("message"))->text();
          Shoot(prompt, "certificate-question");
          QCOMPARE(prompt.FirstButton()->text(), QStringLiteral("Yes"));
          prompt.FirstButton()->click();
        });
      shell.Publishing().UploadBar()->ConnectButton()->click();
      ui::JFtpTree& tree = *view->RemoteTree();
      QTRY_VERIFY_WITH_TIMEOUT(tree.RootItem() && tree.RootItem()->childCount() == 1, 20000);
      QCOMPARE(tree.RootItem()->child(0)->text(0), QStringLiteral("pics"));
      if (run == 0) {
        // The prompt must show the same colon-separated digits that openssl printed, after its own
        // "SHA256:" prefix.
        QVERIFY2(asked.contains(QStringLiteral("SHA-256 fingerprint: SHA256:") + QString::fromStdString(fingerprint)),
                 qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("Subject: CN=shop.example")), qPrintable(asked));
        asked.clear();
      }
      QVERIFY2(asked.isEmpty(), qPrintable(asked));
    }
  }

  // Quitting while a file goes up asks first; "No" goes on, "Yes" stops the
  // transfer (its partial file leaves the server) and then quits. Stop is
  // enabled only while something runs.
  void quittingDuringATransferAsksAndStopsItFirst() {
    // At 256 KiB a second the 8 MiB file below needs about 32 seconds, longer than the 20 second
    // wait for it to appear, so the transfer is still running when the window is closed.
    Shell shell(false, 256 * 1024);
    QVERIFY(shell.Start());
    shell.Click(TaskButton::UploadToWeb);
    ui::JUploadBar& bar = *shell.Publishing().UploadBar();
    bar.ConnectButton()->click();
    // Waits for the connection and also for idle, since the next check expects Stop to be disabled
    // because nothing runs.
    QTRY_VERIFY_WITH_TIMEOUT(bar.DisconnectButton()->isEnabled() && !shell.app->Ftp()->Busy(), 20000);
    QVERIFY(!bar.StopButton()->isEnabled());
    const fs::path big = shell.env.Root() / "big.bin";
    test::TestEnvironment::WriteFile(big, std::string(8 << 20, 'x'));
    shell.app->Ftp()->QueueUpload({big.string()}, "\\pics", "\\pics");
    // Checked without waiting: Stop has to be enabled by the time QueueUpload returns.
    QVERIFY(bar.StopButton()->isEnabled());
    // The partial file must be seen on the server first; otherwise its absence at the end would
    // prove nothing about the clean-up.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(shell.Served() / "pics" / "big.bin"), 20000);

    shell.prompter.script = {Answer::No};
    // QWidget::close returns false when the close event is refused, which is what "No" must lead
    // to.
    QVERIFY(!shell.app->Frame()->close());
    QVERIFY(shell.app->Frame()->isVisible());
    QVERIFY(shell.prompter.shown.back().question);
    QVERIFY(shell.prompter.shown.back().text.starts_with("Warning: Brimfold is still working on the server."));
    QVERIFY(shell.app->Ftp()->Busy());

    shell.prompter.script = {Answer::Yes};
    shell.app->Frame()->close();
    // The window may close only after the transfer has been stopped, so the test waits for it to
    // disappear instead of relying on what close returns.
    QTRY_VERIFY_WITH_TIMEOUT(!shell.app->Frame()->isVisible(), 20000);
    QVERIFY(!shell.app->Ftp()->Busy());
    QVERIFY(!fs::exists(shell.Served() / "pics" / "big.bin"));
  }

  void enteringUploadWithoutBookmarksStartsTheWizard() {
    Shell shell;
    // The shell's constructor has saved a bookmark file, so it is deleted before Start to give the
    // application none to read.
    fs::remove(JSettings().GetUserBookmarkFile());
    QVERIFY(shell.Start());
    bool wizardShown = false;
    WhenShown<ui::JBMWizard>([&wizardShown](ui::JBMWizard& wizard) {
      wizardShown = true;
      wizard.reject();
    });
    shell.Click(TaskButton::UploadToWeb);
    QTRY_VERIFY(wizardShown);
    // Rejecting the wizard does not cancel the switch: the server view is in the lower pane all
    // the same.
    QCOMPARE(shell.app->Frame()->FtpView(), static_cast<QWidget*>(shell.Publishing().FtpView()));
  }

  // The auction window shows the listing as a marketplace page shows it, with the snippet
  // the seller edits and what the listing check finds; Copy takes the edited snippet.
  void auctionWindowShowsAndChecksTheListing() {
    // Works on a page model and the window alone, without the application or a server.
    test::PageFixture pages;
    WriteThumbnailPage(pages);
    test::RecordingPrompter prompter;
    ui::JAuctionWindow window(prompter);
    ui::JAuctionWindow::Target target;
    target.page = pages.page.get();
    target.uploadAddress = "http://www.example.org/shop";
    target.listingSizeLimit = 500000;
    ui::ListingPanel& listing = *window.Listing();
    // Connected before Open, so that the first display cannot be missed.
    QSignalSpy shown(&listing, &ui::ListingPanel::Shown);
    window.Open(target);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 1, 30000);
    // The plain http upload address is the only thing wrong here; the size limit adds no problem.
    // The second half of the test changes the address to https and expects none.
    QCOMPARE(listing.Problems().size(), std::size_t(1));
    QCOMPARE(listing.Problems()[0].kind, ListingProblemKind::NotHttps);
    QVERIFY(listing.CheckList()->item(0)->text().startsWith(QStringLiteral("Not https: ")));
    QVERIFY2(listing.SnippetText().starts_with("Caption 1"), listing.SnippetText().c_str());

    // What the preview shows, read in the program's own script world (the page's scripts are off).
    auto shownText = [&](const QString& script) {
      // The script's answer arrives later through the event loop. The optional tells "not answered
      // yet" from an empty answer, and a timeout yields a text that no comparison below expects.
      std::optional<QString> answer;
      listing.Preview()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                               [&](const QVariant& value) { answer = value.toString(); });
      return QTest::qWaitFor([&] { return answer.has_value(); }, 10000) ? *answer : QStringLiteral("(no answer)");
    };
    QCOMPARE(shownText(QStringLiteral("String(!!document.querySelector('.bf-listing #BFD_AC_TABLE'))")),
             QStringLiteral("true"));

    listing.SnippetEdit()->setFocus();
    // Selecting everything makes the typed text replace the "Caption 1" snippet instead of being
    // inserted into it.
    listing.SnippetEdit()->selectAll();
    QTest::keyClicks(listing.SnippetEdit(), "Two pictures of a lamp");
    // Taken after the last key, so the display waited for is one that includes the whole text.
    const qsizetype before = shown.count();
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > before, 30000);
    QCOMPARE(shownText(QStringLiteral("document.querySelector('.host [property=description]').textContent")),
             QStringLiteral("Two pictures of a lamp"));

    QTest::mouseClick(listing.PhoneWidth(), Qt::LeftButton, {}, QPoint(8, listing.PhoneWidth()->height() / 2));
    // `before` dates from ahead of the text's redisplay, so a further one is needed for the new
    // width: with `before` at 1, the text brings 2 and the width 3, and only 3 exceeds `before` +
    // 1.
    QTRY_VERIFY_WITH_TIMEOUT(listing.Preview()->width() == ui::BuyerView::kPhoneWidth && shown.count() > before + 1,
                             30000);
    QCOMPARE(shownText(QStringLiteral("String(window.innerWidth)")), QStringLiteral("390"));
    Shoot(window, "auction-window-listing");

    window.CopyHtmlButton()->click();
    QVERIFY(QGuiApplication::clipboard()->text().contains(
        QStringLiteral("<span property=\"description\">Two pictures of a lamp</span>")));
    window.accept();

    target.uploadAddress = "https://www.example.org/shop";
    // The same window is opened a second time, so it must check the new target and not keep the
    // earlier findings.
    window.Open(target);
    QTRY_VERIFY_WITH_TIMEOUT(listing.CheckList()->count() == 1, 30000);
    QVERIFY(listing.Problems().empty());
    QCOMPARE(listing.CheckList()->item(0)->text(), QStringLiteral("The listing passes the marketplace check."));
    window.accept();
  }

  void quickPostPublishesAndTheShareBarCopiesItsAddresses() {
    Shell shell;
    QVERIFY(shell.Start());
    shell.Click(TaskButton::UploadToWeb);
    QTRY_VERIFY(shell.app->Frame()->FtpView());
    // ConfirmPlaceholders is tried on a separate prompter first. Only if it returns false there
    // does the application's script get a Yes, so no unused answer is left in the script.
    test::RecordingPrompter probe;
    if (!ConfirmPlaceholders(shell.Publishing().FtpView()->PageImages(), probe))
      shell.prompter.script.push_back(Answer::Yes);

    // The space in the typed folder turns into an underscore: the files, the stored folder and the
    // addresses below all use "my_shop".
    WhenShown<ui::JLocationDlg>([](ui::JLocationDlg& location) {
      location.Edit()->setText(QStringLiteral("my shop"));
      location.accept();
    });
    shell.Publishing().UploadBar()->QuickPostButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(Shown(shell.prompter, "Your web page has been posted to the Internet!"), 30000);
    QVERIFY(fs::is_regular_file(shell.Served() / "my_shop" / "lamp.htm"));
    QVERIFY(fs::is_regular_file(shell.Served() / "my_shop" / "lamp" / "lamp.jpg"));
    QVERIFY(fs::is_regular_file(shell.Served() / "my_shop" / "lamp" / "bfth_lamp.jpg"));
    // A new settings object, so the values come from what the application stored and not from an
    // object it shares.
    JSettings settings;
    QCOMPARE(settings.GetDefaultUploadFolder().value_or(""), std::string("my_shop"));
    QVERIFY(test::TestEnvironment::ReadFile(settings.GetUploadList())
                .find("\"" + shell.pagePath.string() + "\" \"http://www.example.org/my_shop\"") != std::string::npos);
    QTRY_VERIFY(!shell.Publishing().UploadBar()->DisconnectButton()->isEnabled());

    // "Use page": the share bar works on the page view, which is back.
    shell.Click(TaskButton::UsePage);
    QVERIFY(shell.app->Frame()->PageView());
    QTRY_VERIFY_WITH_TIMEOUT(!shell.app->PageView()->IsLoading(), 30000);
    ui::JShareBar& share = *shell.Publishing().ShareBar();
    Shoot(*shell.app->Frame(), "shell-share");
    QCOMPARE(shell.app->TaskPane()->Bar(TaskBar::Share), static_cast<QWidget*>(&share));
    // The bookmark's web folder is plain http: marketplaces will not show the pictures.
    QVERIFY(!share.Warning()->isHidden());
    // The address given here is arbitrary; the comparison shows that the warning reads the same
    // for the bookmark's http address.
    QCOMPARE(share.Warning()->Text().toStdString(), *MarketplaceHttpsWarning(std::string("http://x")));
    share.PageAddressButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.example.org/my_shop/lamp.htm"));
    QCOMPARE(shell.prompter.shown.back().text, PageAddressCopiedText());

    QStringList names;
    bool warned = false;
    // Runs inside the click on the auction button below. The results go into locals that are
    // checked after the click returns, and accept() is what lets it return.
    WhenShown<ui::JAuctionWindow>([&names, &warned](ui::JAuctionWindow& window) {
      warned = !window.Warning()->isHidden();
      for (int row = 0; row < window.ImageList()->count(); ++row)
        names.append(window.ImageList()->item(row)->text());
      window.ImageList()->setCurrentRow(1);
      Shoot(window, "auction-window");
      window.CopyHtmlButton()->click();
      window.accept();
    });
    QVERIFY(!shell.app->PageView()->IsDirty());
    share.AuctionButton()->click();
    // Copying the auction HTML changes nothing in the page to save.
    QVERIFY(!shell.app->PageView()->IsDirty());
    // The list shows the posted names: "Beach Day.png" has become "Beach_Day.jpg", with an
    // underscore for the space and a JPEG extension.
    QCOMPARE(names, (QStringList{QStringLiteral("Beach_Day.jpg"), QStringLiteral("lamp.jpg")}));
    QVERIFY(warned);
    QCOMPARE(shell.prompter.shown.back().text, AuctionHtmlCopiedText());
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->text().startsWith(
        QStringLiteral("<div align=\"center\" class=\"bf-listing\">\r\n  <center>\r\n  <table ID=\"BFD_AC_TABLE\"")));
    // In the copied HTML the thumbnails carry full web addresses, since a relative "./lamp/" would
    // not resolve on another site's page.
    QVERIFY(copied->text().contains(QStringLiteral("src=\"http://www.example.org/my_shop/lamp/bfth_lamp.jpg\"")));
    QVERIFY(!copied->text().contains(QStringLiteral("src=\"./lamp/")));
    QCOMPARE(copied->html(), copied->text());
    // The page in the view points at its local pictures again.
    std::vector<std::string> images;
    shell.app->PageView()->CollectImageFiles(page::ImageSelection::UserOnly, images);
    QVERIFY(!images.empty());
    QVERIFY(images.front().starts_with("./lamp/"));
  }
};

} // namespace brimfold

// Supplies a main that creates the QApplication and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(brimfold::PublishShellTest)
#include "publish_shell_test.moc"
