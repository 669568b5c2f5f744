#include "tools/JProgressDlg.h"

#include "base/TransferText.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>

namespace brimfold::ui {

namespace {

// The progress window is shown without being activated; a platform that activates
// it anyway (the offscreen one does) gets the window that was active before it back,
// so that window's keys and shortcuts keep working while the bar runs.
class ProgressWindow : public QWidget {
public:
  ProgressWindow()
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {}

  void ShowInactive() {
    if (QWidget* active = QApplication::activeWindow(); active && active != this)
      m_before = active;
    show();
  }

protected:
  bool event(QEvent* event) override {
    // Given back only while nothing else took over meanwhile.
    if (event->type() == QEvent::WindowActivate && m_before)
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (m_before && m_before->isVisible() && QApplication::activeWindow() == this)
              m_before->activateWindow();
          },
          Qt::QueuedConnection);
    return QWidget::event(event);
  }

private:
  QPointer<QWidget> m_before;
};

} // namespace

JProgressDlg::JProgressDlg() = default;
JProgressDlg::~JProgressDlg() = default;

void JProgressDlg::Create() {
  m_window = std::make_unique<ProgressWindow>();
  m_window->setAttribute(Qt::WA_ShowWithoutActivating);
  m_window->setFocusPolicy(Qt::NoFocus);
  m_window->setObjectName(QStringLiteral("JProgressDlg"));
  auto* layout = new QHBoxLayout(m_window.get());
  layout->setContentsMargins(10, 6, 10, 6);
  m_bar = new QProgressBar(m_window.get());
  m_bar->setTextVisible(true);
  m_bar->setAlignment(Qt::AlignCenter);
  m_bar->setFocusPolicy(Qt::NoFocus);
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  m_bar->setFont(font);
  // Navy, light blue, navy: the bar's gradient.
  m_bar->setStyleSheet(QStringLiteral(
      "QProgressBar{border:1px solid #7a8699;background:#f4f6f9;color:#000;min-height:22px}"
      "QProgressBar::chunk{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #000080,stop:0.5 #a6caf0,"
      "stop:1 #000080);}"));
  layout->addWidget(m_bar);
  m_window->resize(480, 38);
}

void JProgressDlg::Place() {
  if (!m_anchor || !m_anchor->isVisible())
    return;
  // With the anchor's bottom middle at x 650 and a window 480 wide, the left edge lands at 650 -
  // 240 = 410.
  const QPoint bottom = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
  m_window->move(bottom.x() - m_window->width() / 2, bottom.y());
}

void JProgressDlg::Repaint() {
  // Callers keep the thread busy between steps: paint now, but only while this
  // program is in front, so a background run never draws over other programs.
  if (QApplication::activeWindow() && !QApplication::activeWindow()->isMinimized())
    m_window->repaint();
}

void JProgressDlg::Start(int steps, const std::string& text) {
  m_nSteps = steps;
  if (steps <= 0)
    return;
  m_bytes = false;
  if (!m_window)
    Create();
  m_bar->setRange(0, steps);
  m_bar->setValue(0);
  m_bar->setFormat(QString::fromStdString(text) + QStringLiteral(" : %p%"));
  Place();
  static_cast<ProgressWindow&>(*m_window).ShowInactive();
  Repaint();
  m_strText = text;
}

void JProgressDlg::Step() {
  if (!m_window || !m_window->isVisible() || m_bytes)
    return;
  m_bar->setValue(std::min(m_bar->value() + 1, m_bar->maximum()));
  Repaint();
}

void JProgressDlg::StepItem(int total, const std::string& text, const std::string& item) {
  if (!m_window || !m_window->isVisible())
    Start(total, text);
  if (m_bytes) {
    // A count of the queue in place of the bytes would drop the bar back at every file.
    m_strText = text;
    m_bar->setFormat(QString::fromStdString(m_strText + " " + item) + QStringLiteral(" : %p%"));
    Repaint();
    return;
  }
  if (total > m_nSteps) {
    m_bar->setRange(0, total);
    m_bar->setValue(0);
    m_nSteps = total;
  }
  m_strText = text;
  if (m_nSteps > 0 && m_window && m_window->isVisible()) {
    m_bar->setFormat(QString::fromStdString(m_strText + " " + item) + QStringLiteral(" : %p%"));
    m_bar->setValue(std::min(m_bar->value() + 1, m_bar->maximum()));
    Repaint();
  }
}

void JProgressDlg::Transfer(const TransferStatus& status) {
  if (!m_window)
    Create();
  if (!m_window->isVisible()) {
    Place();
    static_cast<ProgressWindow&>(*m_window).ShowInactive();
  }
  const std::int64_t total = status.allTotal > 0 ? status.allTotal : status.fileTotal;
  const std::int64_t done = status.allTotal > 0 ? status.allDone : status.fileDone;
  // Per mille of the bytes: a bar over items would stand still during a large file.
  m_bar->setRange(0, 1000);
  m_bar->setValue(total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 1000 / total, 0, 1000)) : 0);
  m_bar->setFormat(QString::fromStdString("Sending " + status.fileName + "  " + DescribeTransfer(status)));
  m_nSteps = 0;
  m_bytes = true;
  Repaint();
}

void JProgressDlg::End() {
  m_nSteps = 0;
  m_bytes = false;
  if (m_window)
    m_window->hide();
  m_strText.clear();
}

bool JProgressDlg::IsShown() const { return m_window && m_window->isVisible(); }
// There is no bar before the first Create, hence the empty text and the zeros below.
QString JProgressDlg::BarText() const { return m_bar ? m_bar->text() : QString(); }
int JProgressDlg::Value() const { return m_bar ? m_bar->value() : 0; }
int JProgressDlg::Maximum() const { return m_bar ? m_bar->maximum() : 0; }

} // namespace brimfold::ui
