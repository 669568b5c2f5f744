/*
 * Formats file sizes, types and dates for display and picks matching icons. Types and icons are
 * found from the file name alone, so they also work for names that have no local file.
 */
#include "FtpListTexts.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>
#include <QTimeZone>

namespace brimfold::ui {

QString SizeText(std::int64_t bytes) {
  QString digits = QString::number(bytes < 0 ? 0 : bytes / 1000);
  // Commas go in from the right, so positions still to come stay valid: 1234567 becomes 1234,567
  // and then 1,234,567.
  for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
    digits.insert(pos, QLatin1Char(','));
  return digits + QStringLiteral(" KB");
}

QString TypeText(const QString& fileName) {
  const QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  // A name of unknown type falls back to its last suffix: "data.xyz" gives "XYZ File".
  if (!type.isDefault() && !type.comment().isEmpty())
    return type.comment();
  const QString suffix = QFileInfo(fileName).suffix();
  return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

QString DateText(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("MM/dd/yy")); }

QString RemoteDateText(const QString& serverDate) {
  QDateTime time = QDateTime::fromString(serverDate.left(14), QStringLiteral("yyyyMMddHHmmss"));
  if (!time.isValid())
    return serverDate;
  // This keeps the clock reading and only marks it as UTC; DateText then converts it, which can
  // change the day.
  time.setTimeZone(QTimeZone::utc());
  return DateText(time);
}

QIcon FileIcon(const QString& fileName) {
  const QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  return QIcon::fromTheme(type.iconName(), QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

QIcon FolderIcon() { return QApplication::style()->standardIcon(QStyle::SP_DirIcon); }
QIcon DrivesIcon() { return QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon); }

} // namespace brimfold::ui
