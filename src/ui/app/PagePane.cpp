/*
 * Puts the page view and a phone-width view side by side, the latter hidden until ShowPhone loads
 * a file into it. The page view alone takes spare width.
 */
#include "app/PagePane.h"

#include "tools/BuyerView.h"

#include <QHBoxLayout>
#include <QUrl>

namespace brimfold::ui {

PagePane::PagePane(QWidget* pageView, QWidget* parent) : QWidget(parent), m_phone(new BuyerView(this)) {
  setObjectName(QStringLiteral("PagePane"));
  m_phone->setObjectName(QStringLiteral("PhonePreview"));
  m_phone->SetPhoneWidth(true);
  m_phone->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(pageView, 1);
  layout->addWidget(m_phone);
}

void PagePane::ShowPhone(const std::string& path) {
  m_phone->load(QUrl::fromLocalFile(QString::fromStdString(path)));
  m_phone->show();
}

void PagePane::HidePhone() {
  m_phone->hide();
  // Replaces the loaded page, so it does not go on running while hidden.
  m_phone->setUrl(QUrl(QStringLiteral("about:blank")));
}

} // namespace brimfold::ui
