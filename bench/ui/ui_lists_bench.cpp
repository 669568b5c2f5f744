// Showing the add-images dialog on a folder of 500 photos until its folder list
// is filled: the document's edit snapshot, the page list and the folder list.
#include "AddImagesDialog.h"
#include "IconCache.h"
#include "ImageUiFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace brimfold;

// A folder of 500 camera-sized photos, the last one images were taken from, and an
// icon cache whose worker is up.
struct FiveHundredPhotos {
  test::ImageUiFixture f;
  ui::JIconCache icons;

  FiveHundredPhotos() {
    const std::string jpeg = test::JpegBytes(test::PatternImage(1600, 1200), 85);
    for (int i = 0; i < 500; ++i)
      test::WriteBytes(f.photos / ("IMG_" + std::to_string(1000 + i) + ".jpg"), jpeg);
    f.settings.SetLastImageDirectory(f.photos.string());
    icons.Init({});
    icons.WaitForWorker();
  }
  ui::ImageDialogServices Services() {
    ui::ImageDialogServices services = f.Services();
    services.icons = &icons;
    return services;
  }
};

// The list reads names, sizes and dates only; the pictures come later.
void BM_ShowAddImagesOn500Photos(benchmark::State& state) {
  FiveHundredPhotos photos;
  const ui::ImageDialogServices services = photos.Services();
  for (auto _ : state) {
    ui::JAddImagesDialog dialog(services);
    dialog.BeginSession();
    dialog.show();
    if (dialog.FolderList().RecordCount() != 500)
      state.SkipWithError("the folder list is not filled");
    state.PauseTiming();
    dialog.reject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowAddImagesOn500Photos)->Unit(benchmark::kMillisecond)->Iterations(10);

// From showing the dialog until every one of the 500 photos shows its picture in the
// folder list (the pictures stream in on the icon cache's worker after the list is up).
void BM_PhotosOf500StreamIn(benchmark::State& state) {
  FiveHundredPhotos photos;
  const ui::ImageDialogServices services = photos.Services();
  for (auto _ : state) {
    ui::JAddImagesDialog dialog(services);
    int shown = 0;
    QObject::connect(&dialog.FolderList(), &ui::JBaseList::PhotoShown, [&shown] { ++shown; });
    dialog.BeginSession();
    dialog.show();
    QElapsedTimer limit;
    limit.start();
    while (shown < 500 && limit.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (shown != 500)
      state.SkipWithError("not every photo arrived");
    state.PauseTiming();
    dialog.reject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PhotosOf500StreamIn)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
