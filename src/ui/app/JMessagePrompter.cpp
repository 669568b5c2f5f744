/*
 * Shows messages and questions as modal boxes over the parent widget and turns the button pressed
 * into an Answer. Message and Ask both block in exec until the user closes the box, so callers go
 * on with the result at hand.
 */
#include "app/JMessagePrompter.h"

#include <QMessageBox>

namespace brimfold::ui {

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
  case MessageIcon::Information: return QMessageBox::Information;
  case MessageIcon::Warning: return QMessageBox::Warning;
  case MessageIcon::Error: return QMessageBox::Critical;
  case MessageIcon::Question: return QMessageBox::Question;
  }
  // Reached only by a value outside the four above; the box then has no icon.
  return QMessageBox::NoIcon;
}

} // namespace

void JMessagePrompter::Message(const std::string& text, MessageIcon icon) {
  QMessageBox box(IconOf(icon), QStringLiteral("Brimfold"), QString::fromStdString(text), QMessageBox::Ok, m_parent);
  box.exec();
}

Answer JMessagePrompter::Ask(const std::string& text, AskButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  switch (buttons) {
  case AskButtons::Ok: shown = QMessageBox::Ok; break;
  case AskButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
  case AskButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
  case AskButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox box(buttons == AskButtons::Ok ? QMessageBox::Information : QMessageBox::Question,
                  QStringLiteral("Brimfold"), QString::fromStdString(text), shown, m_parent);
  switch (box.exec()) {
  case QMessageBox::Ok: return Answer::Ok;
  case QMessageBox::Yes: return Answer::Yes;
  case QMessageBox::No: return Answer::No;
  // Cancel and any result not listed above both come out as Answer::Cancel.
  default: return Answer::Cancel;
  }
}

} // namespace brimfold::ui
