#pragma once

#include "Cli.h"

namespace brimfold::cli {

// Publishing a page and what "Use page" gives afterwards, printed instead of put
// on the clipboard.
int PublishCommand(CliContext& context, const ParsedArgs& args);
int AddressCommand(CliContext& context, const ParsedArgs& args);
int ImageAddressCommand(CliContext& context, const ParsedArgs& args);
int AuctionCommand(CliContext& context, const ParsedArgs& args);

} // namespace brimfold::cli
