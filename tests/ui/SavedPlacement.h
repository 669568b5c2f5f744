#pragma once

#include <QRect>
#include <QSettings>
#include <QString>

#include <filesystem>

namespace brimfold::test {

// Writes the main window's placement into the profile `profileIni` as the app saves it.
inline void WriteMainFramePlacement(const std::filesystem::path& profileIni, const QRect& rect) {
  QSettings profile(QString::fromStdString(profileIni.string()), QSettings::IniFormat);
  profile.beginGroup(QStringLiteral("MainFrame"));
  profile.setValue(QStringLiteral("wp.showCmd"), 1);
  profile.setValue(QStringLiteral("wp.left"), rect.left());
  profile.setValue(QStringLiteral("wp.top"), rect.top());
  profile.setValue(QStringLiteral("wp.right"), rect.left() + rect.width());
  profile.setValue(QStringLiteral("wp.bottom"), rect.top() + rect.height());
}

} // namespace brimfold::test
