#pragma once

#include "images/ImageDecoder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brimfold {

// ProbeImageFile, with the headers kept per file version (identity, size, time) for
// the life of the process: every save of a page asks again for the sizes of the same
// copies (their 2x copies, for srcset), and hard links of one copy in a working copy
// and in the saved folder are one file. Each call still looks at the file (one stat);
// the header is read again only when the file is another one or has changed.
// Nothing when there is no file at `path`. Safe to call from any thread.
std::optional<SourceInfo> ProbeImageFileCached(const std::string& path);

// How many headers ProbeImageFileCached has read from files so far.
std::uint64_t CachedProbeReads();

} // namespace brimfold
