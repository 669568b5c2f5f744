#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace brimfold::ui {

// "Specify web folder": the sub-folder of the bookmark's server folder that a
// quick post sends the page to. The target shown follows every keystroke.
class JLocationDlg : public QDialog {
  Q_OBJECT
public:
  // `root` is the bookmark's server folder, `proposed` the sub-folder offered
  // (the "DefaultUploadFolder" setting).
  JLocationDlg(const std::string& root, const std::string& proposed, QWidget* parent = nullptr);

  // The cleaned sub-folder as last computed; what OK hands back.
  const std::string& SubFolder() const { return m_sub; }
  const std::string& Target() const { return m_target; }
  QLineEdit* Edit() const { return m_edit; }
  // "Send every file again": not only what the server lacks or has otherwise.
  QCheckBox* EverythingBox() const { return m_everything; }
  bool SendEverything() const;

private:
  void Update(const QString& typed);

  std::string m_root;
  std::string m_sub;
  std::string m_target;
  QLabel* m_targetLabel;
  QLineEdit* m_edit;
  QCheckBox* m_everything;
};

} // namespace brimfold::ui
