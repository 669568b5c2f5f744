#include "app/PageLockWait.h"

#include "WaitCursor.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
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
  auto* layout = new QVBoxLayout(&wait);
  auto* text = new QLabel(QStringLiteral("Waiting for the page %1, which another Brimfold window or command is changing...")
                              .arg(QString::fromStdString(page.string())),
                          &wait);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &wait);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &wait, &QDialog::reject);
  layout->addWidget(buttons);

  std::optional<LockAttempt> ended;
  const auto deadline = std::chrono::steady_clock::now() + kPageLockWait;
  QTimer retry;
  retry.setInterval(kPageLockRetry);
  QObject::connect(&retry, &QTimer::timeout, &wait, [&] {
    LockAttempt attempt = PageLock::Try(page);
    if (attempt.outcome == LockOutcome::Busy && std::chrono::steady_clock::now() < deadline)
      return;
    ended = std::move(attempt);
    wait.accept();
  });
  WaitCursor busy;
  retry.start();
  if (wait.exec() != QDialog::Accepted)
    return std::nullopt;
  return ended;
}

} // namespace brimfold::ui
