/*
 * Keeps the main window's menus as data: one row per item or separator, holding its text, prompt
 * and keys together. BuildCommands writes the rows, with two small helpers that turn key
 * combinations and task buttons into the types a row takes. MainWindowCommands keeps the result
 * and hands out the same list at every call. Row order counts, since it is the order of the items
 * within a menu. The menus' own captions come separately from MenuTitle.
 */
#include "app/CommandTable.h"

#include "app/CommandIds.h"
#include "document/TaskPaneHost.h"
#include "tools/JViewModeDlg.h"

namespace brimfold::ui {

namespace {

// Takes a combination so that a bare key such as Qt::Key_F6 and a modified one such as Qt::SHIFT |
// Qt::Key_F6 both convert to the parameter.
QKeySequence Key(QKeyCombination key) { return QKeySequence(key); }

// A scoped enum does not turn into an int by itself. The value of a TaskButton is used as its
// command id, so renumbering that enum changes the ids of the task rows.
int Id(TaskButton task) { return static_cast<int>(task); }

// A row that names only its menu keeps the default id 0 and so is a separator; a trailing true
// makes a row checkable. Cut and Copy carry the guarded ids 32964 and 32965, outside the editing
// range 32800 to 32887, while Paste at 32805 lies inside it, so the plain and guarded ids are not
// interchangeable for code that tests the range.
std::vector<CommandRow> BuildCommands() {
  const auto ctrl = [](Qt::Key key) { return Key(Qt::CTRL | key); };
  const auto ctrlShift = [](Qt::Key key) { return Key(Qt::CTRL | Qt::SHIFT | key); };
  using M = MenuId;
  // The keys spelled out here all differ, and a new one has to as well: Qt treats a shortcut
  // shared by two active actions as ambiguous and triggers neither. Shift+Tab reaches Qt as
  // Key_Backtab, hence that key in the reverse of Ctrl+Tab. The help keys are the platform's
  // standard ones.
  return {
      {M::File, cmd::FileNew, QStringLiteral("&New"), QStringLiteral("Load default page"), {ctrl(Qt::Key_N)}},
      {M::File},
      {M::File, cmd::FileOpen, QStringLiteral("&Open..."), QStringLiteral("Open existing page"), {ctrl(Qt::Key_O)}},
      {M::File, cmd::OpenTemplate, QStringLiteral("Open &Template..."), QString(), {ctrl(Qt::Key_T)}},
      {M::File},
      {M::File, cmd::FileSave, QStringLiteral("&Save"), QStringLiteral("Save current page"), {ctrl(Qt::Key_S)}},
      {M::File, cmd::FileSaveAs, QStringLiteral("Save &As..."), QStringLiteral("Save active page with new name"),
       {ctrlShift(Qt::Key_S)}},
      {M::File},
      // The place of the recent-file entries.
      {M::File, cmd::FileMru1, QStringLiteral("Recent File"), QStringLiteral("Open this document")},
      {M::File},
      {M::File, cmd::AppExit, QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents"),
       {ctrl(Qt::Key_Q)}},

      {M::Edit, cmd::EditUndo, QStringLiteral("&Undo"), QStringLiteral("Undo the last action"), {ctrl(Qt::Key_Z)}},
      {M::Edit, cmd::EditRedo, QStringLiteral("&Redo"), QStringLiteral("Redo the previously undone action"),
       {ctrl(Qt::Key_Y), ctrlShift(Qt::Key_Z)}},
      {M::Edit},
      {M::Edit, cmd::GuardedCut, QStringLiteral("Cu&t"), QString(), {ctrl(Qt::Key_X)}},
      {M::Edit, cmd::GuardedCopy, QStringLiteral("&Copy"), QString(), {ctrl(Qt::Key_C)}},
      {M::Edit, cmd::EditPaste, QStringLiteral("&Paste"), QStringLiteral("Paste"), {ctrl(Qt::Key_V)}},
      {M::Edit, cmd::EditSelectAll, QStringLiteral("Select &All"), QStringLiteral("Select the whole page"),
       {ctrl(Qt::Key_A)}},
      {M::Edit},
      {M::Edit, cmd::EditBookmarks, QStringLiteral("Edit FTP &Bookmarks"), QStringLiteral("Edit FTP Bookmarks"),
       {ctrl(Qt::Key_B)}},
      {M::Edit},
      {M::Edit, cmd::EditFind, QStringLiteral("&Find"), QStringLiteral("Find text"), {ctrl(Qt::Key_F)}},

      {M::View, cmd::ViewEdit, QStringLiteral("&Edit"), JViewModeDlg::EditTip(),
       {ctrlShift(Qt::Key_E)}, true},
      {M::View, cmd::ViewPreview, QStringLiteral("&Preview"), JViewModeDlg::PreviewTip(), {ctrlShift(Qt::Key_P)}, true},
      {M::View, cmd::ViewPhone, QStringLiteral("P&hone"), JViewModeDlg::PhoneTip(), {ctrlShift(Qt::Key_O)}, true},
      {M::View},
      // As in web browsers: the keyboard goes round the page, the task buttons, the bars
      // and the Edit / Preview switch.
      {M::View, cmd::NextPane, QStringLiteral("&Next pane"),
       QStringLiteral("Move to the next part of the window: page, tasks, bars, view switch"),
       {Key(Qt::Key_F6), ctrl(Qt::Key_Tab)}},
      {M::View, cmd::PreviousPane, QStringLiteral("Pre&vious pane"), QStringLiteral("Move to the previous part of the window"),
       {Key(Qt::SHIFT | Qt::Key_F6), ctrlShift(Qt::Key_Backtab)}},

      {M::Tasks, Id(TaskButton::ChooseTheme), QStringLiteral("Choose &theme"),
       QStringLiteral("Choose template and modify theme"), {ctrl(Qt::Key_1)}, true},
      {M::Tasks, Id(TaskButton::AddImages), QStringLiteral("Add &images"), QStringLiteral("Add or modify digital images"),
       {ctrl(Qt::Key_2)}, true},
      {M::Tasks, Id(TaskButton::ChangeText), QStringLiteral("Change te&xt"), QStringLiteral("Add or change text"),
       {ctrl(Qt::Key_3)}, true},
      {M::Tasks, Id(TaskButton::UploadToWeb), QStringLiteral("&Upload to web"), QStringLiteral("Transfer page to web space"),
       {ctrl(Qt::Key_4)}, true},
      {M::Tasks, Id(TaskButton::UsePage), QStringLiteral("Use &page"), QStringLiteral("Use page in e-mail or auction"),
       {ctrl(Qt::Key_5)}, true},
      {M::Tasks},
      {M::Tasks, cmd::AddImages, QStringLiteral("&Add/remove images..."), QStringLiteral("Add, remove, or re-order images"),
       {ctrlShift(Qt::Key_I)}},
      {M::Tasks, cmd::ModifyImages, QStringLiteral("&Modify images..."),
       QStringLiteral("Edit images (brightness, compress, rotate, size)"), {ctrlShift(Qt::Key_M)}},
      {M::Tasks, cmd::UseThumbnails, QStringLiteral("Use t&humbnails"),
       QStringLiteral("Use smaller version of images as links to larger"), {ctrlShift(Qt::Key_T)}, true},
      {M::Tasks},
      {M::Tasks, cmd::SpellCheck, QStringLiteral("&Spell check..."), QStringLiteral("Check the spelling of the page"),
       {Key(Qt::Key_F7)}},
      {M::Tasks},
      {M::Tasks, cmd::QuickPost, QStringLiteral("&Quick post..."), QStringLiteral("Transfer web page to web space"),
       {ctrlShift(Qt::Key_U)}},
      {M::Tasks, cmd::GetPageAddress, QStringLiteral("&Get page address"),
       QStringLiteral("Puts web address onto the clipboard for pasting into other programs"), {ctrlShift(Qt::Key_L)}},
      {M::Tasks, cmd::AuctionHtml, QStringLiteral("Au&ction..."),
       QStringLiteral("Puts auction version of web page on clipboard for pasting into online auctions"),
       {ctrlShift(Qt::Key_H)}},

      {M::Tools, cmd::TemplateConverter, QStringLiteral("Make a &template from this page\u2026"),
       QStringLiteral("Turn the page in the view into a template of your own")},

      {M::Help, cmd::HelpContents, QStringLiteral("Brimfold help..."), QString(), QKeySequence::keyBindings(QKeySequence::HelpContents)},
      {M::Help, cmd::ReportProblem, QStringLiteral("&Report a problem..."), QString()},
      {M::Help},
      {M::Help, cmd::AppAbout, QStringLiteral("&About Brimfold..."),
       QStringLiteral("Display program information, version number and copyright")},
  };
}

} // namespace

const std::vector<CommandRow>& MainWindowCommands() {
  // Built at the first call, once even when threads race for it, and unchanged until the program
  // ends, so callers may keep the reference.
  static const std::vector<CommandRow> rows = BuildCommands();
  return rows;
}

// The letter after & is the menu's Alt key and has to differ between menus: Tools takes T, so
// Tasks uses A.
QString MenuTitle(MenuId menu) {
  switch (menu) {
  case MenuId::File: return QStringLiteral("&File");
  case MenuId::Edit: return QStringLiteral("&Edit");
  case MenuId::View: return QStringLiteral("&View");
  case MenuId::Tasks: return QStringLiteral("T&asks");
  case MenuId::Tools: return QStringLiteral("&Tools");
  case MenuId::Help: return QStringLiteral("&Help");
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new MenuId lacks a title.
  return {};
}

} // namespace brimfold::ui
