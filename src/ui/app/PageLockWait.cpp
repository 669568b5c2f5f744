/*
 * Builds a window-modal dialog and runs it in a nested event loop while a timer retries the lock.
 * The timer closes the dialog with Accepted after storing its last attempt; Cancel or closing the
 * window yields nothing.
 */
#include "app/PageLockWait.h"

#include "WaitCursor.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace brimfold::ui {

std::optional<LockAttempt> WaitForPageLock(QWidget* parent, const std::filesystem::path& page) {
  QDialog wait(parent);
  wait.setObjectName(QStringLiteral("PageLockWait"));
  wait.setWindowTitle(QStringLiteral("Brimfold"));
  wait.setWindowModality(Qt::WindowModal);
  wait.setMinimumWidth(440);
  auto* layout = new QVBoxLayout(&wait);
  layout->addWidget(new QLabel(QStringLiteral("Another Brimfold window or command is changing the page"), &wait));
  auto* name = new QLabel(QString::fromStdString(page.string()), &wait);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  name->setWordWrap(true);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  layout->addWidget(name);
  layout->addWidget(new QLabel(QStringLiteral("Brimfold waits for it to finish..."), &wait));
  auto* busy = new QProgressBar(&wait);
  // An empty range makes the bar show activity without a known end.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  layout->addWidget(busy);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &wait);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &wait, &QDialog::reject);
  layout->addWidget(buttons);

  std::optional<LockAttempt> ended;
  // A steady clock keeps the limit right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + kPageLockWait;
  QTimer retry;
  retry.setInterval(kPageLockRetry);
  QObject::connect(&retry, &QTimer::timeout, &wait, [&] {
    LockAttempt attempt = PageLock::Try(page);
    // Only a busy lock before the deadline keeps the wait going; at the deadline the busy attempt
    // itself becomes the result.
    if (attempt.outcome == LockOutcome::Busy && std::chrono::steady_clock::now() < deadline)
      return;
    ended = std::move(attempt);
    wait.accept();
  });
  WaitCursor waiting;
  // The first try comes one interval after this, not at once.
  retry.start();
  if (wait.exec() != QDialog::Accepted)
    return std::nullopt;
  return ended;
}

} // namespace brimfold::ui
