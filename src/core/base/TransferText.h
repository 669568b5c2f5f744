#pragma once

#include "base/Progress.h"

#include <string>

namespace brimfold {

// A running transfer for people: "1.2 MB/5.0 MB 24% 310.5 KB/s 0:12 left" (the
// parts that are known).
std::string DescribeTransfer(const TransferStatus& status);

} // namespace brimfold
