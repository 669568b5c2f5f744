#pragma once

#include <filesystem>

namespace brimfold::page {

// Whether a page may take `file`, a file it names, into its picture folder (a
// relink points the page there, a save copies the file there). What the page's
// own folder holds is the page's; from anywhere else only a picture (by its
// content, whatever its name) is taken, never another file a page or template
// may name ("/etc/passwd", a key file): that reference is left as it is. A file
// that is not there is taken: its copy fails and says so.
bool MayTakeIntoPage(const std::filesystem::path& file, const std::filesystem::path& pageFolder);

} // namespace brimfold::page
