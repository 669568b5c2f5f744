// Placing and removing many pictures on a page, against the time the image
// pipeline alone needs to write the same copies. Placement writes the copies
// too; the page's own work is timed apart by placing sources that do not exist,
// for which the image manager only keeps a record (the picture shows broken).
// One change of a large photo's copy, rendered in place or ahead on the workers.
//   build/bin/page_ops [--benchmark_filter=OneChange]
#include "TestEnvironment.h"
#include "TestPictures.h"
#include "images/ImageManager.h"
#include "page/HtmlPage.h"
#include "page/PageFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace brimfold;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Times the image pipeline once, then in each iteration places and removes the pictures twice:
// with real sources, and with missing ones to isolate the page's own work.
void PlaceAndRemove(benchmark::State& state, const char* templatePath) {
  const auto count = static_cast<std::size_t>(state.range(0));
  test::TestEnvironment env;
  env.UseBuiltInstall();
  JSettings settings;
  test::RecordingPrompter prompter;
  test::RecordingProgress progress;
  fs::create_directories(env.Root() / "photos");
  std::vector<std::string> paths;
  std::set<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "photo" + std::to_string(i) + ".jpg";
    paths.push_back((env.Root() / "photos" / name).string());
    names.insert(name);
    test::WriteBytes(paths.back(), test::JpegBytes(test::PatternImage(320, 240), 85));
  }

  // The pipeline alone writing the copies.
  double write = 0;
  {
    fs::path folder = env.Root() / "copies";
    fs::create_directories(folder);
    JImageManager images;
    auto start = Clock::now();
    images.PrepareImages(paths, folder.string(), false);
    // `path` is a copy, so `paths` stays unchanged for the page runs below whatever AddImage does
    // with its argument.
    for (std::string path : paths) images.AddImage(path, folder.string(), false);
    write = Seconds(start);
  }

  // These have the same file names as the real photos, in a folder that is never created, so
  // `names` serves to remove them too.
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < count; ++i)
    missing.push_back((env.Root() / "missing" / ("photo" + std::to_string(i) + ".jpg")).string());

  double place = 0;
  double remove = 0;
  double pageOnly = 0;
  for (auto _ : state) {
    // Each call starts with its own image manager and a freshly read template, so the second run
    // does not inherit the first one's pictures. It returns false, with the times untouched, when
    // the template cannot be read.
    auto run = [&](const std::vector<std::string>& sources, double& placed, double& removed) {
    JImageManager images;
    auto doc = page::ReadPageFile(fs::path(settings.GetTemplateDirectory()) / templatePath, prompter);
    if (!doc) return false;
    page::JHtmlPage htmlPage(std::move(*doc), env.Root() / "page.htm", images, settings, prompter, progress);
    fs::create_directories(htmlPage.ImageFolderPath());
    auto start = Clock::now();
    htmlPage.PrepareForImages();
    std::size_t i = 0;
    // Pictures go in one at a time until InsertImage reports that it used the marker; the rest
    // then follow in one batch.
    for (; i < sources.size(); ++i) {
      std::string path = sources[i];
      bool usedMarker = false;
      htmlPage.InsertImage(path, false, htmlPage.ImageFolderPath(), usedMarker);
      if (usedMarker) break;
    }
    // `i` is the picture that used the marker, so the batch starts after it: with 10 pictures and
    // the marker used at index 3, it holds indexes 4 to 9. If no marker was used, `i` equals the
    // size and there is no batch.
    if (i + 1 < sources.size())
      htmlPage.InsertImagesAtMarker({sources.begin() + static_cast<long>(i) + 1, sources.end()}, false,
                                    htmlPage.ImageFolderPath());
    // Sizes and layout are brought up to date inside both timed halves, so placing and removing
    // each include a full pass.
    htmlPage.ApplyImageSizes();
    htmlPage.LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
    placed = Seconds(start);
    start = Clock::now();
    htmlPage.RemoveImages(nullptr, names);
    htmlPage.ApplyImageSizes();
    htmlPage.LayoutPass(page::LayoutPassMode::ResetDesignedSizes);
    removed = Seconds(start);
    return true;
    };
    double placed = 0;
    double removed = 0;
    double pagePlaced = 0;
    double pageRemoved = 0;
    if (!run(paths, placed, removed) || !run(missing, pagePlaced, pageRemoved)) {
      state.SkipWithError("template missing");
      return;
    }
    // The reported time covers the real pictures only; the run with missing sources shows up
    // solely in the page_only counters.
    state.SetIterationTime(placed + removed);
    pageOnly += pagePlaced;
    place += placed;
    remove += removed;
  }
  const double runs = static_cast<double>(state.iterations());
  const double n = static_cast<double>(count);
  state.counters["place_us_per_pic"] = place / runs / n * 1e6;
  state.counters["remove_us_per_pic"] = remove / runs / n * 1e6;
  // `write` was measured once before the loop, so it is not divided by the number of runs. For
  // example, 0.5 s for 100 pictures gives 5000 us per picture.
  state.counters["write_us_per_pic"] = write / n * 1e6;
  state.counters["page_only_us_per_pic"] = pageOnly / runs / n * 1e6;
  // Both times are for the whole batch, so the picture count cancels: 0.02 s of page work against
  // 0.1 s of writing gives 0.2.
  state.counters["page_only_to_write"] = pageOnly / runs / write;
}

// One change of one large photo's copy (a turn, as the modify dialog makes it): the
// time the calling thread spends when it renders the copy itself, against the time it
// spends when the workers render it ahead (planning, then writing the finished copy).
void OneChangeOfALargePhoto(benchmark::State& state) {
  test::TestEnvironment env;
  const fs::path folder = env.Root() / "copies";
  fs::create_directories(folder);
  std::string photo = (env.Root() / "big.jpg").string();
  test::WriteBytes(photo, test::JpegBytes(test::PatternImage(6000, 4000), 90));
  JImageManager images;
  if (images.AddImage(photo, folder.string(), false)) {
    state.SkipWithError("the photo was refused");
    return;
  }
  double inPlace = 0;
  double callingThread = 0;
  double rendering = 0;
  std::int32_t rotation = 90;
  for (auto _ : state) {
    rotation = rotation == 90 ? 180 : 90;
    auto start = Clock::now();
    images.SetRotation("big.jpg", rotation);
    images.Regenerate("big.jpg", folder.string());
    inPlace += Seconds(start);

    rotation = rotation == 90 ? 180 : 90;
    start = Clock::now();
    ImageRecord record = *images.Find("big.jpg");
    record.rotation = rotation;
    images.PrepareRegenerate("big.jpg", folder.string(), record);
    double planned = Seconds(start);
    start = Clock::now();
    while (images.RendersPending() > 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    rendering += Seconds(start);
    start = Clock::now();
    images.SetRotation("big.jpg", rotation);
    images.Regenerate("big.jpg", folder.string());
    callingThread += planned + Seconds(start);
    state.SetIterationTime(planned + Seconds(start));
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["in_place_ms"] = inPlace / runs * 1e3;
  state.counters["calling_thread_ms"] = callingThread / runs * 1e3;
  state.counters["render_wait_ms"] = rendering / runs * 1e3;
}

void DefaultTemplate(benchmark::State& state) { PlaceAndRemove(state, "default.htm"); }
void ThreeLayoutTemplate(benchmark::State& state) { PlaceAndRemove(state, "showcase/alternating.htm"); }

BENCHMARK(OneChangeOfALargePhoto)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultTemplate)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ThreeLayoutTemplate)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
