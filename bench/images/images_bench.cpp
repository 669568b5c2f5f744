// The page-copy pipeline on real photographs against the tools users would pick
// instead, and against the decode floor, all in one run. Each benchmark iteration
// runs the whole batch in one process (ours in this one), as the tools run.
// Photos come from fetch_photos.sh; set BRIMFOLD_BENCH_PHOTOS to its folder.
//   bench/images/fetch_photos.sh build/bench-photos
//   BRIMFOLD_BENCH_PHOTOS=build/bench-photos build/bin/bench_images
#include "base/FileIo.h"
#include "base/Settings.h"
#include "images/HeifDecoder.h"
#include "images/ImageDecoder.h"
#include "images/ImageManager.h"
#include "images/ImageRecord.h"
#include "images/JpegCodec.h"
#include "images/WebpDecoder.h"

#include "RepeatedRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace brimfold;

struct Photo {
  std::string path;
  std::string data;
  SourceInfo info;
};

fs::path PhotoRoot() {
  const char* root = std::getenv("BRIMFOLD_BENCH_PHOTOS");
  return root ? root : "bench-photos";
}

const std::vector<Photo>& Photos(const std::string& set) {
  static std::map<std::string, std::vector<Photo>> cache;
  auto& photos = cache[set];
  if (photos.empty() && fs::is_directory(PhotoRoot() / set)) {
    for (const auto& entry : fs::directory_iterator(PhotoRoot() / set)) {
      auto bytes = ReadWholeFile(entry.path());
      auto info = bytes ? ProbeImage(*bytes) : std::nullopt;
      if (info)
        photos.push_back({entry.path().string(), std::move(*bytes), *info});
    }
    std::sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) { return a.path < b.path; });
  }
  return photos;
}

fs::path OutputFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / "brimfold-bench" / name;
  fs::create_directories(folder);
  return folder;
}

// The copy size AddImage gives a photo: the page copy, or the pair's enlarged copy.
std::pair<std::uint32_t, std::uint32_t> CopySize(const SourceInfo& info, bool pair) {
  const float cap = CapFactor(info.width);
  const float size = info.width < info.height
                         ? FitFactor(info.height, pair ? kEnlargedImageHeight : kPageImageHeight, cap)
                         : FitFactor(info.width, pair ? kEnlargedImageWidth : kPageImageWidth, cap);
  return {ScaledSide(info.width, cap, size), ScaledSide(info.height, cap, size)};
}

void PerPhoto(benchmark::State& state, std::size_t count) {
  state.counters["per_photo"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool Skip(benchmark::State& state, const std::vector<Photo>& photos) {
  if (!photos.empty())
    return false;
  state.SkipWithError("no photos: run bench/images/fetch_photos.sh and set BRIMFOLD_BENCH_PHOTOS");
  return true;
}

// The JPEG and WebP photos and the HEIC and AVIF ones (one container) as phones save them.
const char* const kJpegSets[] = {"baseline", "progressive"};
const char* const kPhoneSets[] = {"heic", "avif", "webp"};

// The physical limit, as djpeg has it but without starting a process per photo:
// read the file and decode it as small as the pipeline asks the format's decoder for
// (JPEG's DCT scale to twice the copy, libwebp's scaler to the copy itself; HEVC and
// AV1 have no reduced decode), pixels thrown away.
void Floor(benchmark::State& state, const std::string& set, bool pair) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  for (auto _ : state)
    for (const Photo& photo : photos) {
      auto [w, h] = CopySize(photo.info, pair);
      auto data = ReadWholeFile(photo.path);
      switch (photo.info.format) {
      case ImageFormat::Heif: benchmark::DoNotOptimize(DecodeHeif(*data)); break;
      case ImageFormat::Webp: benchmark::DoNotOptimize(DecodeWebp(*data, w, h)); break;
      default: benchmark::DoNotOptimize(DecodeJpeg(*data, 2 * w, 2 * h)); break;
      }
    }
  PerPhoto(state, photos.size());
}

// The same floor as djpeg does it: one process per photo at the same M/8.
void Djpeg(benchmark::State& state, const std::string& set, bool pair) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  std::string script;
  for (const Photo& photo : photos) {
    auto [w, h] = CopySize(photo.info, pair);
    auto decoded = DecodeJpeg(photo.data, 2 * w, 2 * h);
    const unsigned m = decoded ? (decoded->width * 8 + photo.info.width - 1) / photo.info.width : 8;
    script += "djpeg -scale " + std::to_string(m) + "/8 -outfile /dev/null '" + photo.path + "' && ";
  }
  script += "true";
  for (auto _ : state)
    if (std::system(script.c_str()) != 0)
      state.SkipWithError("djpeg failed");
  PerPhoto(state, photos.size());
}

void Ours(benchmark::State& state, const std::string& set, bool pair) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  const std::string folder = OutputFolder("ours").string();
  for (auto _ : state) {
    JImageManager manager;
    for (const Photo& photo : photos) {
      std::string path = photo.path;
      manager.AddImage(path, folder, pair);
    }
  }
  PerPhoto(state, photos.size());
}

// Ours with "HiDpiCopies" on: every copy gets its 2x copy from the same decode.
void OursTwice(benchmark::State& state, const std::string& set, bool pair) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  const std::string folder = OutputFolder("ours2x").string();
  const JSettings settings(OutputFolder("settings") / "settings.conf");
  settings.SetHiDpiCopies(true);
  for (auto _ : state) {
    JImageManager manager;
    manager.FollowSettings(settings);
    for (const Photo& photo : photos) {
      std::string path = photo.path;
      manager.AddImage(path, folder, pair);
    }
  }
  PerPhoto(state, photos.size());
}

void Pool(benchmark::State& state, const std::string& set, bool pair) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  const std::string folder = OutputFolder("pool").string();
  std::vector<std::string> paths;
  for (const Photo& photo : photos)
    paths.push_back(photo.path);
  for (auto _ : state) {
    JImageManager manager;
    manager.PrepareImages(paths, folder, pair);
    for (std::string path : paths)
      manager.AddImage(path, folder, pair);
  }
  PerPhoto(state, photos.size());
}

std::string FileList(const std::vector<Photo>& photos) {
  std::string list;
  for (const Photo& photo : photos)
    list += " '" + photo.path + "'";
  return list;
}

void Tool(benchmark::State& state, const std::string& set, const std::string& command) {
  const auto& photos = Photos(set);
  if (Skip(state, photos))
    return;
  const std::string script = command + FileList(photos) + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(script.c_str()) != 0)
      state.SkipWithError(("failed: " + command).c_str());
  PerPhoto(state, photos.size());
}

const char* const kPillow = R"(/usr/bin/python3 -c '
import os, sys
from PIL import Image
out, sizes = sys.argv[1], [int(s) for s in sys.argv[2].split(",")]
for path in sys.argv[3:]:
    im = Image.open(path)
    w, h = im.size
    big = sizes[0]
    im.draft("RGB", (2 * big, max(1, 2 * big * h // w)))
    for s in sizes:
        copy = im.resize((s, max(1, s * h // w)), Image.BICUBIC)
        copy.save(os.path.join(out, str(s) + os.path.basename(path)), quality=50)
')";

std::string PillowCommand(bool pair) {
  return std::string(kPillow) + " '" + OutputFolder("pillow").string() + "' " + (pair ? "576,170" : "234");
}

std::string VipsCommand(bool pair) {
  const std::string out = OutputFolder("vips").string();
  auto one = [&](int size, const std::string& fileList) {
    return "vipsthumbnail -s " + std::to_string(size) + "x -o '" + out + "/" + std::to_string(size) +
           "%s.jpg[Q=50]'" + fileList;
  };
  // Tool appends the file list once; the pair passes it to both runs.
  if (!pair)
    return one(234, "");
  return "f() { " + one(576, " \"$@\"") + " && " + one(170, " \"$@\"") + "; }; f";
}

std::string MagickCommand() {
  return "mogrify -path '" + OutputFolder("magick").string() +
         "' -define jpeg:size=468x1 -filter Catrom -resize 234x -quality 50";
}

// One run of `function` on every photo of `set`, named "<name>/<page|pair>/<set>".
template <class Function>
void Add(const std::string& name, const std::string& set, bool pair, Function function) {
  const std::string kind = std::string(pair ? "pair/" : "page/") + set;
  benchmark::RegisterBenchmark((name + "/" + kind).c_str(), function)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

void Register() {
  for (const std::string set : kJpegSets)
    for (bool pair : {false, true}) {
      auto add = [&](const std::string& name, auto function) { Add(name, set, pair, function); };
      add("floor", [=](benchmark::State& s) { Floor(s, set, pair); });
      add("djpeg", [=](benchmark::State& s) { Djpeg(s, set, pair); });
      add("ours", [=](benchmark::State& s) { Ours(s, set, pair); });
      add("ours2x", [=](benchmark::State& s) { OursTwice(s, set, pair); });
      add("pool", [=](benchmark::State& s) { Pool(s, set, pair); });
      add("pillow", [=](benchmark::State& s) { Tool(s, set, PillowCommand(pair)); });
      add("vips", [=](benchmark::State& s) { Tool(s, set, VipsCommand(pair)); });
      if (!pair)
        add("magick", [=](benchmark::State& s) { Tool(s, set, MagickCommand()); });
    }
  // The peer for the phone formats is vipsthumbnail, which reads them through the
  // same libheif and libwebp.
  for (const std::string set : kPhoneSets)
    for (bool pair : {false, true}) {
      auto add = [&](const std::string& name, auto function) { Add(name, set, pair, function); };
      add("floor", [=](benchmark::State& s) { Floor(s, set, pair); });
      add("ours", [=](benchmark::State& s) { Ours(s, set, pair); });
      add("ours2x", [=](benchmark::State& s) { OursTwice(s, set, pair); });
      add("pool", [=](benchmark::State& s) { Pool(s, set, pair); });
      add("vips", [=](benchmark::State& s) { Tool(s, set, VipsCommand(pair)); });
    }
}

// Keeps the median time of every benchmark and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& out = GetOutputStream();
    out << "\nRatios of medians (lower is better for ours/x; pool speed-up higher is better):\n";
    std::vector<std::string> sets(std::begin(kJpegSets), std::end(kJpegSets));
    sets.insert(sets.end(), std::begin(kPhoneSets), std::end(kPhoneSets));
    for (const std::string& set : sets)
      for (const std::string kind : {"page", "pair"}) {
        const std::string suffix = "/" + kind + "/" + set;
        auto time = [&](const std::string& name) {
          auto found = m_median.find(name + suffix);
          return found == m_median.end() ? 0.0 : found->second;
        };
        const double ours = time("ours");
        if (ours <= 0)
          continue;
        const double count = static_cast<double>(std::max<std::size_t>(Photos(set).size(), 1));
        char line[256];
        std::snprintf(line, sizeof line, "%-5s %-12s ms/photo: ours %.0f floor %.0f vips %.0f  ours/floor %.2f",
                      kind.c_str(), set.c_str(), ours / count, time("floor") / count, time("vips") / count,
                      ours / time("floor"));
        out << line;
        for (const std::string tool : {"djpeg", "pillow", "vips", "magick"})
          if (time(tool) > 0) {
            std::snprintf(line, sizeof line, "  ours/%s %.2f", tool.c_str(), ours / time(tool));
            out << line;
          }
        std::snprintf(line, sizeof line, "  pool speed-up %.2f", ours / time("pool"));
        out << line;
        // What the 2x copies add: ms per photo with them, and the ratio to the 1x copies alone.
        std::snprintf(line, sizeof line, "  with 2x: %.0f ms/photo, x%.2f\n", time("ours2x") / count,
                      time("ours2x") / ours);
        out << line;
      }
    out << m_peak;
  }
  std::string m_peak;

private:
  std::map<std::string, double> m_median;
};

// Peak resident memory of a fresh process that places the largest photo of each
// set, as the page copy and as the pair, measured in a child so the rest of the
// run does not count.
std::string PeakMemory() {
  std::string report;
  std::vector<std::string> sets(std::begin(kJpegSets), std::end(kJpegSets));
  sets.insert(sets.end(), std::begin(kPhoneSets), std::end(kPhoneSets));
  for (const std::string& set : sets) {
    // Only headers are read here: photo bytes loaded now would count in the child.
    std::string largestPath;
    std::uint64_t pixels = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PhotoRoot() / set, error)) {
      auto info = ProbeImageFile(entry.path().string());
      if (info && std::uint64_t{info->width} * info->height > pixels) {
        pixels = std::uint64_t{info->width} * info->height;
        largestPath = entry.path().string();
      }
    }
    if (largestPath.empty())
      continue;
    for (bool pair : {false, true}) {
      const pid_t child = fork();
      if (child == 0) {
        JImageManager manager;
        std::string path = largestPath;
        manager.AddImage(path, OutputFolder("peak").string(), pair);
        _exit(0);
      }
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      char line[200];
      std::snprintf(line, sizeof line, "peak memory, %s of a %.1f-megapixel %s photo: %.1f MB\n",
                    pair ? "pair" : "page copy", static_cast<double>(pixels) / 1e6, set.c_str(),
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
      report += line;
    }
  }
  return report;
}

} // namespace

int main(int argc, char** argv) {
  // Before any photo is loaded and before any thread exists.
  const std::string peak = PeakMemory();
  bench::InitializeRepeated(argc, argv);
  Register();
  RatioReporter reporter;
  reporter.m_peak = peak;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
