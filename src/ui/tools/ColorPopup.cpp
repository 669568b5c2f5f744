/*
 * Draws colour icons and runs a pop-up that ends each opening with one signal, Chosen or
 * Dismissed. Open resets the state and shows the pop-up, and a click on an entry either reports a
 * colour or hands over to the colour dialog. m_settled records that the outcome is decided or has
 * passed to the dialog, so that hiding the pop-up does not report a dismissal as well.
 */
#include "ColorPopup.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace brimfold::ui {

namespace {

// Swatches fill the grid row by row: the 40 palette colours make 5 rows, and index 10 lands in row
// 1, column 2.
constexpr int kColumns = 8;

QIcon FlatSwatch(const QColor& color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 128, 128));
  // An outline drawn with a one-pixel pen covers one pixel more than the given size, so 13 by 13
  // frames the whole 14 by 14 image. The grey frame keeps white visible on a light background.
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

} // namespace

QIcon SwatchIcon(const QString& glyph, const std::optional<QColor>& strip, bool boldGlyph) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setPixelSize(13);
  font.setBold(boldGlyph);
  painter.setFont(font);
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRect(0, 0, 20, 15), Qt::AlignCenter, glyph);
  if (strip) {
    painter.setPen(strip->darker(130));
    painter.setBrush(*strip);
    // The glyph has the upper 15 pixel rows and the strip starts right below. With its outline it
    // covers rows 15 to 19, the last of the 20.
    painter.drawRect(1, 15, 17, 4);
  }
  return QIcon(pixmap);
}

const QList<QColor>& ColorPopup::Palette() {
  static const QList<QColor> colors = {
      QColor(0, 0, 0),       QColor(153, 51, 0),    QColor(51, 51, 0),     QColor(0, 51, 0),
      QColor(0, 51, 102),    QColor(0, 0, 128),     QColor(51, 51, 153),   QColor(51, 51, 51),
      QColor(128, 0, 0),     QColor(255, 102, 0),   QColor(128, 128, 0),   QColor(0, 128, 0),
      QColor(0, 128, 128),   QColor(0, 0, 255),     QColor(102, 102, 153), QColor(128, 128, 128),
      QColor(255, 0, 0),     QColor(255, 153, 0),   QColor(153, 204, 0),   QColor(51, 153, 102),
      QColor(51, 204, 204),  QColor(51, 102, 255),  QColor(128, 0, 128),   QColor(153, 153, 153),
      QColor(255, 0, 255),   QColor(255, 204, 0),   QColor(255, 255, 0),   QColor(0, 255, 0),
      QColor(0, 255, 255),   QColor(0, 204, 255),   QColor(153, 51, 102),  QColor(192, 192, 192),
      QColor(255, 153, 204), QColor(255, 204, 153), QColor(255, 255, 153), QColor(204, 255, 204),
      QColor(204, 255, 255), QColor(153, 204, 255), QColor(204, 153, 255), QColor(255, 255, 255)};
  return colors;
}

ColorPopup::ColorPopup(QWidget* parent) : QWidget(parent, Qt::Popup) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  m_default = new QPushButton(this);
  m_default->setFlat(true);
  // m_current is read at the click, not when connecting, so the default entry reports the colour
  // given to the latest Open.
  connect(m_default, &QPushButton::clicked, this, [this] { Choose(m_current, true); });
  layout->addWidget(m_default);
  auto* grid = new QGridLayout;
  grid->setSpacing(1);
  for (int i = 0; i < Palette().size(); ++i) {
    const QColor color = Palette()[i];
    auto* swatch = new QPushButton(this);
    swatch->setFixedSize(20, 20);
    swatch->setFlat(true);
    swatch->setCheckable(true);
    swatch->setIcon(FlatSwatch(color));
    swatch->setToolTip(color.name(QColor::HexRgb).toUpper());
    swatch->setObjectName(color.name(QColor::HexRgb));
    // Open and SwatchButton compare against this stored colour to find a swatch.
    swatch->setProperty("colour", color);
    connect(swatch, &QPushButton::clicked, this, [this, color] { Choose(color, false); });
    grid->addWidget(swatch, i / kColumns, i % kColumns);
    m_swatches.append(swatch);
  }
  layout->addLayout(grid);
  m_custom = new QPushButton(this);
  m_custom->setFlat(true);
  connect(m_custom, &QPushButton::clicked, this, &ColorPopup::OpenColorDialog);
  layout->addWidget(m_custom);
}

void ColorPopup::Open(const QWidget& anchor, const QColor& current, const QString& defaultText, bool defaultEnabled) {
  m_current = current;
  // Must be cleared before the pop-up shows, or closing this opening without a choice would go
  // unreported.
  m_settled = false;
  m_default->setText(defaultText);
  m_default->setEnabled(defaultEnabled);
  m_custom->setText(defaultText == QLatin1String("Automatic") ? QStringLiteral("More Colors...")
                                                              : QStringLiteral("More colors..."));
  // Each swatch is set anew, which also clears a mark left by an earlier click, since clicking
  // toggles a checkable button. A colour outside the palette leaves them all unmarked.
  for (QPushButton* swatch : m_swatches)
    swatch->setChecked(swatch->property("colour").value<QColor>() == current);
  // The entry texts may have changed width since the last opening, so the size is worked out after
  // setting them.
  adjustSize();
  move(anchor.mapToGlobal(QPoint(0, anchor.height())));
  show();
}

QPushButton* ColorPopup::SwatchButton(const QColor& color) const {
  for (QPushButton* swatch : m_swatches)
    if (swatch->property("colour").value<QColor>() == color)
      return swatch;
  return nullptr;
}

void ColorPopup::Choose(const QColor& color, bool isDefault) {
  // Has to precede hide(), which runs hideEvent at once and would otherwise emit Dismissed before
  // Chosen.
  m_settled = true;
  hide();
  emit Chosen(color, isDefault);
}

void ColorPopup::OpenColorDialog() {
  // The pop-up closes but the outcome is still open: from here the dialog's own signals lead to
  // Chosen or Dismissed.
  m_settled = true;
  hide();
  if (!m_dialog) {
    // Made on first use and kept, so its signals are connected once. Its parent is the pop-up's
    // parent, as the pop-up itself is hidden by now.
    m_dialog = new QColorDialog(parentWidget());
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor& color) { emit Chosen(color, false); });
    connect(m_dialog, &QColorDialog::rejected, this, &ColorPopup::Dismissed);
  }
  m_dialog->setCurrentColor(m_current);
  m_dialog->open();
}

void ColorPopup::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Reached unsettled when the pop-up closes without a choice, such as by a click outside it.
  if (!m_settled) {
    m_settled = true;
    emit Dismissed();
  }
}

} // namespace brimfold::ui
