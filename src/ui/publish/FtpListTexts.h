#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>

#include <cstdint>

namespace brimfold::ui {

// The texts of the file lists' columns: "1,234 KB" (bytes / 1000, truncated,
// "0 KB" under 1000 bytes), the type name of a file, and the date as MM/DD/YY.
QString SizeText(std::int64_t bytes);
QString TypeText(const QString& fileName);
QString DateText(const QDateTime& time);
// A listing's date: the machine form of MLSD ("YYYYMMDDHHMMSS", UTC) as DateText;
// any other form (a LIST line's) as the server wrote it.
QString RemoteDateText(const QString& serverDate);
inline const QString kFolderType = QStringLiteral("File Folder");

// The icons of the lists and the server tree.
QIcon FileIcon(const QString& fileName);
QIcon FolderIcon();
QIcon DrivesIcon();

} // namespace brimfold::ui
