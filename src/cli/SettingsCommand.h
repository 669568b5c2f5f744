#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace brimfold::cli {

// `settings get NAME`, `settings set NAME VALUE`, `settings list`.
// Returns the exit status: 0 done, 1 failed, 2 wrong usage.
int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace brimfold::cli
