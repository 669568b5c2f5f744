// The spell-check dialog over the real checker (Hunspell, en_US), offscreen.
#include "JSpellDlg.h"
#include "ProfileIni.h"
#include "SpellOptionDialogs.h"
#include "SpellingTools.h"
#include "UiToolsTest.h"

#include "TestEnvironment.h"
#include "base/Settings.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"

#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace brimfold::ui {
namespace {

// Counts how often a widget is shown.
class ShowCounter : public QObject {
public:
  // Only watches the widget and does not own it. Shows that happen before this point are not
  // counted.
  explicit ShowCounter(QWidget& widget) { widget.installEventFilter(this); }
  int shows = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    // Returning false lets the event go on to the widget, so counting does not change how it
    // behaves.
    return false;
  }
};

// Gives the texts in the order shown. Tests compare the whole list, so an unexpected extra message
// fails them too.
std::vector<std::string> Messages(const brimfold::test::RecordingPrompter& prompter) {
  std::vector<std::string> out;
  for (const auto& shown : prompter.shown) out.push_back(shown.text);
  return out;
}

// One check's set-up: the built install's dictionary list, a profile in the test's folder.
struct SpellFixture {
  brimfold::test::TestEnvironment env;
  // The comma expression makes UseBuiltInstall run during member initialization, after `env`
  // exists and before `settings` is constructed. The value is always true; what matters is the
  // position between the two.
  bool builtInstall = (env.UseBuiltInstall(), true);
  JSettings settings;
  brimfold::test::RecordingPrompter prompter;
  ProfileIni profile;
  QWidget bar;
  // Comes last because it refers to the members above, and so it is destroyed before them. `bar`
  // is the parent under which tests look for the option dialogs.
  SpellingTools tools{settings, profile, prompter, &bar};
};

} // namespace

class SpellDialogTest : public QObject {
  Q_OBJECT

private slots:
  void oneWrongWordShowsTheDialogOnceAndChangeKeepsTheSpacing() {
    SpellFixture f;
    // The blank, line break and blank after the wrong word are deliberate: replacing the word must
    // leave them untouched.
    page::Document doc = page::Document::Parse("<html><body><p>A wrnog \n <b>word</b> here.</p></body></html>");
    JSpellDlg& dialog = f.tools.Dialog();
    ShowCounter counter(dialog);
    QSignalSpy finished(&dialog, &JSpellDlg::CheckFinished);
    QSignalSpy words(&dialog, &JSpellDlg::WordShown);

    QVERIFY(f.tools.CheckPage(doc));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Spell check web page"));
    QCOMPARE(dialog.ProblemLabel(), QStringLiteral("Not in dictionary:"));
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("wrnog"));
    QVERIFY(dialog.Suggestions().contains(QStringLiteral("wrong")));
    // The field starts out with the first suggestion. The test then sets "wrong" itself, so its
    // result does not depend on how the dictionary orders suggestions.
    QCOMPARE(dialog.ChangeTo(), dialog.Suggestions().first());
    QCOMPARE(words.count(), 1);
    QVERIFY(brimfold::ui::test::Shot(dialog, QStringLiteral("spell_dialog")));

    dialog.SetChangeTo(QStringLiteral("wrong"));
    // This was the only wrong word, so the change also ends the check: the finish signal carries
    // true and the dialog hides.
    dialog.Change();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.IsChecking());
    // A single show for the whole check means that the dialog was not hidden and shown again along
    // the way.
    QCOMPARE(counter.shows, 1);
    QCOMPARE(page::InnerHtml(*doc.Body()), std::string("<p>A wrong \n <b>word</b> here.</p>"));
    QCOMPARE(Messages(f.prompter), std::vector<std::string>{"Spell check is complete."});
  }

  void cancelStopsTheCheck() {
    SpellFixture f;
    // Holds two wrong words, so the check still has work left when it is cancelled. The text is
    // kept to show afterwards that the page did not change.
    const std::string body = "<p>Teh first wrnog word.</p>";
    page::Document doc = page::Document::Parse("<html><body>" + body + "</body></html>");
    JSpellDlg& dialog = f.tools.Dialog();
    ShowCounter counter(dialog);
    QSignalSpy finished(&dialog, &JSpellDlg::CheckFinished);

    QVERIFY(f.tools.CheckPage(doc));
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("Teh"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(counter.shows, 1);
    QCOMPARE(page::InnerHtml(*doc.Body()), body);
    // Cancelling gives the same closing message as a completed check; only the false in the finish
    // signal tells them apart.
    QCOMPARE(Messages(f.prompter), std::vector<std::string>{"Spell check is complete."});

    // The next check starts afresh.
    QVERIFY(f.tools.CheckPage(doc));
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("Teh"));
    // Ignore moves on to the second word, which the cancelled check never reached.
    dialog.Ignore();
    QCOMPARE(dialog.ProblemWord(), QStringLiteral("wrnog"));
  }

  void aPageWithoutProblemsNeverShowsTheDialog() {
    SpellFixture f;
    page::Document doc = page::Document::Parse("<html><body><p>All words are right.</p></body></html>");
    ShowCounter counter(f.tools.Dialog());
    QSignalSpy finished(&f.tools.Dialog(), &JSpellDlg::CheckFinished);
    QVERIFY(f.tools.CheckPage(doc));
    // The finish signal comes even though the dialog was never shown, so a listener can rely on it
    // for pages without errors too.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(counter.shows, 0);
    QCOMPARE(Messages(f.prompter), std::vector<std::string>{"Spell check is complete, no problems were found."});
  }

  void optionsMenuListsTheCommandsAndTheDictionaries() {
    SpellFixture f;
    QMenu& menu = f.tools.OptionsMenu();
    const QList<QAction*> actions = menu.actions();
    // The separator is an action as well, so three commands make four entries.
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("Spell check options..."));
    QCOMPARE(actions[1]->text(), QStringLiteral("Edit personal dictionary..."));
    QVERIFY(actions[2]->isSeparator());
    QCOMPARE(actions[3]->text(), QStringLiteral("Choose language"));
    const QList<QAction*> languages = actions[3]->menu()->actions();
    QCOMPARE(languages.size(), 1);
    QCOMPARE(languages[0]->text(), QStringLiteral("English (United States)"));
    QVERIFY(languages[0]->isChecked());

    // The language is already ticked although no default is stored. Only choosing it in the menu
    // writes the setting.
    QVERIFY(!f.settings.GetDefaultDictionary());
    languages[0]->trigger();
    QCOMPARE(f.settings.GetDefaultDictionary(), std::optional<std::string>("English (United States)"));
  }

  void optionsDialogChangesTheCheckerAndTheProfile() {
    SpellFixture f;
    f.tools.OptionsMenu().actions()[0]->trigger();
    // trigger() has returned with the dialog still open, so it does not block, and the test can
    // find it as a child of `bar`.
    auto* dialog = f.bar.findChild<JSpellOptionsDlg*>();
    QVERIFY(dialog);
    const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 10);
    QCheckBox* allCaps = nullptr;
    // Found by its label, so the order of the boxes does not matter here.
    for (QCheckBox* box : boxes)
      if (box->text() == QStringLiteral("Ignore all caps words")) allCaps = box;
    QVERIFY(allCaps);
    QVERIFY(!allCaps->isChecked());
    QVERIFY(brimfold::ui::test::Shot(*dialog, QStringLiteral("spell_options")));
    allCaps->setChecked(true);
    dialog->accept();
    // Accepting must reach two places: the running checker, and the profile, where the option is
    // stored as 1.
    QVERIFY(f.tools.Checker().Options().ignoreAllCapsWords);
    QCOMPARE(f.profile.ReadInt("Spelling", "IgnoreAllCapsWords"), std::optional<int>(1));
  }

  void personalDictionaryEditsAreUsedAtOnce() {
    SpellFixture f;
    // Makes sure the word is unknown at first, so that accepting it later can only come from the
    // edit.
    QVERIFY(!f.tools.Checker().IsAccepted("Brimfoldish"));
    f.tools.OptionsMenu().actions()[1]->trigger();
    auto* dialog = f.bar.findChild<JUserDictionaryDlg*>();
    QVERIFY(dialog);
    auto* words = dialog->findChild<QPlainTextEdit*>();
    QVERIFY(words);
    // The extra empty line must not reach the file, which is expected to hold the word and one
    // line break.
    words->setPlainText(QStringLiteral("Brimfoldish\n\n"));
    dialog->accept();
    QVERIFY(f.tools.Checker().IsAccepted("Brimfoldish"));
    QCOMPARE(brimfold::test::TestEnvironment::ReadFile(*f.tools.Checker().UserDictionary()),
             std::string("Brimfoldish\n"));
  }

  void optionsGoBackToTheProfile() {
    brimfold::test::TestEnvironment env;
    env.UseBuiltInstall();
    JSettings settings;
    brimfold::test::RecordingPrompter prompter;
    {
      // These three live only in this block. At its end they go in reverse order, the tools before
      // the profile they use, so whatever they save is written before the profile is read again.
      ProfileIni profile;
      QWidget bar;
      SpellingTools tools(settings, profile, prompter, &bar);
      tools::SpellOptions options = tools.Checker().Options();
      options.ignoreAllCapsWords = true;
      tools.Checker().SetOptions(options);
    }
    ProfileIni reread;
    QCOMPARE(reread.ReadInt("Spelling", "IgnoreAllCapsWords"), std::optional<int>(1));
    // This option was not touched above, yet it is in the profile: the options are written as a
    // whole, not just the changed one.
    QCOMPARE(reread.ReadInt("Spelling", "CaseSensitive"), std::optional<int>(1));
    QVERIFY(std::filesystem::exists(ProfileIni::DefaultFile()));
    // The profile has to lie inside the test's own folder, so that a run leaves the user's real
    // settings alone.
    QVERIFY(ProfileIni::DefaultFile().string().starts_with(env.Root().string()));
  }
};

} // namespace brimfold::ui

// Defined with its full name outside the namespace block, so it matches the declaration in the
// shared header. The result is the count of failed tests.
int brimfold::ui::test::RunSpellDialogTests(int argc, char** argv) {
  SpellDialogTest tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "spell_dialog_test.moc"
