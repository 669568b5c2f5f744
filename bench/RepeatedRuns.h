#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace brimfold::bench {

// Google Benchmark with this project's defaults, which the command line may override:
// five repetitions of every benchmark, interleaved at random so that drifts of the
// machine's speed hit all alike.
inline void InitializeRepeated(int argc, char** argv) {
  static std::string repetitions = "--benchmark_repetitions=5";
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{argv[0], repetitions.data(), interleave.data()};
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

} // namespace brimfold::bench
