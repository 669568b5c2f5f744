#pragma once

#include <QWidget>

#include <string>

class QToolButton;

namespace brimfold::ui {

// The Edit / Preview / Phone switch in the status bar: Phone is the preview with the
// page also shown as a phone shows it. The switch only reports the presses; the
// application decides what they do and sets the state back.
class JViewModeDlg : public QWidget {
  Q_OBJECT
public:
  explicit JViewModeDlg(QWidget* parent = nullptr);

  // The modes' tips, shared with their menu items.
  static QString EditTip();
  static QString PreviewTip();
  static QString PhoneTip();

  // True for both previews.
  bool IsPreview() const;
  bool IsPhone() const { return m_isPhone; }
  void SetPreview(bool preview, bool phone = false);
  QToolButton* EditButton() const { return m_edit; }
  QToolButton* PreviewButton() const { return m_preview; }
  QToolButton* PhoneButton() const { return m_phone; }

  // The file that the preview shows and that editing returns to.
  std::string m_strPreviewPage;

signals:
  void EditPressed();
  void PreviewPressed();
  void PhonePressed();

private:
  QToolButton* m_edit;
  QToolButton* m_preview;
  QToolButton* m_phone;
  bool m_isPreview = false;
  bool m_isPhone = false;
};

} // namespace brimfold::ui
