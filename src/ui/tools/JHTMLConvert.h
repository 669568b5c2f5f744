#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"
#include "tools/TemplateConverter.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace brimfold::ui {

// What the converter needs of the page view: the page model brought up to date
// with what the user sees, the selection on it and the rendered sizes.
class ConverterPageAccess {
public:
  struct Context {
    page::JHtmlPage* page = nullptr; // none when the page view is gone
    page::PageSelection selection;
    page::LayoutProbe* probe = nullptr;
  };
  virtual ~ConverterPageAccess() = default;
  // Runs `job` once the model is current; it may run later, after the engine answered.
  virtual void WithPage(std::function<void(const Context&)> job) = 0;
  // A job changed the page model: write it to the working file and reload the view.
  virtual void PageEdited() = 0;
};

// The in-house template converter window: forwards its buttons to the
// converter with the page view's selection and lists the sequences defined.
// Modeless; Cancel closes it (with Qt::WA_DeleteOnClose set by the opener it
// is destroyed).
class JHTMLConvert : public QDialog {
  Q_OBJECT

public:
  JHTMLConvert(ConverterPageAccess& access, const JSettings& settings, Prompter& prompter, Progress& progress,
               QWidget* parent = nullptr);

  tools::JHTMLConvert& Converter() { return m_convert; }
  QListWidget* SequenceList() const { return m_list; }
  // The list's entries, as shown.
  QStringList SequenceNames() const;
  QPushButton* Button(const QString& text) const;

public slots:
  void SetDefaultFont();
  void ReplaceImages(tools::JHTMLConvert::Snippet kind);
  void LockSelectedCell();
  void ConvertToPixels();
  void SaveTemplate();
  void DefineZeroSequence();
  void DefineSequence();
  void DefineInternalSequence();
  void DefineSameAsSelected();
  void ResetSequences();

private:
  // Runs `op` on the current page; a true result means the page changed.
  void Run(std::function<bool(const ConverterPageAccess::Context&)> op);
  void RefreshList();
  void ShowSnippetMenu();

  ConverterPageAccess& m_access;
  tools::JHTMLConvert m_convert;
  QListWidget* m_list = nullptr;
  QPushButton* m_replace = nullptr;
};

} // namespace brimfold::ui
