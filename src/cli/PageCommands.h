#pragma once

#include "Cli.h"

namespace brimfold::cli {

// The commands on a page file: building it and changing its pictures.
int NewPage(CliContext& context, const ParsedArgs& args);
int AddPictures(CliContext& context, const ParsedArgs& args);
int RemovePictures(CliContext& context, const ParsedArgs& args);
int ReplacePicture(CliContext& context, const ParsedArgs& args);
int SwapPictures(CliContext& context, const ParsedArgs& args);
int ModifyPictures(CliContext& context, const ParsedArgs& args);
int ThumbnailsOnCommand(CliContext& context, const ParsedArgs& args);
int ThumbnailsOffCommand(CliContext& context, const ParsedArgs& args);
int SaveAsCommand(CliContext& context, const ParsedArgs& args);

// The commands that read a page.
int ListImages(CliContext& context, const ParsedArgs& args);
int EstimateCommand(CliContext& context, const ParsedArgs& args);
int SpellCommand(CliContext& context, const ParsedArgs& args);

} // namespace brimfold::cli
