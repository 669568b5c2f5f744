/*
 * Provides a log view that grows line by line and a dialog that shows a whole log text at once.
 * Both keep long lines unwrapped and move to the newest line after a change.
 */
#include "SessionLog.h"

#include <QDialogButtonBox>
#include <QScrollBar>
#include <QVBoxLayout>

namespace brimfold::ui {

JHistoryEdit::JHistoryEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("sessionLog"));
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void JHistoryEdit::AppendLog(const QString& line) {
  appendPlainText(line);
  // appendPlainText follows the text only if the view was already at the bottom, so it is scrolled
  // here. The maximum must be read after appending, as the new line raises it.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

JLogDlg::JLogDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JLogDlg"));
  setWindowTitle(QStringLiteral("View session log"));
  setSizeGripEnabled(true);
  m_edit = new QPlainTextEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit, 1);
  layout->addWidget(buttons, 0, Qt::AlignLeft);
  resize(640, 420);
}

void JLogDlg::SetText(const QString& text) {
  m_edit->setPlainText(text);
  // setPlainText replaces any earlier text and leaves the view at the top, so scrolling comes
  // second.
  m_edit->verticalScrollBar()->setValue(m_edit->verticalScrollBar()->maximum());
}

} // namespace brimfold::ui
