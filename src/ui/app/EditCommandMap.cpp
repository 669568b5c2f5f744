/*
 * Turns a numeric editing command into an action on the page view, and reports whether that
 * command is enabled or checked. Both paths start with a lookup in one constant table, whose
 * record says which route the command takes and which engine name it uses. Running goes straight
 * to the engine, through a standard page action, or through a dialog that first collects a value.
 * The state query reads the engine under the same name, with exceptions for find, print and paste.
 * Nothing is kept between calls.
 */
#include "app/EditCommandMap.h"

#include "page/JHtmlView.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <array>
#include <memory>

namespace brimfold::ui {

namespace {

using K = EditCommand::Kind;

// Table rows, cells and layering have no engine command here: those ids keep no
// record and do nothing. Delete-like table commands keep the plain delete, as before.
const std::array<EditCommand, 29> kEditCommandMap = {{
    {32843, K::Dialog, QStringLiteral("insertImage"), true},
    {32842, K::Dialog, QStringLiteral("createLink"), true},
    {32945, K::Dialog, QStringLiteral("foreColor"), true},
    {32811, K::Dialog, QStringLiteral("fontName"), true},
    {32828, K::Engine, QStringLiteral("justifyLeft"), false},
    {32829, K::Engine, QStringLiteral("justifyRight"), false},
    {32827, K::Engine, QStringLiteral("justifyCenter"), false},
    {32841, K::Engine, QStringLiteral("insertOrderedList"), false},
    {32831, K::Engine, QStringLiteral("insertUnorderedList"), false},
    {32840, K::Engine, QStringLiteral("indent"), false},
    {32839, K::Engine, QStringLiteral("outdent"), false},
    {32806, K::PageAction, QStringLiteral("undo"), false},
    {32807, K::PageAction, QStringLiteral("redo"), false},
    {32809, K::Engine, QStringLiteral("delete"), false},
    {32810, K::PageAction, QStringLiteral("selectAll"), false},
    {32802, K::Dialog, QStringLiteral("find"), true},
    {32803, K::PageAction, QStringLiteral("cut"), false},
    {32804, K::PageAction, QStringLiteral("copy"), false},
    {32805, K::PageAction, QStringLiteral("paste"), false},
    {32810, K::PageAction, QStringLiteral("selectAll"), false},
    {32821, K::Engine, QStringLiteral("bold"), false},
    {32825, K::Engine, QStringLiteral("italic"), false},
    {32826, K::Engine, QStringLiteral("underline"), false},
    {32801, K::Dialog, QStringLiteral("print"), false},
    {32808, K::Dialog, QStringLiteral("print"), true},
    {32848, K::Engine, QStringLiteral("delete"), false},
    {32849, K::Engine, QStringLiteral("delete"), false},
    {32850, K::Engine, QStringLiteral("delete"), false},
    {32853, K::Engine, QStringLiteral("delete"), false},
}};

// Any name not tested here ends up as SelectAll, so a new PageAction record needs its own line
// here or it will select the whole page.
QWebEnginePage::WebAction PageActionFor(const QString& name) {
  if (name == QLatin1String("undo")) return QWebEnginePage::Undo;
  if (name == QLatin1String("redo")) return QWebEnginePage::Redo;
  if (name == QLatin1String("cut")) return QWebEnginePage::Cut;
  if (name == QLatin1String("copy")) return QWebEnginePage::Copy;
  if (name == QLatin1String("paste")) return QWebEnginePage::Paste;
  return QWebEnginePage::SelectAll;
}

// The record's engine name picks the dialog. A cancelled dialog leaves the page as it was, because
// each branch checks the result before it touches the view.
void RunDialogCommand(const EditCommand& command, JHtmlView& view) {
  const QString& name = command.engineCommand;
  if (name == QLatin1String("find")) {
    bool ok = false;
    const QString text = QInputDialog::getText(&view, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                               QLineEdit::Normal, QString(), &ok);
    // An empty search text would clear the engine's current search instead of starting one, so it
    // is treated like Cancel.
    if (ok && !text.isEmpty())
      view.findText(text);
  } else if (name == QLatin1String("print")) {
    // Printing goes on after this function returns, so the printer cannot live on the stack;
    // shared ownership lets the connection below hold on to it.
    auto printer = std::make_shared<QPrinter>();
    // Id 32801 has no prompt and prints at once with the default printer settings; id 32808 asks
    // first, and a cancel returns before anything is connected or printed.
    if (command.prompt) {
      QPrintDialog dialog(printer.get(), &view);
      if (dialog.exec() != QDialog::Accepted)
        return;
    }
    // The empty handler exists for its capture: it holds the last reference to the printer until
    // printFinished arrives. Being single-shot, it is then dropped and the printer is freed with
    // it.
    QObject::connect(&view, &QWebEngineView::printFinished, &view, [printer](bool) {}, Qt::SingleShotConnection);
    view.print(printer.get());
  } else if (name == QLatin1String("insertImage")) {
    const QString file = QFileDialog::getOpenFileName(&view, QStringLiteral("Insert image"), QString(),
                                                      QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.avif)"));
    if (!file.isEmpty())
      view.ExecCommand(name, QUrl::fromLocalFile(file).toString());
  } else if (name == QLatin1String("createLink")) {
    bool ok = false;
    const QString url = QInputDialog::getText(&view, QStringLiteral("Hyperlink"), QStringLiteral("URL:"),
                                              QLineEdit::Normal, QStringLiteral("http://"), &ok);
    if (ok && !url.isEmpty())
      view.ExecCommand(name, url);
  } else if (name == QLatin1String("foreColor")) {
    const QColor color = QColorDialog::getColor(Qt::black, &view, QStringLiteral("Color"));
    // A cancelled color dialog returns an invalid color. A valid one is passed as hexadecimal
    // text, so pure red becomes "#ff0000".
    if (color.isValid())
      view.ExecCommand(name, color.name());
  } else if (name == QLatin1String("fontName")) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, &view);
    if (ok)
      view.ExecCommand(name, font.family());
  }
}

} // namespace

// The result points into the constant table, so callers may keep it and must not free it. Id 32810
// is listed twice with equal records; the search stops at the first.
const EditCommand* FindEditCommand(int id) {
  for (const EditCommand& command : kEditCommandMap)
    if (command.id == id)
      return &command;
  return nullptr;
}

void ExecEditCommand(int id, JHtmlView* view) {
  if (!view)
    return;
  // In preview the command is skipped, but the focus still moves to the view below, as it does for
  // an id without a record.
  if (const EditCommand* command = FindEditCommand(id); command && !view->IsPreview()) {
    switch (command->kind) {
    case K::Engine:
      view->ExecCommand(command->engineCommand);
      break;
    case K::PageAction:
      view->page()->triggerAction(PageActionFor(command->engineCommand));
      break;
    case K::Dialog:
      RunDialogCommand(*command, *view);
      break;
    }
  }
  view->setFocus();
}

// The two empty-looking results differ: nullopt means the id is not in the table, while a default
// state means the command is known but has to be shown disabled and unchecked.
std::optional<EditCommandState> UpdateEditCommand(int id, const JHtmlView* view) {
  const EditCommand* command = FindEditCommand(id);
  if (!command)
    return std::nullopt;
  if (!view || view->IsPreview())
    return EditCommandState{};
  const QString& name = command->engineCommand;
  // Find and print are dialogs of the program, not engine commands with a state to query, so they
  // are enabled whenever an editable page is shown.
  if (name == QLatin1String("find") || name == QLatin1String("print"))
    return EditCommandState{true, false};
  // The engine does not say whether it could paste: pasting works wherever typing does.
  const QString stateName = name == QLatin1String("paste") ? QStringLiteral("selectAll") : name;
  // For paste (32805) this asks about "selectAll"; for bold (32821) it asks about "bold", and
  // latched becomes the check mark.
  const JHtmlView::CommandState state = view->QueryCommand(stateName);
  return EditCommandState{state.enabled, state.latched};
}

} // namespace brimfold::ui
