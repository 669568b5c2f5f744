#pragma once

#include "Cli.h"

namespace brimfold::cli {

// `ls BOOKMARK [FOLDER]`: connects with the bookmark and lists its server folder,
// or FOLDER below it (a FOLDER beginning with "/" is taken from the server's root).
int ListServerFolder(CliContext& context, const ParsedArgs& args);

} // namespace brimfold::cli
