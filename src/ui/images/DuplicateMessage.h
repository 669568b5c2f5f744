#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace brimfold::ui {

// The question asked when an added file has the name of a picture on the page.
// Ends with 1 "Yes", 2 "Yes to all", 3 "No", 4 "No to all"; 0 when closed otherwise.
class JDuplicateMessage : public QDialog {
  Q_OBJECT
public:
  enum Result { Closed = 0, Yes = 1, YesToAll = 2, No = 3, NoToAll = 4 };

  explicit JDuplicateMessage(QWidget* parent = nullptr);
  void SetTexts(const std::string& caption, const std::string& description, const std::string& question);
  QString Description() const;
  QString Question() const;

private:
  QLabel* m_description;
  QLabel* m_question;
};

} // namespace brimfold::ui
