#pragma once

#include "base/Progress.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QProgressBar;

namespace brimfold::ui {

// The one progress window: a small frameless window above all others with one
// bar that shows the text and the percentage done. It never takes the focus.
class JProgressDlg : public Progress {
public:
  JProgressDlg();
  ~JProgressDlg() override;

  // The widget the window centres under (the task pane); may be unset.
  void SetAnchor(QWidget* anchor) { m_anchor = anchor; }

  void Start(int steps, const std::string& text) override;
  void Step() override;
  void StepItem(int total, const std::string& text, const std::string& item) override;
  void End() override;
  // A transfer shows its bytes, percentage, speed and time left on the bar.
  void Transfer(const TransferStatus& status) override;

  bool IsShown() const;
  QString BarText() const;
  int Value() const;
  int Maximum() const;

private:
  void Create();
  void Place();
  void Repaint();

  std::unique_ptr<QWidget> m_window;
  QProgressBar* m_bar = nullptr;
  QPointer<QWidget> m_anchor;
  int m_nSteps = 0;
  std::string m_strText;
  // The run's bar follows the bytes of its transfer: its steps only name the file in hand.
  bool m_bytes = false;
};

} // namespace brimfold::ui
