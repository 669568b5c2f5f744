/*
 * Keeps integers in an INI file through QSettings, each under the key "section/name". A read syncs
 * before it looks and a write syncs after it stores, so a change another process made to the file
 * is seen at the next read.
 */
#include "ProfileIni.h"

#include "base/UserFolders.h"

#include <QString>

namespace brimfold::ui {
namespace {

QString Key(std::string_view section, std::string_view name) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

ProfileIni::ProfileIni() : ProfileIni(DefaultFile()) {}

ProfileIni::ProfileIni(const std::filesystem::path& file)
    : m_settings(QString::fromStdString(file.string()), QSettings::IniFormat) {}

std::filesystem::path ProfileIni::DefaultFile() { return UserConfigFolder() / "profile.ini"; }

std::optional<int> ProfileIni::ReadInt(std::string_view section, std::string_view name) const {
  m_settings.sync();
  const QVariant value = m_settings.value(Key(section, name));
  // An absent key and text that is no integer both end as nullopt, so a stored 0 stays distinct
  // from nothing stored.
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

bool ProfileIni::WriteInt(std::string_view section, std::string_view name, int value) {
  m_settings.setValue(Key(section, name), value);
  m_settings.sync();
  return m_settings.status() == QSettings::NoError;
}

} // namespace brimfold::ui
