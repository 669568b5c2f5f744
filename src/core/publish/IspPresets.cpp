/*
 * Turns a provider table in CSV form into server bookmarks that can be offered as presets.
 * LoadIspPresets reads the table and hands lines of acceptable length to PresetFromLine, which
 * relies on SplitPresetLine for the fields and on Decimal for the numbers. A line that does not
 * fit yields nothing and is passed over, so one bad row does not cost the others.
 */
#include "publish/IspPresets.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "publish/BookmarkRules.h"

#include <charconv>
#include <cstdint>
#include <fstream>

namespace brimfold {

namespace {

constexpr std::size_t kPresetFields = 11;
constexpr std::size_t kMaxPresetLine = 4095;

// The end check refuses trailing text, so "21x" gives nothing; an empty text or a number too large
// for 32 bits fails through ec.
std::optional<std::int32_t> Decimal(const std::string& text) {
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

} // namespace

std::vector<std::string> SplitPresetLine(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t from = start;
    // The comma search starts at the closing quote: in "a,b",c it begins at index 4 and finds the
    // comma at 5. Without a closing quote it begins at the end of the line, so the rest becomes
    // one field.
    if (from < line.size() && line[from] == '"') {
      std::size_t close = line.find('"', from + 1);
      from = close == std::string_view::npos ? line.size() : close;
    }
    std::size_t comma = line.find(',', from);
    if (comma == std::string_view::npos) {
      fields.push_back(Trim(line.substr(start)));
      return fields;
    }
    fields.push_back(Trim(line.substr(start, comma - start)));
    start = comma + 1;
  }
}

std::optional<ServerBookmark> PresetFromLine(std::string_view line) {
  std::vector<std::string> fields = SplitPresetLine(line);
  if (fields.size() != kPresetFields)
    return std::nullopt;
  std::optional<std::int32_t> port = Decimal(fields[2]);
  std::optional<std::int32_t> manual = Decimal(fields[10]);
  if (!port || !manual)
    return std::nullopt;
  ServerBookmark preset;
  preset.name = fields[0];
  preset.provider = fields[0];
  preset.server = fields[1];
  preset.port = *port;
  preset.login = fields[3];
  preset.password = fields[4];
  preset.normalLogin = fields[5] == "Normal" ? 1 : 0;
  preset.serverFolder = fields[6];
  preset.webFolder = fields[7];
  preset.extraInfo = fields[8];
  // Quotes survive the split, so they are taken out here; the other text fields keep theirs.
  std::erase(preset.extraInfo, '"');
  preset.supportPage = fields[9];
  preset.needsManualEdit = *manual != 0 ? 1 : 0;
  return preset;
}

std::vector<ServerBookmark> LoadIspPresets(const JSettings& settings, Prompter& prompter) {
  std::vector<ServerBookmark> presets(1);
  presets.front().name = kOtherPreset;
  presets.front().provider = kOtherPreset;
  std::string path = settings.GetBm_Wiz_RTF_Dir() + "/ISP_Settings.csv";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    prompter.Message("Error: Unable to read ISP presets from : \n" + path, MessageIcon::Error);
    return presets;
  }
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    // A longer line is not a preset of the installation's format; it is skipped
    // whole rather than read in pieces.
    if (line.size() > kMaxPresetLine)
      continue;
    if (std::optional<ServerBookmark> preset = PresetFromLine(line))
      presets.push_back(std::move(*preset));
  }
  return presets;
}

} // namespace brimfold
