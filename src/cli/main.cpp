#include "SettingsCommand.h"

#include "app/Version.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: brimfold-cli --version\n"
    "       brimfold-cli settings get NAME | settings set NAME VALUE | settings list\n";

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "brimfold-cli " << brimfold::kVersion << '\n';
    return 0;
  }
  if (!args.empty() && args[0] == "settings")
    return brimfold::cli::RunSettingsCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  std::cerr << kUsage;
  return 2;
}
