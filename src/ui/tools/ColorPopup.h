#pragma once

#include <QColor>
#include <QList>
#include <QIcon>
#include <QWidget>

#include <optional>

class QColorDialog;
class QPushButton;

namespace brimfold::ui {

// A button image: a glyph with a strip of colour along its foot (none without a colour).
QIcon SwatchIcon(const QString& glyph, const std::optional<QColor>& strip, bool boldGlyph = true);

// The colour pop-up of the bars: a default entry on top, a grid of swatches
// and a custom entry that opens the colour dialog. It reports a choice once,
// or that it closed without one. It never blocks its opener.
class ColorPopup : public QWidget {
  Q_OBJECT
public:
  explicit ColorPopup(QWidget* parent = nullptr);

  // Opens below `anchor`'s lower-left corner with `current` marked.
  void Open(const QWidget& anchor, const QColor& current, const QString& defaultText, bool defaultEnabled);
  // The swatch button of a palette colour (null when the palette lacks it).
  QPushButton* SwatchButton(const QColor& color) const;
  QPushButton* DefaultButton() const { return m_default; }
  QPushButton* CustomButton() const { return m_custom; }
  static const QList<QColor>& Palette();

signals:
  // `isDefault` when the default entry was chosen; `color` is then the marked one.
  void Chosen(const QColor& color, bool isDefault);
  void Dismissed();

protected:
  void hideEvent(QHideEvent* event) override;

private:
  void Choose(const QColor& color, bool isDefault);
  void OpenColorDialog();

  QPushButton* m_default;
  QPushButton* m_custom;
  QList<QPushButton*> m_swatches;
  QColorDialog* m_dialog = nullptr;
  QColor m_current;
  bool m_settled = false;
};

} // namespace brimfold::ui
