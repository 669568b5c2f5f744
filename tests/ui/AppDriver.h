#pragma once

#include "AddImagesDialog.h"
#include "ImageLists.h"
#include "app/CMainFrame.h"
#include "app/CShowloomApp.h"
#include "app/ImageCommands.h"
#include "app/JPropertyView.h"
#include "page/JHtmlView.h"

#include "EngineRequests.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWheelEvent>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brimfold::test {

namespace fs = std::filesystem;

// The file dialog answered by the test: `answer`, or Cancel when it holds none.
class ScriptedFileDialog : public FileDialogHost {
public:
  std::optional<std::string> answer;
  std::optional<std::string> PromptFileName(FileDialogMode, const std::string&, const std::string&,
                                            const std::string&) override {
    return answer;
  }
};

// The whole application offscreen with the real engine, and the mouse and
// keyboard of a user on its page.
struct App {
  test::TestEnvironment env;
  test::RecordingPrompter prompter;
  ScriptedFileDialog files;
  std::unique_ptr<ui::CShowloomApp> app;
  // The page the application opens at the start, else the default one.
  std::optional<std::string> page;

  App() { env.UseBuiltInstall(); }
  bool Start() {
    app = std::make_unique<ui::CShowloomApp>(ui::AppOptions{page, &prompter, &files, false});
    if (!app->InitInstance())
      return false;
    app->Frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(app->Frame()))
      return false;
    return QTest::qWaitFor([&] { return !app->PageView()->IsLoading(); }, 30000);
  }
  ui::JHtmlView& View() { return *app->PageView(); }
  std::vector<std::string> PageImages() {
    std::vector<std::string> found;
    View().CollectImageFiles(page::ImageSelection::UserOnly, found);
    for (std::string& file : found)
      file = fs::path(file).filename().string();
    return found;
  }
  // The first picture of the shown page whose source holds `text`.
  const page::Node* Picture(const std::string& text) {
    for (const page::Node* img : View().Page()->Doc().ElementsByTag("img"))
      if (img->GetAttribute("src").value_or("").find(text) != std::string::npos)
        return img;
    return nullptr;
  }
  // Two quick clicks of the mouse on the element, as the engine sees them.
  bool DoubleClick(const page::Node& element) {
    const QVariantMap box =
        Ask(View(), QStringLiteral("clickPoint"), {{QStringLiteral("path"), ui::ToVariant(ui::PathOf(element))}})
            .toMap();
    if (box.isEmpty())
      return false;
    const QPointF centre(box[QStringLiteral("x")].toInt(), box[QStringLiteral("y")].toInt());
    Clicks(View().focusProxy(), centre, 2);
    return true;
  }
  // Runs a script in the shown page and waits for its value.
  QVariant Script(const QString& script) {
    QVariant result;
    bool done = false;
    // The page's own scripts are off; the editor's world reads the same document.
    View().page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
      qWarning() << "no reply to" << script;
    return result;
  }
  int ScrollTop() { return Script(QStringLiteral("window.scrollY")).toInt(); }
  // Whether the picture whose source ends with `name` lies inside the window (a pixel
  // of rounding either way).
  bool InView(const std::string& name) {
    return Script(QStringLiteral("(() => { const i = Array.from(document.images).find("
                                 "(e) => e.getAttribute('src').endsWith('/%1')); if (!i) return false;"
                                 "const r = i.getBoundingClientRect(); return r.top >= -2 && r.bottom <= innerHeight + 2; })()")
                      .arg(QString::fromStdString(name)))
        .toBool();
  }
  // Turns the mouse wheel over the page by `notches` (down when positive).
  void Wheel(int notches) {
    QWidget* target = View().focusProxy();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
  // Adds the photos of `folder` through the task pane's add dialog, keeping them.
  bool AddPhotos(const fs::path& folder) {
    ui::JPropertyView& pane = *app->TaskPane();
    pane.TaskButtonWidget(TaskButton::AddImages)->click();
    pane.Bar(TaskBar::Image)->findChild<QPushButton*>(QStringLiteral("Add/remove image"))->click();
    if (!QTest::qWaitFor([&] { return app->Images()->OpenDialog() != nullptr; }, 10000))
      return false;
    auto* dialog = qobject_cast<ui::JAddImagesDialog*>(app->Images()->OpenDialog());
    dialog->ChooseFolder(folder);
    dialog->FolderList().SelectAllRows();
    bool added = false;
    dialog->Add([&](int) { added = true; });
    if (!QTest::qWaitFor([&] { return added; }, 30000))
      return false;
    dialog->accept();
    return QTest::qWaitFor([&] { return !app->Images()->OpenDialog() && !View().IsLoading(); }, 30000);
  }
};


} // namespace brimfold::test
