/*
 * Shows web pages for viewing only, by refusing user navigation in its page class and switching
 * scripts off in the view.
 */
#include "BuyerView.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace brimfold::ui {

namespace {

// Goes only where the program sends it.
class LookOnlyPage : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;

protected:
  bool acceptNavigationRequest(const QUrl&, NavigationType type, bool) override {
    // Other types must pass, since content the program sets also arrives here as a navigation.
    return type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted &&
           type != NavigationTypeBackForward;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

BuyerView::BuyerView(QWidget* parent) : QWebEngineView(parent) {
  setPage(new LookOnlyPage(this));
  settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void BuyerView::SetPhoneWidth(bool phone) {
  m_phone = phone;
  settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !phone);
  // setFixedWidth sets both minimum and maximum, so leaving phone width must release both.
  if (phone) {
    setFixedWidth(kPhoneWidth);
  } else {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

} // namespace brimfold::ui
