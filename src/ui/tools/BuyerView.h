#pragma once

#include <QWebEngineView>

namespace brimfold::ui {

// A page as a buyer's browser shows it, to look at only: the page's scripts do not
// run, links and forms go nowhere and nothing opens a window. At a phone's width
// the view is as wide as a phone's screen in CSS pixels and its scroll bar does not
// take from that width, as on a phone.
class BuyerView : public QWebEngineView {
  Q_OBJECT
public:
  static constexpr int kPhoneWidth = 390;

  explicit BuyerView(QWidget* parent = nullptr);

  void SetPhoneWidth(bool phone);
  bool IsPhoneWidth() const { return m_phone; }

private:
  bool m_phone = false;
};

} // namespace brimfold::ui
