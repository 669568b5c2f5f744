#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/Progress.h"
#include "tools/SpellOptions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace brimfold {
class CShowloomDoc;
}

namespace brimfold::ui {

class JChooserWnd;
class JEditBar;
class JHTMLConvert;
class JHtmlView;
class JPropertyView;
class JTemplateBar;
class PageConverterAccess;

// The editing tools of the task pane: the edit bar of "Change text", the
// template bar of "Choose theme" (both kept in step with the page view), Open
// Template and the template converter window.
class EditingBars : public QObject {
  Q_OBJECT
public:
  EditingBars(CShowloomDoc& doc, JPropertyView& pane, JHtmlView& view, const JSettings& settings,
              tools::ProfileStore& profile, Prompter& prompter, Progress& progress, QWidget* window);
  ~EditingBars() override;

  JEditBar* EditBar() const { return m_editBar; }
  JTemplateBar* TemplateBar() const { return m_templateBar; }
  // What the template bar's commands go to.
  void SetCommandHandler(std::function<void(int)> handler) { m_commandHandler = std::move(handler); }
  // Opens a help page (a local path) for the template maker's Help.
  void SetHelpOpener(std::function<void(const std::string&)> open) { m_helpOpener = std::move(open); }

  // Open Template: the template chooser, then the chosen template as the document.
  void OpenTemplate();
  JChooserWnd* TemplateChooser() const;
  // The template converter window (one at a time).
  void OpenConverter();
  JHTMLConvert* Converter() const;

private:
  void UpdateFromPage();

  CShowloomDoc& m_doc;
  JPropertyView& m_pane;
  const JSettings& m_settings;
  tools::ProfileStore& m_profile;
  Prompter& m_prompter;
  Progress& m_progress;
  QWidget* m_window;
  JEditBar* m_editBar;
  JTemplateBar* m_templateBar;
  std::unique_ptr<PageConverterAccess> m_converterAccess;
  QPointer<JHTMLConvert> m_converter;
  QPointer<JChooserWnd> m_templateChooser;
  std::function<void(int)> m_commandHandler;
  std::function<void(const std::string&)> m_helpOpener;
};

} // namespace brimfold::ui
