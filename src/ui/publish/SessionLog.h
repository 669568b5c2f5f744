#pragma once

#include <QDialog>
#include <QPlainTextEdit>

namespace brimfold::ui {

// The session log: read-only, and it never takes the keyboard focus away from
// the lists and trees the user works in.
class JHistoryEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit JHistoryEdit(QWidget* parent = nullptr);
  // Appends one line and scrolls so that it shows.
  void AppendLog(const QString& line);
};

// "View session log": a snapshot of the log in a large, resizable window.
class JLogDlg : public QDialog {
  Q_OBJECT
public:
  explicit JLogDlg(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QPlainTextEdit* Edit() const { return m_edit; }

private:
  QPlainTextEdit* m_edit;
};

} // namespace brimfold::ui
