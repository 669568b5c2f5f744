#pragma once

#include <QWidget>

#include <map>

class QToolButton;

namespace brimfold::ui {

// The file bar, always shown at the task pane's bottom-left: New, the home-page
// drop-down, Open, Save, Find, Cut, Copy and Paste. Its buttons send their
// command ids; the task pane routes them.
class JFileBar : public QWidget {
  Q_OBJECT
public:
  explicit JFileBar(QWidget* parent = nullptr);

  // Only Save and Paste follow the page's state.
  void EnableControls(bool enable);
  QToolButton* Button(int id) const;

signals:
  void Command(int id);

private:
  std::map<int, QToolButton*> m_buttons;
};

} // namespace brimfold::ui
