// Writes the manual pages at build time: "brimfold-manual cli OUT" or
// "brimfold-manual app HELP OUT", where HELP holds the application's --help output;
// and the shell completion: "brimfold-manual completion IN OUT" writes IN with
// @PHOTO_TYPES@ replaced by the photo types the programs read.
#include "Manual.h"
#include "images/PhotoTypes.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  using namespace brimfold::cli;
  const std::string page = argc > 1 ? argv[1] : "";
  if (!((page == "cli" && argc == 3) || ((page == "app" || page == "completion") && argc == 4))) {
    std::cerr << "usage: brimfold-manual cli OUT | brimfold-manual app HELP OUT | brimfold-manual completion IN OUT\n";
    return 2;
  }
  std::ostringstream manual;
  if (page == "cli") {
    WriteCliManual(manual);
  } else {
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    if (!in || text.empty()) {
      std::cerr << "brimfold-manual: cannot read " << argv[2] << '\n';
      return 1;
    }
    if (page == "app") {
      WriteAppManual(manual, text);
    } else {
      std::string types;
      for (const std::string& extension : brimfold::ImageExtensions())
        types += (types.empty() ? "" : " ") + extension.substr(1);
      const std::string mark = "@PHOTO_TYPES@";
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + types.size()))
        text.replace(at, mark.size(), types);
      manual << text;
    }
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
