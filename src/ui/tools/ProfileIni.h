#pragma once

#include "tools/SpellOptions.h"

#include <QSettings>

#include <filesystem>
#include <optional>
#include <string_view>

namespace brimfold::ui {

// The per-user profile (spelling options, window placements) as an INI file,
// by default $XDG_CONFIG_HOME/brimfold/profile.ini. Each value is written
// through at once, so nothing is lost when the program ends abruptly.
class ProfileIni : public tools::ProfileStore {
public:
  ProfileIni();
  explicit ProfileIni(const std::filesystem::path& file);

  std::optional<int> ReadInt(std::string_view section, std::string_view name) const override;
  bool WriteInt(std::string_view section, std::string_view name, int value) override;

  static std::filesystem::path DefaultFile();

private:
  mutable QSettings m_settings;
};

} // namespace brimfold::ui
