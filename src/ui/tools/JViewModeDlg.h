#pragma once

#include <QWidget>

#include <string>

class QToolButton;

namespace brimfold::ui {

// The Edit / Preview switch in the status bar. It only reports the presses;
// the application decides what they do and sets the state back.
class JViewModeDlg : public QWidget {
  Q_OBJECT
public:
  explicit JViewModeDlg(QWidget* parent = nullptr);

  bool IsPreview() const;
  void SetPreview(bool preview);
  QToolButton* EditButton() const { return m_edit; }
  QToolButton* PreviewButton() const { return m_preview; }

  // The file that the preview shows and that editing returns to.
  std::string m_strPreviewPage;

signals:
  void EditPressed();
  void PreviewPressed();

private:
  QToolButton* m_edit;
  QToolButton* m_preview;
  bool m_isPreview = false;
};

} // namespace brimfold::ui
