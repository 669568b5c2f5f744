/*
 * Creates the edit and template bars, puts them into the task pane and refreshes them when the
 * page view reports a finished load or a changed command state. It also opens the template chooser
 * and the converter, one window of each at a time. Both are tracked by pointers that clear
 * themselves when the window is destroyed, which is what lets a later call open a new one.
 */
#include "app/EditingBars.h"

#include "app/JPropertyView.h"
#include "app/PageConverterAccess.h"
#include "document/ShowloomDoc.h"
#include "page/JHtmlView.h"
#include "tools/GalleryChoosers.h"
#include "tools/JChooserWnd.h"
#include "tools/JEditBar.h"
#include "tools/JHTMLConvert.h"
#include "tools/JTemplateBar.h"

#include <filesystem>

namespace brimfold::ui {

EditingBars::EditingBars(CShowloomDoc& doc, JPropertyView& pane, JHtmlView& view, const JSettings& settings,
                         tools::ProfileStore& profile, Prompter& prompter, Progress& progress, QWidget* window)
    : m_doc(doc), m_pane(pane), m_settings(settings), m_profile(profile), m_prompter(prompter),
      m_progress(progress), m_window(window) {
  // Asks the pane at each use instead of remembering a view, so the bars and the converter work on
  // the view it has at that moment.
  auto pageView = [&pane] { return pane.PageView(); };
  m_editBar = new JEditBar(doc, pageView, settings, profile, prompter);
  m_templateBar = new JTemplateBar(doc, pageView, settings, profile, prompter);
  pane.SetBar(TaskBar::Edit, m_editBar);
  pane.SetBar(TaskBar::Template, m_templateBar);
  m_converterAccess = std::make_unique<PageConverterAccess>(doc, pageView);
  connect(m_templateBar, &JTemplateBar::Command, this, [this](int id) {
    if (m_commandHandler)
      m_commandHandler(id);
  });
  connect(&view, &JHtmlView::CommandStateChanged, this, &EditingBars::UpdateFromPage);
  connect(&view, &JHtmlView::DocumentComplete, this, &EditingBars::UpdateFromPage);
}

// The converter window works through m_converterAccess, so it has to go before the members are
// destroyed.
EditingBars::~EditingBars() {
  if (m_converter)
    delete m_converter;
}

JChooserWnd* EditingBars::TemplateChooser() const { return m_templateChooser; }

JHTMLConvert* EditingBars::Converter() const { return m_converter; }

void EditingBars::UpdateFromPage() {
  // In preview, or without a view, the bars keep the state they last showed.
  if (m_pane.PageView() && !m_pane.PageView()->IsPreview()) {
    m_editBar->UpdateFromPage();
    m_templateBar->UpdateFromPage();
  }
}

void EditingBars::OpenTemplate() {
  if (!m_pane.PageView() || m_templateChooser)
    return;
  m_templateChooser = ChooseTemplate(m_settings, m_profile, m_window, [this](const std::string& file) {
    // The path is set only once the template has loaded.
    if (m_doc.OnOpenDocument(file))
      m_doc.SetPathName(file);
  });
}

void EditingBars::OpenConverter() {
  if (m_converter) {
    m_converter->raise();
    m_converter->activateWindow();
    return;
  }
  m_converter = new JHTMLConvert(*m_converterAccess, m_settings, m_doc.Images(), m_prompter, m_progress, m_window);
  m_converter->SetHelpHandler([this] {
    if (m_helpOpener)
      m_helpOpener((std::filesystem::path(m_settings.GetHelp_TOC()).parent_path() /
                    "brimfold_help_making_templates.htm")
                       .string());
  });
  m_converter->setAttribute(Qt::WA_DeleteOnClose);
  m_converter->show();
}

} // namespace brimfold::ui
