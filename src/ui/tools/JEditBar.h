#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "tools/PageSpellCheck.h"
#include "tools/SpellOptions.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QToolButton;

namespace brimfold {
class CShowloomDoc;
}

namespace brimfold::ui {

class ColorPopup;
class JHtmlView;
class SpellingTools;

// The bar of the task "Change text": font face and size, bold, italic,
// underline, font colour with its palette, the definition-list toggle, indent,
// alignment, link and the spell check with its options. It hands every command
// to the page view and mirrors the text at the caret.
class JEditBar : public QWidget {
  Q_OBJECT
public:
  // `pageView` answers the page view in the lower pane (none while the server is shown).
  JEditBar(CShowloomDoc& doc, std::function<JHtmlView*()> pageView, const JSettings& settings,
           tools::ProfileStore& profile, Prompter& prompter, QWidget* parent = nullptr);
  ~JEditBar() override;

  void EnableControls(bool enable);
  // Mirrors the state of the text at the caret (nothing while the bar is hidden).
  void UpdateFromPage();
  // The colour of the font-colour button: applied to the selection at once.
  void SetCurrentColour(const QColor& color);
  QColor CurrentColour() const { return m_crCurrent; }

  QComboBox* FontNameList() const { return m_cbFontName; }
  QComboBox* FontSizeList() const { return m_cbFontSize; }
  QToolButton* Button(int id) const;
  ColorPopup* Palette() const { return m_palette; }
  SpellingTools& Spelling() { return *m_spelling; }

  // The spell check of the page (command 32843).
  void CheckSpelling();

private:
  QToolButton* AddButton(int id, const QString& glyph, const QString& tip, bool checkable);
  void OnFontNameChosen(int index);
  void OnFontSizeChosen(int index);
  void OnButton(int id);
  // Selects the word in the page; false when the page has no such text.
  bool SelectWord(const std::vector<tools::TextPiece>& pieces);
  void OnCheckFinished(bool pageChanged);
  void DrawSwatch();

  CShowloomDoc& m_doc;
  std::function<JHtmlView*()> m_pageView;
  QColor m_crCurrent = Qt::black;
  QComboBox* m_cbFontName;
  QComboBox* m_cbFontSize;
  std::map<int, QToolButton*> m_buttons;
  ColorPopup* m_palette;
  std::unique_ptr<SpellingTools> m_spelling;
};

} // namespace brimfold::ui
