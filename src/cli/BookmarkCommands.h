#pragma once

#include "Cli.h"

namespace brimfold::cli {

// `bookmarks list`, `bookmarks add`, `bookmarks remove`, `bookmarks default`.
int ListBookmarks(CliContext& context, const ParsedArgs& args);
int AddBookmark(CliContext& context, const ParsedArgs& args);
int RemoveBookmark(CliContext& context, const ParsedArgs& args);
int SetDefaultBookmark(CliContext& context, const ParsedArgs& args);

} // namespace brimfold::cli
