#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace brimfold::ui {

// The marketplace warning beside sharing: shown while the page's upload address
// is plain http, hidden otherwise.
class HttpsWarning : public QWidget {
  Q_OBJECT
public:
  explicit HttpsWarning(QWidget* parent = nullptr);
  void Update(const std::optional<std::string>& uploadAddress);
  QString Text() const;

private:
  QLabel* m_text;
};

} // namespace brimfold::ui
