#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "publish/StringCipher.h"

namespace brimfold::ui {

// What the bookmark dialogs need from the application: the settings (bookmark
// file, wizard texts, cipher key) and the prompter that shows their messages.
struct PublishServices {
  JSettings settings;
  Prompter& prompter;

  JStringCipher Cipher() const { return JStringCipher::FromSettings(settings); }
};

} // namespace brimfold::ui
