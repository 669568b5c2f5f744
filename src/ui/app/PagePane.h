#pragma once

#include <QWidget>

#include <string>

namespace brimfold::ui {

class BuyerView;

// The page side of the lower pane: the page view and, while the phone preview is
// on, beside it the same page as a phone shows it.
class PagePane : public QWidget {
  Q_OBJECT
public:
  explicit PagePane(QWidget* pageView, QWidget* parent = nullptr);

  // Shows the page file at `path` in the phone view.
  void ShowPhone(const std::string& path);
  void HidePhone();
  BuyerView* Phone() const { return m_phone; }

private:
  BuyerView* m_phone;
};

} // namespace brimfold::ui
