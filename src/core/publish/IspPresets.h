#pragma once

#include "publish/ServerBookmark.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

class JSettings;
class Prompter;

// The name (and provider) of the first entry of the preset list.
inline constexpr std::string_view kOtherPreset = "Other";

// Splits one line of "ISP_Settings.csv" at commas. A field that begins with a
// double quote runs to its closing quote and on to the next comma, keeping the
// quotes; every field is trimmed.
std::vector<std::string> SplitPresetLine(std::string_view line);

// The preset of a line with exactly 11 fields; nothing for any other line, and
// for a port or manual-edit flag that is not a decimal number.
std::optional<ServerBookmark> PresetFromLine(std::string_view line);

// "Other" first, then the presets of "ISP_Settings.csv" in the wizard text folder,
// in file order, the header line skipped. When the file cannot be read:
// "Error: Unable to read ISP presets from : \n" + path, and only "Other".
std::vector<ServerBookmark> LoadIspPresets(const JSettings& settings, Prompter& prompter);

} // namespace brimfold
