#pragma once

#include "document/AreaOperations.h"
#include "page/PageActions.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "page/HtmlPage.h"
#include "tools/SpellOptions.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

class QMenu;
class QToolButton;

namespace brimfold {
class CShowloomDoc;
}

namespace brimfold::ui {

class ColorPopup;
class JChooserWnd;
class JHtmlView;

// The bar of the task "Choose theme": open a template, fill the area around the
// caret with a colour or a tiled picture, colour the selected text, and insert
// or replace clip art. Pictures go into the document's working copy, which the
// bar takes when the document has none yet.
class JTemplateBar : public QWidget {
  Q_OBJECT
public:
  JTemplateBar(CShowloomDoc& doc, std::function<JHtmlView*()> pageView, const JSettings& settings,
               tools::ProfileStore& profile, Prompter& prompter, QWidget* parent = nullptr);

  void EnableControls(bool enable);
  // Enables the buttons by what the caret or the selection allows (nothing while hidden).
  void UpdateFromPage();

  QToolButton* Button(int id) const;
  ColorPopup* Popup() const { return m_popup; }
  QMenu* BackgroundMenu() const { return m_backgroundMenu; }
  QMenu* ClipArtMenu() const { return m_clipArtMenu; }
  // The gallery chooser while one is open.
  JChooserWnd* Chooser() const;
  QColor FillColour() const { return m_crFill; }
  QColor TextColour() const { return m_crText; }
  const std::string& Background() const { return m_strBackground; }
  const std::string& ClipArtPicture() const { return m_strClipArt; }

signals:
  // A command for the application (Open Template).
  void Command(int id);

private:
  QToolButton* AddButton(int id, const QString& text, const QString& tip);
  void OnButton(int id);
  void OnColourChosen(const QColor& color, bool isDefault);
  void ApplyFill(page::AreaAction action, const QColor& color);
  void ApplyTextColour();
  void ChooseBackground();
  void ChooseClipArt();
  void UseBackground();
  void UseClipArt();
  // An area change (fill, background) or a clip-art change at the selection.
  void RunAreaChange(page::AreaAction action, std::string value, std::function<void()> then = {});
  void RunClipArtChange(page::ClipArtAction action, std::string picture = {});
  // Runs a change of the page at the selection as one edit, after the engine's latest
  // edits are in; one that `refusal` refuses starts no edit (no working copy, no load).
  // `then` runs when it is done.
  void RunChange(std::function<std::optional<std::string>(page::JHtmlPage&, const page::PageSelection&)> refusal,
                 std::function<Outcome(EditSession&, const PagePlace&)> change, std::function<void()> then);
  // Reads the area's "background" (15) or "bgcolor" (16).
  std::string AreaValue(page::AreaAction action) const;
  bool HasArea() const;
  bool ClipArtQuery(page::ClipArtAction action) const;
  void DrawSwatches(bool fillStrip);
  void FocusPage();

  CShowloomDoc& m_doc;
  std::function<JHtmlView*()> m_pageView;
  const JSettings& m_settings;
  tools::ProfileStore& m_profile;
  Prompter& m_prompter;
  QColor m_crFill = Qt::white;
  QColor m_crText = Qt::black;
  int m_nPopup = -1;
  std::string m_strBackground;
  std::string m_strClipArt;
  std::map<int, QToolButton*> m_buttons;
  ColorPopup* m_popup;
  QMenu* m_backgroundMenu;
  QMenu* m_clipArtMenu;
  QAction* m_removeBackground;
  QAction* m_removeClipArt;
  QPointer<JChooserWnd> m_chooser;
};

} // namespace brimfold::ui
