/*
 * Reads, stores and lists named settings from the command line, with results going to `out` and
 * complaints to `err`. The verb is matched together with its argument count, then the name is
 * looked up, and only after that is a value read or written. A secret setting can be stored, but
 * neither `list` nor `get` prints its value.
 */
#include "SettingsCommand.h"

#include "base/Settings.h"

#include <ostream>

namespace brimfold::cli {

namespace {

constexpr const char* kUsage = "usage: brimfold-cli settings get NAME | settings set NAME VALUE | settings list\n";

int List(const JSettings& settings, std::ostream& out) {
  for (const SettingInfo& info : AllSettings()) {
    out << info.name << '\t';
    if (info.kind == SettingKind::Secret)
      out << (settings.GetCipherKey() ? "(hidden)" : "(missing)");
    else
      out << settings.Get(info.name).value_or("(not set)");
    out << '\n';
  }
  return 0;
}

} // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  JSettings settings;
  // Without arguments the verb is empty, matches no form below and ends in the usage text with
  // status 2.
  const std::string verb = args.empty() ? std::string() : args[0];
  if (verb == "list" && args.size() == 1)
    return List(settings, out);

  const bool get = verb == "get" && args.size() == 2;
  const bool set = verb == "set" && args.size() == 3;
  if (!get && !set) {
    err << kUsage;
    return 2;
  }
  const SettingInfo* info = FindSetting(args[1]);
  if (!info) {
    err << "brimfold-cli: unknown setting \"" << args[1] << "\"; `settings list` names them all\n";
    return 1;
  }
  if (set) {
    if (std::optional<std::string> problem = SettingValueProblem(*info, args[2])) {
      err << "brimfold-cli: " << *problem << "; nothing was stored\n";
      return 1;
    }
    if (settings.Set(info->name, args[2]))
      return 0;
    err << "brimfold-cli: could not store " << info->name
        << (info->kind == SettingKind::Secret ? " (it must be exactly 56 bytes)" : "") << " in "
        << settings.ConfigFile().string() << '\n';
    return 1;
  }
  if (info->kind == SettingKind::Secret) {
    err << "brimfold-cli: the value of " << info->name << " is never shown\n";
    return 1;
  }
  std::optional<std::string> value = settings.Get(info->name);
  // An unset setting gives status 1 and no text, whereas `list` shows "(not set)" for it.
  if (!value)
    return 1;
  out << *value << '\n';
  return 0;
}

} // namespace brimfold::cli
