#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold {

enum class FtpItemType { File = 0, Folder = 1, Link = 2 };

// One entry of a server folder listing.
struct FtpListingItem {
  std::string name;
  std::string date; // as the server gave it ("20040105103000" for MLSD, "Jan 05 10:30" for LIST)
  std::int64_t size = 0;
  FtpItemType type = FtpItemType::File;

  friend bool operator==(const FtpListingItem&, const FtpListingItem&) = default;
};

// A line of an MLSD reply ("type=file;size=12;modify=...; name"). Entries for
// the folder itself and its parent ("cdir", "pdir") give nothing.
std::optional<FtpListingItem> ParseMlsdLine(std::string_view line);

// A line of a LIST reply in the Unix ("-rw-r--r-- 1 u g 12 Jan 05 10:30 name")
// or the DOS ("01-05-04  10:30AM  <DIR>  name") format. "total" lines and
// anything unrecognised give nothing; a link loses its " -> target".
std::optional<FtpListingItem> ParseListLine(std::string_view line);

// A listing date as "2026-12-15 13:48" in local time (MLSD times are UTC; LIST
// times are the server's and are taken as they are; a LIST date without a year
// is in the last twelve months). A date that cannot be read is given back as it came.
std::string ListingDateText(std::string_view date);

// Whether a name sent by a server may be used as one local file name: not empty,
// not "." or "..", no "/" or "\" and no control characters.
bool IsSafeRemoteName(std::string_view name);

} // namespace brimfold
