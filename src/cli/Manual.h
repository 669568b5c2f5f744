#pragma once

#include <iosfwd>
#include <string_view>

namespace brimfold::cli {

// The manual pages, in man(7) markup. brimfold-cli(1) is written from the tool's
// command table and help texts; brimfold(1) from the application's own --help
// output, so neither page can tell a different story from its program.
void WriteCliManual(std::ostream& out);
void WriteAppManual(std::ostream& out, std::string_view appHelp);

} // namespace brimfold::cli
