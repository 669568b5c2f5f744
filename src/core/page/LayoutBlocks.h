#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::page {

// A layout block file: the HTML between the "BK_BEGIN_BLOCK" and
// "BK_END_BLOCK" lines (trimmed as a whole) and the support files listed
// between "BEGIN_SUPPORT_FILES" and "END_SUPPORT_FILES", relative to the
// content folder with "/" as separator.
struct LayoutBlockFile {
  std::string html;
  std::vector<std::string> supportFiles;
};

// Nothing when the text has no complete block (no begin or no end line).
std::optional<LayoutBlockFile> ParseLayoutBlockFile(std::string_view text);

// The block file of a key in `folder`: key + ".HTM" when it exists, else a file
// whose name matches it ignoring case (block names are case-blind by origin),
// else the exact path, which does not exist.
std::filesystem::path FindBlockFile(const std::filesystem::path& folder, std::string_view key);

// Where the block file of a key is and where its support files are found: the
// user's block folder ("UserPlaceHolderDirectory", the blocks of the templates the
// user made, with their support files below it) before the install's
// ("PlaceHolderDirectory", with support files below "ContentDir"). A key found in
// neither gives the install's exact path, which does not exist.
struct BlockFileLocation {
  std::filesystem::path file;
  std::filesystem::path supportFolder;
};
BlockFileLocation LocateBlockFile(const JSettings& settings, std::string_view key);

// Copies each support file from `contentDir` into `imageFolder` under its own
// file name unless one of that name is there. Names that are absolute or climb
// out of the content folder are skipped, as are files that cannot be copied.
void CopySupportFiles(const std::vector<std::string>& supportFiles, const std::filesystem::path& contentDir,
                      const std::filesystem::path& imageFolder);

// Whether a block must hold a picture slot: a "PH" image or an item marker.
enum class SlotCheck { None, Required };

// The HTML of the block named by a marker ("BFLD_KEY" or "BFLI_KEY"), read from
// where LocateBlockFile finds it, with its support files copied into
// `imageFolder`. Each fault gives a message naming the file and what is wrong:
// a missing file "Error: Unable to open : " + path, then "Error: The layout block
// file is empty : ", "... has no BK_BEGIN_BLOCK line : ", "... is incomplete : "
// (no end line) and, when a slot is required, "... has no picture slot : ".
std::optional<std::string> LoadLayoutBlock(std::string_view markerName, const std::filesystem::path& imageFolder,
                                           const JSettings& settings, Prompter& prompter,
                                           SlotCheck slot = SlotCheck::None);

} // namespace brimfold::page
