// Runs a fuzz target once on each file named on the command line, and on every file
// of each folder named, for compilers without libFuzzer (replaying a corpus or a
// crash file). Fails when a name does not exist or a folder holds no file, so a
// corpus that went missing is noticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    const fs::path named = argv[i];
    if (fs::is_directory(named, error)) {
      std::vector<fs::path> inside;
      for (const fs::directory_entry& entry : fs::directory_iterator(named, error))
        if (entry.is_regular_file(error))
          inside.push_back(entry.path());
      if (inside.empty()) {
        std::fprintf(stderr, "%s: no files\n", argv[i]);
        return 1;
      }
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (fs::is_regular_file(named, error)) {
      files.push_back(named);
    } else {
      std::fprintf(stderr, "%s: not found\n", argv[i]);
      return 1;
    }
  }
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::printf("%s: done\n", file.c_str());
  }
  return 0;
}
