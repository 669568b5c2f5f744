#pragma once

#include "base/Prompter.h"

#include <string_view>

namespace brimfold::ui {

// Told when a TIFF picture is chosen as clip art or background.
inline constexpr const char* kTiffRefused =
    "Web browsers cannot show TIFF pictures, so Brimfold cannot put them on a page.\n"
    "Please use the .png, .jpg or .gif file formats instead.";

// Whether a picture chosen as clip art or background can go on a page, judged
// by its extension (trailing white space ignored, any case). GIF is fine, as
// every browser shows it; TIFF is refused with kTiffRefused.
bool AcceptChosenPicture(std::string_view choice, Prompter& prompter);

} // namespace brimfold::ui
