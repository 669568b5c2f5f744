#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"
#include "tools/TemplateConverter.h"

#include <QDialog>

#include <filesystem>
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
    // The user's file the page stands for (the template goes beside it); empty for a page never saved.
    std::filesystem::path pageFile;
  };
  virtual ~ConverterPageAccess() = default;
  // Runs `job` once the model is current; it may run later, after the engine answered.
  virtual void WithPage(std::function<void(const Context&)> job) = 0;
  // Runs `change` on the page in an edit of its own (a working copy of the page, and
  // a step of Undo): the edit is kept and shown when `change` returns true.
  virtual void Change(std::function<bool(const Context&)> change) = 0;
};

// The template maker's window: forwards its buttons to the converter with the
// page view's selection and lists the repeating parts defined. Modeless; Close
// closes it (with Qt::WA_DeleteOnClose set by the opener it is destroyed).
class JHTMLConvert : public QDialog {
  Q_OBJECT

public:
  JHTMLConvert(ConverterPageAccess& access, const JSettings& settings, JImageManager& images, Prompter& prompter,
               Progress& progress, QWidget* parent = nullptr);

  tools::JHTMLConvert& Converter() { return m_convert; }
  QListWidget* SequenceList() const { return m_list; }
  // The list's entries, as shown.
  QStringList SequenceNames() const;
  QPushButton* Button(const QString& text) const;
  // The label of each kind in the photo slot menu.
  static QString SnippetText(tools::JHTMLConvert::Snippet kind);

  // Opens the help on making templates (the help window the application offers).
  void SetHelpHandler(std::function<void()> help) { m_help = std::move(help); }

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
  // Runs `op` on the current page in an edit of its own; a true result keeps the change.
  void Run(std::function<bool(const ConverterPageAccess::Context&)> op);
  void RefreshList();
  void ShowSnippetMenu();

  ConverterPageAccess& m_access;
  tools::JHTMLConvert m_convert;
  QListWidget* m_list = nullptr;
  QPushButton* m_replace = nullptr;
  std::function<void()> m_help;
};

} // namespace brimfold::ui
