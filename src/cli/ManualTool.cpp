// Writes the manual pages at build time: "brimfold-manual cli OUT" or
// "brimfold-manual app HELP OUT", where HELP holds the application's --help output.
#include "Manual.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  using namespace brimfold::cli;
  const std::string page = argc > 1 ? argv[1] : "";
  if (!((page == "cli" && argc == 3) || (page == "app" && argc == 4))) {
    std::cerr << "usage: brimfold-manual cli OUT | brimfold-manual app HELP OUT\n";
    return 2;
  }
  std::ostringstream manual;
  if (page == "cli") {
    WriteCliManual(manual);
  } else {
    std::ifstream help(argv[2], std::ios::binary);
    std::ostringstream text;
    text << help.rdbuf();
    if (!help || text.str().empty()) {
      std::cerr << "brimfold-manual: cannot read " << argv[2] << '\n';
      return 1;
    }
    WriteAppManual(manual, text.str());
  }
  const char* outPath = argv[argc - 1];
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << manual.str();
  out.close();
  if (!out) {
    std::cerr << "brimfold-manual: cannot write " << outPath << '\n';
    return 1;
  }
  return 0;
}
