/*
 * Pairs a warning icon with a wrapped text whose presence decides whether the widget shows. Update
 * asks MarketplaceHttpsWarning and applies its answer to both text and visibility, so Text is
 * empty when there is nothing to warn of.
 */
#include "HttpsWarning.h"

#include "QtText.h"
#include "publish/Sharing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace brimfold::ui {

HttpsWarning::HttpsWarning(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("httpsWarning"));
  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  m_text = new QLabel(this);
  m_text->setWordWrap(true);
  // Plain format keeps characters of the warning from being read as markup.
  m_text->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(m_text, 1);
  // Stays hidden when the parent is shown, until Update finds a warning.
  hide();
}

void HttpsWarning::Update(const std::optional<std::string>& uploadAddress) {
  const std::optional<std::string> warning = MarketplaceHttpsWarning(uploadAddress);
  m_text->setText(warning ? ToQ(*warning) : QString());
  setVisible(warning.has_value());
}

QString HttpsWarning::Text() const { return m_text->text(); }

} // namespace brimfold::ui
